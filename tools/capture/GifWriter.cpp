#include "GifWriter.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/image/Bitmap.hpp"

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace velodra {

struct TGifWriter::TState {
    std::string FileName;
    int Width, Height, Delay;
    GifFileType* File = nullptr;
    bool LoopWritten = false;
};

namespace {

[[noreturn]] void Raise(const std::string& AFile, int AError) {
    throw Exception(Format("failed to write GIF \"%s\": %s", AFile, std::string(GifErrorString(AError))));
}

} // namespace

TGifWriter::TGifWriter(std::string AFileName, int AWidth, int AHeight, int ADelayCentiseconds)
    : FState(new TState{std::move(AFileName), AWidth, AHeight, ADelayCentiseconds}) {
    int error = 0;
    FState->File = EGifOpenFileName(FState->FileName.c_str(), false, &error);
    if (!FState->File) {
        delete FState;
        FState = nullptr;
        throw Exception(Format("failed to write GIF: %s", std::string(GifErrorString(error))));
    }
    EGifSetGifVersion(FState->File, true);
    if (EGifPutScreenDesc(FState->File, AWidth, AHeight, 8, 0, nullptr) == GIF_ERROR)
        Raise(FState->FileName, FState->File->Error);
}

TGifWriter::~TGifWriter() {
    if (!FState) return;
    if (FState->File) {
        int error = 0;
        EGifCloseFile(FState->File, &error);
    }
    delete FState;
}

void TGifWriter::AddFrame(const TBitmap& AFrame) {
    TState& s = *FState;
    if (!s.File) throw Exception("the GIF is closed");
    if (AFrame.Width() != s.Width || AFrame.Height() != s.Height)
        throw Exception(Format("a %d x %d frame does not fit a %d x %d GIF", AFrame.Width(), AFrame.Height(), s.Width,
                               s.Height));
    const std::size_t pixels = static_cast<std::size_t>(s.Width) * static_cast<std::size_t>(s.Height);
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
    for (int y = 0; y < s.Height; ++y) {
        for (int x = 0; x < s.Width; ++x) {
            const TAlphaColor c = AFrame.GetPixel(x, y);
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(s.Width) + static_cast<std::size_t>(x);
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
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, palette), GifFreeMapObject);
    if (!s.LoopWritten) {
        // NETSCAPE2.0: loop for ever.
        static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(s.File, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(s.File, sizeof(application), application) == GIF_ERROR ||
            EGifPutExtensionBlock(s.File, sizeof(loop), loop) == GIF_ERROR || EGifPutExtensionTrailer(s.File) == GIF_ERROR)
            Raise(s.FileName, s.File->Error);
        s.LoopWritten = true;
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = s.Delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(s.File, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(s.File, 0, 0, s.Width, s.Height, false, map.get()) == GIF_ERROR)
        Raise(s.FileName, s.File->Error);
    for (int y = 0; y < s.Height; ++y)
        if (EGifPutLine(s.File, indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.Width), s.Width) ==
            GIF_ERROR)
            Raise(s.FileName, s.File->Error);
}

void TGifWriter::Close() {
    if (!FState->File) return;
    int error = 0;
    GifFileType* file = FState->File;
    FState->File = nullptr;
    if (EGifCloseFile(file, &error) == GIF_ERROR) Raise(FState->FileName, error);
}

} // namespace velodra
