/*
 * Writes an animated GIF frame by frame into a temporary file, and renames that file onto the
 * target only when Close succeeds. TState holds the file names, the frame size, the stdio stream
 * and the giflib handle. giflib writes through a callback that reaches TState via UserData and
 * keeps the first failing errno. The constructor writes the screen descriptor, and each AddFrame
 * reduces one bitmap to its own palette and appends it, putting the loop extension before the
 * first frame only. Close writes the trailer and moves the file, and any failure closes the stream
 * and removes the temporary file before raising.
 */
#include "GifWriter.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Guid.hpp"
#include "platform/image/Bitmap.hpp"

#include <gif_lib.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace velodra {

// Shared by the writer and by giflib's write callback, which finds it through the GifFileType's
// UserData.
struct TGifWriter::TState {
    std::string FileName;  // where the finished GIF goes
    std::string Temporary; // where it is written until then
    int Width, Height, Delay;
    // Non-null from the constructor until Close or Discard; the destructor and Close use it to
    // tell whether anything is still open.
    std::FILE* Stream = nullptr;
    GifFileType* File = nullptr;
    int WriteError = 0; // errno of the first write that failed
    bool LoopWritten = false;

    // Closes what is open and removes the temporary file: nothing is left of a GIF that failed.
    void Discard() {
        // The giflib handle is closed first: closing it writes through the callback into Stream,
        // so Stream must still be open.
        if (File) {
            int ignored = 0; // the file goes anyway
            EGifCloseFile(std::exchange(File, nullptr), &ignored);
        }
        if (Stream) std::fclose(std::exchange(Stream, nullptr));
        std::remove(Temporary.c_str());
    }

    [[noreturn]] void Raise(const std::string& AReason) {
        Discard();
        throw Exception(Format("failed to write GIF \"%s\": %s", FileName, AReason));
    }
    // giflib's own code names no cause for a write that failed: the system's reason does.
    [[noreturn]] void RaiseGif(int AGifError) {
        const char* text = GifErrorString(AGifError); // null for a code giflib does not know
        // The system's reason comes first, then giflib's text, then the bare code: a full disk
        // during a frame raises with the errno text rather than giflib's generic write error.
        Raise(WriteError ? ErrnoText(WriteError) : text ? text : Format("giflib error %d", AGifError));
    }
};

TGifWriter::TGifWriter(std::string AFileName, int AWidth, int AHeight, int ADelayCentiseconds)
    : FState(new TState{std::move(AFileName), {}, AWidth, AHeight, ADelayCentiseconds}) {
    TState& s = *FState;
    // A fresh GUID for each writer keeps two writers aimed at one target from sharing a temporary
    // file; with the exclusive "x" mode the open fails rather than reuse an existing file.
    s.Temporary = s.FileName + "." + TGUID::NewGuid().ToHexString() + ".tmp";
    // fopen creates with 0666 less the umask, as the PNG frames are; giflib's own file opening
    // would make the GIF readable by its owner only.
    errno = 0;
    s.Stream = std::fopen(s.Temporary.c_str(), "wbx");
    // Raise is not used here because it would remove the temporary path, which this failed open
    // did not create. fopen may leave errno at 0, hence EACCES.
    if (!s.Stream) throw Exception(Format("failed to write GIF \"%s\": %s", s.FileName, ErrnoText(errno ? errno : EACCES)));
    int error = 0;
    // Once a write has failed, or for a negative count, nothing more is written and 0 is returned,
    // so giflib sees a short write and the first errno is kept.
    s.File = EGifOpen(&s, [](GifFileType* AFile, const GifByteType* ABytes, int ACount) -> int {
        auto& state = *static_cast<TState*>(AFile->UserData);
        if (state.WriteError != 0 || ACount < 0) return 0;
        errno = 0;
        const std::size_t written = std::fwrite(ABytes, 1, static_cast<std::size_t>(ACount), state.Stream);
        // fwrite need not set errno; EIO stands in when it does not.
        if (written != static_cast<std::size_t>(ACount)) state.WriteError = errno ? errno : EIO;
        return static_cast<int>(written);
    }, &error);
    // No destructor runs when a constructor throws, so RaiseGif's Discard is what closes the
    // stream and removes the temporary file here.
    if (!s.File) s.RaiseGif(error);
    // GIF89 is needed for the graphics control and application extensions that the frames carry.
    EGifSetGifVersion(s.File, true);
    // There is no global colour map: every frame brings its own local palette from AddFrame.
    if (EGifPutScreenDesc(s.File, AWidth, AHeight, 8, 0, nullptr) == GIF_ERROR) s.RaiseGif(s.File->Error);
}

TGifWriter::~TGifWriter() {
    if (FState->Stream) FState->Discard();
}

void TGifWriter::AddFrame(const TBitmap& AFrame) {
    TState& s = *FState;
    // File is null after Close and after any raised failure, because Discard clears it.
    if (!s.File) throw Exception("the GIF is closed");
    if (AFrame.Width() != s.Width || AFrame.Height() != s.Height)
        throw Exception(Format("a %d x %d frame does not fit a %d x %d GIF", AFrame.Width(), AFrame.Height(), s.Width,
                               s.Height));
    // size_t arithmetic keeps Width times Height from overflowing int for large frames.
    const std::size_t pixels = static_cast<std::size_t>(s.Width) * static_cast<std::size_t>(s.Height);
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
    for (int y = 0; y < s.Height; ++y) {
        for (int x = 0; x < s.Width; ++x) {
            const TAlphaColor c = AFrame.GetPixel(x, y);
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(s.Width) + static_cast<std::size_t>(x);
            // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, and higher
            // bits are dropped: a pixel of 0xFF336699 gives 0x33, 0x66, 0x99 and no transparency.
            red[i] = static_cast<GifByteType>((c >> 16) & 0xFF);
            green[i] = static_cast<GifByteType>((c >> 8) & 0xFF);
            blue[i] = static_cast<GifByteType>(c & 0xFF);
        }
    }
    int colours = 256;
    GifColorType palette[256];
    if (GifQuantizeBuffer(static_cast<unsigned>(s.Width), static_cast<unsigned>(s.Height), &colours, red.data(),
                          green.data(), blue.data(), indices.data(), palette) == GIF_ERROR)
        throw Exception("failed to reduce a frame to 256 colours");
    // The map is freed on every path out of the method, including the raises below.
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, palette), GifFreeMapObject);
    // The application extension goes only before the first image, after the screen descriptor.
    if (!s.LoopWritten) {
        // NETSCAPE2.0: loop for ever.
        static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(s.File, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(s.File, sizeof(application), application) == GIF_ERROR ||
            EGifPutExtensionBlock(s.File, sizeof(loop), loop) == GIF_ERROR || EGifPutExtensionTrailer(s.File) == GIF_ERROR)
            s.RaiseGif(s.File->Error);
        s.LoopWritten = true;
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = s.Delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    // Each frame covers the whole screen from 0,0, is not interlaced, and has its own palette.
    if (EGifPutExtension(s.File, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(s.File, 0, 0, s.Width, s.Height, false, map.get()) == GIF_ERROR)
        s.RaiseGif(s.File->Error);
    for (int y = 0; y < s.Height; ++y)
        if (EGifPutLine(s.File, indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.Width), s.Width) ==
            GIF_ERROR)
            s.RaiseGif(s.File->Error);
}

void TGifWriter::Close() {
    TState& s = *FState;
    // A second Close, or one after a failure, does nothing.
    if (!s.Stream) return;
    // The trailer's write is not checked by giflib: a failed one shows in WriteError.
    int error = 0;
    // File is nulled before the call so Discard never closes it again; a failed trailer write that
    // giflib did not report is caught by WriteError.
    if (EGifCloseFile(std::exchange(s.File, nullptr), &error) == GIF_ERROR || s.WriteError != 0) s.RaiseGif(error);
    errno = 0;
    // fclose flushes what stdio still buffers, so its failure is the last possible write error.
    const int closed = std::fclose(std::exchange(s.Stream, nullptr));
    if (closed != 0) s.Raise(ErrnoText(errno ? errno : EIO));
    // Only now does the target name change; on failure Stream is already null, so Raise just
    // removes the temporary file.
    if (std::rename(s.Temporary.c_str(), s.FileName.c_str()) != 0) s.Raise(ErrnoText(errno));
}

} // namespace velodra
