// TIFF through libtiff, reading from and writing to memory. Every libtiff message goes to a handler of
// the open file, never to stderr; the first error becomes the cause of the exception.
#include "platform/core/Format.hpp"
#include "platform/image/BuiltinCodecs.hpp"
#include "platform/image/CodecPixels.hpp"
#include "platform/image/PixelConvert.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velodra {
namespace {

// libtiff may allocate at most this much at once (a strip or tile buffer).
constexpr tmsize_t kMaxTiffAllocation = tmsize_t{256} << 20;

// The file in memory that libtiff reads or writes through the client procedures below.
struct TTiffMemory {
    const std::uint8_t* Source = nullptr; // reading
    std::uint64_t SourceSize = 0;
    std::vector<std::uint8_t>* Target = nullptr; // writing
    std::uint64_t Position = 0;
    std::string FirstError;

    std::uint64_t Size() const { return Target ? Target->size() : SourceSize; }
};

TTiffMemory& Memory(thandle_t AHandle) { return *static_cast<TTiffMemory*>(AHandle); }

tmsize_t ReadProc(thandle_t AHandle, void* ABuffer, tmsize_t ASize) {
    TTiffMemory& memory = Memory(AHandle);
    if (!memory.Source || ASize < 0 || memory.Position >= memory.SourceSize) return 0;
    const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(ASize), memory.SourceSize - memory.Position);
    std::memcpy(ABuffer, memory.Source + memory.Position, static_cast<std::size_t>(count));
    memory.Position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t AHandle, void* ABuffer, tmsize_t ASize) {
    TTiffMemory& memory = Memory(AHandle);
    if (!memory.Target || ASize < 0) return -1;
    const auto end = memory.Position + static_cast<std::uint64_t>(ASize);
    if (end > memory.Target->size()) memory.Target->resize(static_cast<std::size_t>(end));
    std::memcpy(memory.Target->data() + memory.Position, ABuffer, static_cast<std::size_t>(ASize));
    memory.Position = end;
    return ASize;
}

toff_t SeekProc(thandle_t AHandle, toff_t AOffset, int AWhence) {
    TTiffMemory& memory = Memory(AHandle);
    std::uint64_t base = 0;
    if (AWhence == SEEK_CUR) base = memory.Position;
    else if (AWhence == SEEK_END) base = memory.Size();
    else if (AWhence != SEEK_SET) return static_cast<toff_t>(-1);
    // Offsets arrive unsigned; a "negative" one wraps around, which the range check catches.
    const std::uint64_t position = base + AOffset;
    const std::uint64_t limit = memory.Target ? (std::uint64_t{1} << 32) : memory.SourceSize;
    if (position < base || position > limit) return static_cast<toff_t>(-1);
    memory.Position = position;
    return position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t AHandle) { return Memory(AHandle).Size(); }
// Reading maps the whole file: libtiff then reads strips and tiles straight from it (and 4.5.0
// mishandles uncompressed tiles when it has to copy them through ReadProc).
int MapProc(thandle_t AHandle, void** ABase, toff_t* ASize) {
    TTiffMemory& memory = Memory(AHandle);
    if (!memory.Source) return 0;
    *ABase = const_cast<std::uint8_t*>(memory.Source); // only ever read
    *ASize = memory.SourceSize;
    return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int ErrorHandler(TIFF*, void* AUserData, const char* AModule, const char* AFormat, va_list AArgs) {
    auto& memory = *static_cast<TTiffMemory*>(AUserData);
    if (memory.FirstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, AFormat, AArgs);
        memory.FirstError = AModule && *AModule ? std::string(AModule) + ": " + text : std::string(text);
    }
    return 1; // handled: nothing reaches the global handler (stderr)
}

int WarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffCloser {
    void operator()(TIFF* ATiff) const { TIFFClose(ATiff); }
};
using TTiffHandle = std::unique_ptr<TIFF, TTiffCloser>;

TTiffHandle OpenTiff(TTiffMemory& AMemory, const char* AMode) {
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) throw EBitmapCodecError("libtiff could not allocate its options");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ErrorHandler, &AMemory);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), WarningHandler, &AMemory);
    TTiffHandle tiff(TIFFClientOpenExt("memory", AMode, &AMemory, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                       MapProc, UnmapProc, options.get()));
    return tiff;
}

EBitmapCodecError TiffError(const TTiffMemory& AMemory, const char* AWhat) {
    if (AMemory.FirstError.empty()) return EBitmapCodecError(Format("invalid TIFF data (%s)", AWhat));
    return EBitmapCodecError(Format("invalid TIFF data (%s: %s)", AWhat, AMemory.FirstError));
}

std::uint16_t Field16(TIFF* ATiff, ttag_t ATag) {
    std::uint16_t value = 0;
    TIFFGetFieldDefaulted(ATiff, ATag, &value);
    return value;
}

// The source format when the image can be read exactly, scanline by scanline: 8-bit samples,
// interleaved, in strips, top row first, RGB or grey, with no alpha or with straight alpha.
TPixelFormat ExactFormat(TIFF* ATiff) {
    const std::uint16_t bits = Field16(ATiff, TIFFTAG_BITSPERSAMPLE), samples = Field16(ATiff, TIFFTAG_SAMPLESPERPIXEL);
    const std::uint16_t photometric = Field16(ATiff, TIFFTAG_PHOTOMETRIC), planar = Field16(ATiff, TIFFTAG_PLANARCONFIG);
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(ATiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    if (bits != 8 || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(ATiff) ||
        Field16(ATiff, TIFFTAG_ORIENTATION) != ORIENTATION_TOPLEFT)
        return TPixelFormat::None;
    const bool straightAlpha = extraCount == 1 && extraTypes && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
    if (photometric == PHOTOMETRIC_RGB) {
        if (samples == 3 && extraCount == 0) return TPixelFormat::RGB;
        if (samples == 4 && straightAlpha) return TPixelFormat::RGBA;
    } else if (photometric == PHOTOMETRIC_MINISBLACK) {
        if (samples == 1 && extraCount == 0) return TPixelFormat::L;
        if (samples == 2 && straightAlpha) return TPixelFormat::LA;
    }
    return TPixelFormat::None;
}

// Both readers decode straight into the bitmap, sized first (its size was checked against the
// memory budget): no second full-size copy of the image is ever held.
void ReadExact(TIFF* ATiff, const TTiffMemory& AMemory, TPixelFormat AFormat, std::uint32_t AWidth, std::uint32_t AHeight,
               TBitmap& ABitmap) {
    const auto rowBytes = static_cast<std::size_t>(AWidth) * static_cast<std::size_t>(BytesPerPixel(AFormat));
    if (TIFFScanlineSize64(ATiff) != rowBytes) throw TiffError(AMemory, "unexpected scanline size");
    ABitmap.SetPixelFormat(TPixelFormat::BGRA);
    ABitmap.SetSize(static_cast<int>(AWidth), static_cast<int>(AHeight));
    TBitmapData data = ABitmap.Map(TMapAccess::Write);
    std::vector<std::uint8_t> row(rowBytes);
    for (std::uint32_t y = 0; y < AHeight; ++y) {
        if (TIFFReadScanline(ATiff, row.data(), y, 0) < 0) throw TiffError(AMemory, "cannot read the pixels");
        ConvertPixels(AFormat, row.data(), TPixelFormat::BGRA, data.Scanline(static_cast<int>(y)), static_cast<int>(AWidth));
    }
}

// Everything else goes through libtiff's RGBA reader, which handles every layout, bit depth and
// colour space it knows. It writes 32-bit RGBA words (red in the low byte) into the bitmap's own
// memory, which are then turned into BGRA in place. It hands back premultiplied alpha except for
// grey images with straight alpha, so that is undone.
void ReadThroughRgba(TIFF* ATiff, const TTiffMemory& AMemory, std::uint32_t AWidth, std::uint32_t AHeight, TBitmap& ABitmap) {
    char message[1024] = {};
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, ATiff, 1, message))
        throw EBitmapCodecError(Format("unsupported TIFF image (%s)", message));
    image.req_orientation = ORIENTATION_TOPLEFT;
    const bool grey = image.photometric == PHOTOMETRIC_MINISBLACK || image.photometric == PHOTOMETRIC_MINISWHITE;
    const bool premultiplied = image.alpha == EXTRASAMPLE_ASSOCALPHA || (image.alpha == EXTRASAMPLE_UNASSALPHA && !grey);
    ABitmap.SetPixelFormat(TPixelFormat::BGRA);
    ABitmap.SetSize(static_cast<int>(AWidth), static_cast<int>(AHeight));
    TBitmapData data = ABitmap.Map(TMapAccess::Write);
    if (static_cast<std::size_t>(data.Pitch()) != static_cast<std::size_t>(AWidth) * 4) {
        TIFFRGBAImageEnd(&image);
        throw TiffError(AMemory, "unexpected bitmap layout");
    }
    auto* words = reinterpret_cast<std::uint32_t*>(data.Data());
    const int ok = TIFFRGBAImageGet(&image, words, AWidth, AHeight);
    TIFFRGBAImageEnd(&image);
    if (!ok) throw TiffError(AMemory, "cannot read the pixels");
    std::uint8_t* bytes = data.Data();
    const std::size_t count = static_cast<std::size_t>(AWidth) * AHeight;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = words[i];
        std::uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
        const std::uint32_t a = TIFFGetA(p);
        if (premultiplied && a > 0 && a < 255) {
            r = std::min(255u, (r * 255 + a / 2) / a), g = std::min(255u, (g * 255 + a / 2) / a);
            b = std::min(255u, (b * 255 + a / 2) / a);
        }
        bytes[i * 4] = static_cast<std::uint8_t>(b), bytes[i * 4 + 1] = static_cast<std::uint8_t>(g);
        bytes[i * 4 + 2] = static_cast<std::uint8_t>(r), bytes[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
}

class TTiffCodec final : public TBitmapCodec {
public:
    void Decode(std::span<const std::uint8_t> AData, TBitmap& ABitmap, const TBitmapLoadOptions& AOptions) const override {
        TTiffMemory memory;
        memory.Source = AData.data();
        memory.SourceSize = AData.size();
        TTiffHandle tiff = OpenTiff(memory, "r");
        if (!tiff) throw TiffError(memory, "cannot open");
        std::uint32_t width = 0, height = 0;
        if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
            throw TiffError(memory, "no image size");
        CheckImageSize(width, height, AOptions);
        const TPixelFormat exact = ExactFormat(tiff.get());
        if (exact != TPixelFormat::None)
            ReadExact(tiff.get(), memory, exact, width, height, ABitmap);
        else
            ReadThroughRgba(tiff.get(), memory, width, height, ABitmap);
    }

    bool CanEncode() const override { return true; }

    std::vector<std::uint8_t> Encode(const TBitmap& ABitmap, const TBitmapSaveParams&) const override {
        const int channels = IsOpaque(ABitmap) ? 3 : 4;
        const std::vector<std::uint8_t> pixels = ExportPixels8(ABitmap, channels);
        std::vector<std::uint8_t> out;
        TTiffMemory memory;
        memory.Target = &out;
        TTiffHandle tiff = OpenTiff(memory, "w");
        if (!tiff) throw TiffError(memory, "cannot create");
        TIFF* t = tiff.get();
        const auto width = static_cast<std::uint32_t>(ABitmap.Width()), height = static_cast<std::uint32_t>(ABitmap.Height());
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        if (channels == 4) {
            std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
        std::vector<std::uint8_t> row(rowBytes); // libtiff may alter the buffer it is given
        for (std::uint32_t y = 0; y < height; ++y) {
            std::memcpy(row.data(), pixels.data() + y * rowBytes, rowBytes);
            if (TIFFWriteScanline(t, row.data(), y, 0) < 0) throw TiffError(memory, "cannot write the pixels");
        }
        if (!TIFFFlush(t)) throw TiffError(memory, "cannot finish the file");
        tiff.reset();
        if (!memory.FirstError.empty()) throw TiffError(memory, "cannot finish the file");
        return out;
    }
};

} // namespace

std::shared_ptr<const TBitmapCodec> MakeTiffCodec() { return std::make_shared<TTiffCodec>(); }

} // namespace velodra
