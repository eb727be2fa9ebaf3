// Reading a finished frame back into memory, top row first.
#include "context/ContextGLES.hpp"

#include "context/GLCommon.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <cstring>

namespace velodra {

namespace {
// Upper limit for waiting until the GPU has finished writing the frame into the pack buffer: five
// seconds, in nanoseconds. ReadBack treats a wait that reaches it as a failure.
constexpr GLuint64 FenceTimeoutNs = 5'000'000'000ull;
}

// Releases the pixel-pack buffer that ReadBack keeps between calls. The GL delete is skipped when
// no context is alive, but the name and size are reset either way, so the next ReadBack generates
// a new buffer and sizes it again.
void TVelodraContextOpenGLES::FreeReadBackBuffers() {
    if (FPackBuffer != 0 && gl::ContextAlive()) glDeleteBuffers(1, &FPackBuffer);
    FPackBuffer = 0;
    FPackSize = 0;
}

void TVelodraContextOpenGLES::ReportReadBackError(const std::string& AMessage) {
    // A failure that repeats frame after frame is logged once, until a read-back succeeds again.
    if (AMessage == FLastReadBackError) return;
    FLastReadBackError = AMessage;
    DebugLog(TLogLevel::Error, AMessage);
}

// Returns false instead of throwing: every size mismatch and every GL failure in ReadBack becomes
// a logged error. Only the width and height of ARect are checked; its position is not used. For
// example, an 800x600 frame needs APitch of at least 3200 bytes.
bool TVelodraContextOpenGLES::DoCopyToBits(void* ABits, int APitch, const TRect& ARect) {
    if (!Valid() || !FDefaultFrameBuf || !ABits) return false;
    try {
        const TSize size = FDefaultFrameBuf->Size();
        if (size.Width != Width() || size.Height != Height())
            throw Exception(Format("context default framebuffer size is not equal to context size: width=%d<>%d, "
                                   "height=%d<>%d",
                                   size.Width, Width(), size.Height, Height()));
        if (ARect.Width() != size.Width || ARect.Height() != size.Height)
            throw Exception(Format("context default framebuffer size is not equal to destination render size: "
                                   "width=%d<>%d, height=%d<>%d",
                                   size.Width, ARect.Width(), size.Height, ARect.Height()));
        // Four bytes per BGRA pixel. A larger pitch is allowed, and the padding at the end of each
        // destination row is left untouched.
        if (APitch < size.Width * 4)
            throw Exception(Format("destination pitch %d is smaller than a row of %d pixels", APitch, size.Width));
        ReadBack(ABits, APitch, size.Width, size.Height);
        // Clearing the stored message lets the next failure be logged even if its text equals the
        // last one.
        FLastReadBackError.clear();
        return true;
    } catch (const std::exception& e) {
        ReportReadBackError(Format("TVelodraContextOpenGLES.DoCopyToBits: %s", e.what()));
        return false;
    }
}

// The caller has already checked the sizes. ABits must hold AHeight rows of APitch bytes.
void TVelodraContextOpenGLES::ReadBack(void* ABits, int APitch, int AWidth, int AHeight) {
    const std::size_t rowBytes = static_cast<std::size_t>(AWidth) * 4;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(AHeight);
    // Clears errors left by earlier calls, so the check after the read sees only errors from this
    // read.
    gl::DrainErrors();
    if (FPackBuffer == 0) glGenBuffers(1, &FPackBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, FPackBuffer);
    // Storage is reallocated only when the byte count changes. For example, 800x600 needs
    // 1,920,000 bytes; frames of the same size reuse the existing buffer.
    if (FPackSize != bytes) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
        FPackSize = bytes;
    }
    // Undoes the map and the bindings on every exit, including the throws below. The flags record
    // which steps were actually done, so only those are undone.
    struct TRelease {
        TVelodraContextOpenGLES& C;
        bool Mapped = false;
        bool FrameBound = false;
        ~TRelease() {
            if (Mapped) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            if (FrameBound) C.FDefaultFrameBuf->Unbind(&C);
        }
    } release{*this};

    FDefaultFrameBuf->Bind(this);
    release.FrameBound = true;
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Alignment 4 with row length 0 packs rows tightly at AWidth*4 bytes, which matches rowBytes
    // in the copy loop.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // With a pack buffer bound, the last argument is offset 0 into that buffer, so the call can
    // return before any data has arrived.
    glReadPixels(0, 0, AWidth, AHeight, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The flush bit submits the fence, so the wait can finish instead of running into the timeout.
    const GLenum waited = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, FenceTimeoutNs);
    glDeleteSync(fence);
    if (gl::DrainErrors() != 0 || waited == GL_WAIT_FAILED || waited == GL_TIMEOUT_EXPIRED)
        throw Exception(Format("Fehler im Kontext: Methode='%s'.", "DoCopyToBits"));
    const auto* source = static_cast<const std::uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT));
    if (!source) throw Exception(Format("Fehler im Kontext: Methode='%s'.", "DoCopyToBits"));
    release.Mapped = true;
    // OpenGL rows run bottom-up; the destination is top row first.
    auto* destination = static_cast<std::uint8_t*>(ABits);
    // With a height of 3, source row 0 (the bottom row) goes to destination row 2, and source row
    // 2 goes to destination row 0.
    for (int r = 0; r < AHeight; ++r)
        std::memcpy(destination + static_cast<std::size_t>(AHeight - 1 - r) * static_cast<std::size_t>(APitch),
                    source + static_cast<std::size_t>(r) * rowBytes, rowBytes);
}

} // namespace velodra
