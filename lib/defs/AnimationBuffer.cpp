/*
 * Holds animation frames as shared pointers under the buffer's recursive lock. Lookups hand out
 * those shared pointers, so a frame can outlive its removal from the list. Each frame also keeps
 * compressed byte streams per component behind its own mutex, and Decompress decodes them through
 * TAnimationFrameCompression. When the frame list is dropped, on resize or destruction,
 * ReleaseFrames hands the final release to the main thread if any frame holds GPU objects.
 */
#include "defs/AnimationBuffer.hpp"

#include "defs/AnimationFrameCompression.hpp"
#include "defs/MeshDef.hpp"
#include "platform/sys/MainThread.hpp"

#include <algorithm>

namespace velodra {

namespace {

using TFrames = std::vector<std::shared_ptr<TAnimationFrameBuffer>>;

// A frame holds GPU objects when any of its components reports itself as available.
bool HoldsGpuObjects(const TAnimationFrameBuffer& AFrame) {
    for (int i = 0; i < MeshBufferComponentCount; ++i) {
        if (AFrame.ComponentAvailable(static_cast<TMeshBufferComponent>(i))) return true;
    }
    return false;
}

// GPU objects die on the main thread; frames that hold none can go at once.
void ReleaseFrames(TFrames&& AFrames) {
    TFrames frames = std::move(AFrames);
    const bool gpu = std::any_of(frames.begin(), frames.end(), [](const auto& f) { return HoldsGpuObjects(*f); });
    // With no GPU objects, or when already on the main thread, the local vector drops its
    // references as the function returns.
    if (!gpu || TMainThread::IsCurrent()) return;
    // The list moves into a shared holder that the queued task captures, so its references are
    // dropped when the main thread runs the task; a frame that some other owner still shares lives
    // on after that.
    auto doomed = std::make_shared<TFrames>(std::move(frames));
    TMainThread::Queue([doomed]() { doomed->clear(); });
}

std::size_t Slot(TMeshBufferComponent AIndex) { return static_cast<std::size_t>(AIndex); }

} // namespace

// --- TAnimationFrameBuffer ---------------------------------------------------------------------------

bool TAnimationFrameBuffer::GetIsCompressed(TMeshBufferComponent AIndex) const {
    std::lock_guard lock(FCompressedLock);
    // An empty stream means the component has no compressed copy.
    return !FCompressed[Slot(AIndex)].empty();
}

TAnimationFrameBuffer::TCompressedStream TAnimationFrameBuffer::GetCompressed(TMeshBufferComponent AIndex) const {
    std::lock_guard lock(FCompressedLock);
    // The stream is returned by value, so the caller's copy stays valid after the lock is
    // released.
    return FCompressed[Slot(AIndex)];
}

void TAnimationFrameBuffer::SetCompressed(TMeshBufferComponent AIndex, TCompressedStream AStream) {
    std::lock_guard lock(FCompressedLock);
    FCompressed[Slot(AIndex)] = std::move(AStream);
}

std::int64_t TAnimationFrameBuffer::CompressedSize() const {
    std::lock_guard lock(FCompressedLock);
    std::int64_t size = 0;
    for (const TCompressedStream& stream : FCompressed) size += static_cast<std::int64_t>(stream.size());
    return size;
}

std::vector<std::uint8_t> TAnimationFrameBuffer::Decompress(TMeshBufferComponent AIndex) const {
    std::lock_guard lock(FCompressedLock);
    return TAnimationFrameCompression::Decompress(FCompressed[Slot(AIndex)]);
}

// --- TAnimationBuffer --------------------------------------------------------------------------------

TAnimationBuffer::TAnimationBuffer(TMeshDef* AMesh, TAnimationDef* AAnim) : FMesh(AMesh), FAnimation(AAnim) {
    // A null mesh is allowed and is simply not switched.
    if (FMesh) FMesh->SetIsStatic(true);
}

TAnimationBuffer::~TAnimationBuffer() {
    std::lock_guard lock(FLock);
    // The list is moved out under the lock, so a concurrent SetFrameCount cannot replace it in the
    // middle of the move.
    ReleaseFrames(std::move(FFrames));
}

std::int32_t TAnimationBuffer::FrameCount() const {
    std::lock_guard lock(FLock);
    return static_cast<std::int32_t>(FFrames.size());
}

TAnimationFrameBuffer* TAnimationBuffer::Frame(std::int32_t AIndex) const { return SharedFrame(AIndex).get(); }

std::shared_ptr<TAnimationFrameBuffer> TAnimationBuffer::SharedFrame(std::int32_t AIndex) const {
    std::lock_guard lock(FLock);
    if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= FFrames.size()) return nullptr;
    return FFrames[static_cast<std::size_t>(AIndex)];
}

bool TAnimationBuffer::SetFrameCount(std::int32_t N) {
    // A negative N clamps to zero, so SetFrameCount(-5) on an empty list returns false and changes
    // nothing.
    const auto count = static_cast<std::size_t>(std::max(N, 0));
    std::lock_guard lock(FLock);
    if (count == FFrames.size()) return false;
    // The new frames are built before the old ones go, so that a failed allocation keeps the old.
    TFrames frames;
    frames.reserve(count);
    for (std::size_t i = 0; i < count; ++i) frames.push_back(std::make_shared<TAnimationFrameBuffer>());
    // After the swap, frames holds the old list, which is released below.
    std::swap(frames, FFrames);
    // The new frames are empty, so the cached state starts over.
    IsBuffered = false;
    BufferedFrames = 0;
    ReleaseFrames(std::move(frames));
    return true;
}

std::int64_t TAnimationBuffer::GetSize() const {
    std::lock_guard lock(FLock);
    std::int64_t size = static_cast<std::int64_t>(sizeof(TAnimationBuffer));
    for (const auto& frame : FFrames) {
        // Each frame counts its object size plus its compressed streams; nothing else the frames
        // hold is counted.
        size += static_cast<std::int64_t>(sizeof(TAnimationFrameBuffer)) + frame->CompressedSize();
    }
    return size;
}

} // namespace velodra
