// BMP, GIF, JPEG, PNG and TGA. JPEG and PNG are decoded by libjpeg-turbo and libpng, BMP, GIF and
// TGA by stb_image, which is compiled without its JPEG and PNG decoders so that it can never take
// data the project chose another decoder for. stb_image_write writes every format but GIF. The stb
// implementations are compiled here, once, with internal linkage, limited to memory buffers.
#include "platform/core/Format.hpp"
#include "platform/image/BuiltinCodecs.hpp"
#include "platform/image/CodecPixels.hpp"
#include "platform/image/JpegDecoder.hpp"
#include "platform/image/PngDecoder.hpp"
#include "platform/image/StbInputChecks.hpp"

#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 32768
// The decoded image becomes the bitmap's storage, which is freed with std::free.
#define STBI_MALLOC(size) std::malloc(size)
#define STBI_REALLOC(block, size) std::realloc(block, size)
#define STBI_FREE(block) std::free(block)
// A failed internal check of the decoder means hostile data; it must not abort the program.
#define STBI_ASSERT(x) ((x) ? (void)0 : throw velodra::EBitmapCodecError("decoder check failed: " #x))
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace velodra {
namespace {

static_assert(STBI_MAX_DIMENSIONS == TBitmap::MaxSize);

struct TStbFree {
    void operator()(stbi_uc* APixels) const { stbi_image_free(APixels); }
};

const char* KindName(TStbImageKind AKind) {
    switch (AKind) {
    case TStbImageKind::Bmp: return "BMP";
    case TStbImageKind::Gif: return "GIF";
    case TStbImageKind::Jpeg: return "JPEG";
    case TStbImageKind::Png: return "PNG";
    case TStbImageKind::Tga: return "TGA";
    }
    return "?";
}

// RGBA to BGRA where the pixels lie; on little-endian machines a pixel per 32-bit word, which the
// compiler vectorises.
void SwapRedAndBlue(std::uint8_t* APixels, std::size_t ACount) {
    for (std::size_t i = 0; i < ACount; ++i) {
        std::uint8_t* pixel = APixels + 4 * i;
        if constexpr (std::endian::native == std::endian::little) {
            std::uint32_t word;
            std::memcpy(&word, pixel, 4);
            word = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
            std::memcpy(pixel, &word, 4);
        } else {
            std::swap(pixel[0], pixel[2]);
        }
    }
}

bool StartsWith(std::span<const std::uint8_t> AData, const char* ASignature, std::size_t ALength) {
    return AData.size() >= ALength && std::memcmp(AData.data(), ASignature, ALength) == 0;
}

// The kind the data's signature names; TGA files have none, so data without a known signature
// counts as TGA.
TStbImageKind SignatureKind(std::span<const std::uint8_t> AData) {
    if (StartsWith(AData, "\x89PNG\r\n\x1a\n", 8)) return TStbImageKind::Png;
    if (StartsWith(AData, "\xFF\xD8\xFF", 3)) return TStbImageKind::Jpeg;
    if (StartsWith(AData, "GIF87a", 6) || StartsWith(AData, "GIF89a", 6)) return TStbImageKind::Gif;
    if (StartsWith(AData, "BM", 2)) return TStbImageKind::Bmp;
    return TStbImageKind::Tga;
}

void AppendBytes(void* AContext, void* AData, int ASize) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(AContext);
    const auto* bytes = static_cast<const std::uint8_t*>(AData);
    out->insert(out->end(), bytes, bytes + ASize);
}

class TStbCodec final : public TBitmapCodec {
public:
    explicit TStbCodec(TStbImageKind AKind) : FKind(AKind) {}

    void Decode(std::span<const std::uint8_t> AData, TBitmap& ABitmap, const TBitmapLoadOptions& AOptions) const override {
        // A file named for one format may well hold another one stb reads (a PNG saved as ".jpg");
        // it is decoded as what it is. Data with no signature is only tried as TGA when TGA was
        // asked for, so that a damaged PNG is not read as a TGA by accident.
        const TStbImageKind actual = SignatureKind(AData);
        if (actual == TStbImageKind::Tga && FKind != TStbImageKind::Tga)
            throw EBitmapCodecError(Format("not a %s image (unknown signature)", KindName(FKind)));
        if (AData.size() > static_cast<std::size_t>(INT_MAX)) throw EBitmapCodecError("the file is too large");
        switch (actual) {
        case TStbImageKind::Jpeg: DecodeJpeg(AData, ABitmap, AOptions); return;
        case TStbImageKind::Png: DecodePng(AData, ABitmap, AOptions); return;
        case TStbImageKind::Bmp: CheckBmpFile(AData); break;
        case TStbImageKind::Gif: CheckGifFile(AData); break;
        case TStbImageKind::Tga: CheckTgaFile(AData); break;
        }
        const auto* bytes = AData.data();
        const auto length = static_cast<int>(AData.size());
        int width = 0, height = 0, channels = 0;
        if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) throw Failure(actual);
        // stb reports a top-down BMP's height as stored, negative; the image is as high as its magnitude.
        if (actual == TStbImageKind::Bmp && height < 0 && height != INT_MIN) height = -height;
        CheckImageSize(width, height, AOptions);
        std::unique_ptr<stbi_uc, TStbFree> pixels(stbi_load_from_memory(bytes, length, &width, &height, &channels, 4));
        if (!pixels) throw Failure(actual);
        // stb's RGBA block is turned into BGRA in place and becomes the bitmap's storage: no second
        // image-sized buffer, no second pass.
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        SwapRedAndBlue(pixels.get(), count);
        ABitmap.AdoptPixels(width, height, TPixelFormat::BGRA, TPixelStorage::Adopt(pixels.release(), count * 4));
    }

    bool CanEncode() const override { return FKind != TStbImageKind::Gif; }

    std::vector<std::uint8_t> Encode(const TBitmap& ABitmap, const TBitmapSaveParams& AParams) const override {
        if (FKind == TStbImageKind::Jpeg && (AParams.Quality < 1 || AParams.Quality > 100))
            throw EBitmapCodecError(Format("JPEG quality %d is outside 1..100", AParams.Quality));
        // JPEG has no alpha; the others keep it only when the image uses it.
        const int channels = FKind == TStbImageKind::Jpeg || IsOpaque(ABitmap) ? 3 : 4;
        const std::vector<std::uint8_t> pixels = ExportPixels8(ABitmap, channels);
        const int width = ABitmap.Width(), height = ABitmap.Height();
        std::vector<std::uint8_t> out;
        int ok = 0;
        switch (FKind) {
        case TStbImageKind::Bmp: ok = stbi_write_bmp_to_func(AppendBytes, &out, width, height, channels, pixels.data()); break;
        case TStbImageKind::Png:
            ok = stbi_write_png_to_func(AppendBytes, &out, width, height, channels, pixels.data(), width * channels);
            break;
        case TStbImageKind::Tga: ok = stbi_write_tga_to_func(AppendBytes, &out, width, height, channels, pixels.data()); break;
        case TStbImageKind::Jpeg:
            ok = stbi_write_jpg_to_func(AppendBytes, &out, width, height, channels, pixels.data(), AParams.Quality);
            break;
        case TStbImageKind::Gif: break; // stb has no GIF encoder; CanEncode says so
        }
        if (!ok) throw EBitmapCodecError(Format("the %s encoder failed", KindName(FKind)));
        return out;
    }

private:
    static EBitmapCodecError Failure(TStbImageKind AKind) {
        const char* reason = stbi_failure_reason();
        return EBitmapCodecError(Format("invalid %s data (%s)", KindName(AKind), reason ? reason : "unknown cause"));
    }

    TStbImageKind FKind;
};

} // namespace

std::shared_ptr<const TBitmapCodec> MakeStbCodec(TStbImageKind AKind) { return std::make_shared<TStbCodec>(AKind); }

} // namespace velodra
