/*
 * Parses a DDS file held in memory into a list of surfaces. ReadDDS checks the signature and the
 * fixed header, then picks a TLayout from the DX10 extension's format code, the legacy
 * four-character code, or the bit count and channel masks. Known byte orders are copied as they
 * are, and any other masks are decoded channel by channel into BGRA through TChannel. It then
 * settles the faces and mip count and compares the summed size of every surface with the bytes
 * present, before cutting the data face by face and level by level.
 */
#include "platform/image/DdsReader.hpp"

#include "platform/core/Format.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/BitmapCodec.hpp"
#include "platform/image/PixelConvert.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace velodra {
namespace {

constexpr std::uint32_t kMagic = 0x20534444; // "DDS "
// Sizes in bytes: the header follows the 4-byte signature, and the DX10 extension, when present,
// follows the header.
constexpr std::uint32_t kHeaderSize = 124, kPixelFormatSize = 32, kDx10HeaderSize = 20;

// Header flags.
constexpr std::uint32_t DDSD_MIPMAPCOUNT = 0x20000, DDSD_DEPTH = 0x800000;
// Pixel format flags.
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40,
                        DDPF_LUMINANCE = 0x20000;
// Second capability word.
constexpr std::uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_VOLUME = 0x200000;
// Listed in face order, so face k is present when kCubeFaceFlags[k] is set.
constexpr std::uint32_t kCubeFaceFlags[6] = {0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};
// DX10 extension.
constexpr std::uint32_t kDimensionTexture2D = 3, kMiscTextureCube = 0x4;

// Puts the first character in the low byte, the order LoadU32 reads, and is constexpr so codes can
// serve as case labels.
constexpr std::uint32_t FourCC(const char (&AText)[5]) {
    return std::uint32_t(std::uint8_t(AText[0])) | std::uint32_t(std::uint8_t(AText[1])) << 8 |
           std::uint32_t(std::uint8_t(AText[2])) << 16 | std::uint32_t(std::uint8_t(AText[3])) << 24;
}

// Reads little-endian; the top byte is widened before shifting, since a promoted int shifted by 24
// overflows for bytes of 128 and up.
std::uint32_t LoadU32(const std::uint8_t* P) { return P[0] | P[1] << 8 | P[2] << 16 | std::uint32_t(P[3]) << 24; }

// One colour channel of an uncompressed pixel, described by its bit mask.
struct TChannel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    std::uint8_t Extract(std::uint32_t APixel, std::uint8_t AMissing) const {
        if (Bits == 0) return AMissing;
        const std::uint64_t value = (APixel & Mask) >> Shift, max = (std::uint64_t{1} << Bits) - 1;
        // Wide channels keep their top 8 bits: a 10-bit 1023 gives 255.
        if (Bits >= 8) return static_cast<std::uint8_t>(value >> (Bits - 8));
        // Narrow channels are rescaled with rounding: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132.
        return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
    }
};

TChannel MakeChannel(std::uint32_t AMask, int ABitCount, const char* AName) {
    // An empty mask yields Bits 0, so Extract returns its fallback.
    if (AMask == 0) return {};
    if (ABitCount < 32 && (AMask >> ABitCount) != 0)
        throw EBitmapCodecError(Format("the %s mask %x does not fit a %d-bit pixel", AName, AMask, ABitCount));
    const int shift = std::countr_zero(AMask);
    const std::uint32_t bits = AMask >> shift;
    // A contiguous mask shifted down is 2^n - 1 and shares no bit with itself plus 1. Example:
    // 0x7E0 shifts by 5 to 0x3F and passes with 6 bits, while 0x5 gives 5 & 6 = 4 and is rejected.
    if ((bits & (bits + 1)) != 0) throw EBitmapCodecError(Format("the %s mask %x is not contiguous", AName, AMask));
    return {AMask, shift, std::popcount(bits)};
}

// How the pixels of the file become the pixels of the surfaces.
struct TLayout {
    TPixelFormat Format = TPixelFormat::None; // format of the surfaces
    int FileBytesPerPixel = 0;                // 0 for block formats
    bool ThroughMasks = false;                // decoded channel by channel into BGRA
    bool Luminance = false;
    TChannel Channels[4];                     // R (or luminance), G, B, A

    // Gives the file's bytes for a level, not the surface's: through masks, a 2-byte file pixel
    // becomes 4 surface bytes.
    std::uint64_t FileLevelSize(int AWidth, int AHeight) const {
        if (IsCompressed(Format)) return StorageSize(Format, AWidth, AHeight);
        return std::uint64_t(AWidth) * std::uint64_t(AHeight) * std::uint64_t(FileBytesPerPixel);
    }
};

// Unknown codes give nullopt, which ReadDDS reports as unsupported.
std::optional<TPixelFormat> FromFourCC(std::uint32_t ACode) {
    switch (ACode) {
    case FourCC("DXT1"): return TPixelFormat::BC1;
    case FourCC("DXT3"): return TPixelFormat::BC2;
    case FourCC("DXT5"): return TPixelFormat::BC3;
    // Direct3D format numbers that some writers store as the four-character code.
    case 36: return TPixelFormat::RGBA16;   // A16B16G16R16
    case 111: return TPixelFormat::R16F;
    case 112: return TPixelFormat::RG16F;   // G16R16F
    case 113: return TPixelFormat::RGBA16F; // A16B16G16R16F
    case 114: return TPixelFormat::R32F;
    case 115: return TPixelFormat::RG32F;   // G32R32F
    case 116: return TPixelFormat::RGBA32F; // A32B32G32R32F
    default: return std::nullopt;
    }
}

std::optional<TPixelFormat> FromDxgi(std::uint32_t AFormat) {
    switch (AFormat) {
    case 2: return TPixelFormat::RGBA32F;
    case 10: return TPixelFormat::RGBA16F;
    case 11: return TPixelFormat::RGBA16;
    case 28:
    case 29: return TPixelFormat::RGBA;
    case 71:
    case 72: return TPixelFormat::BC1;
    case 74:
    case 75: return TPixelFormat::BC2;
    case 77:
    case 78: return TPixelFormat::BC3;
    case 87:
    case 91: return TPixelFormat::BGRA;
    default: return std::nullopt;
    }
}

// FileLevelSize uses StorageSize for block formats, so their bytes per pixel go unused.
TLayout StoredAsIs(TPixelFormat AFormat) {
    TLayout layout;
    layout.Format = AFormat;
    layout.FileBytesPerPixel = BytesPerPixel(AFormat);
    return layout;
}

// Uncompressed pixels described by bit count and masks: the common byte orders are kept as they are,
// anything else is decoded through the masks.
TLayout FromMasks(std::uint32_t AFlags, std::uint32_t ABitCount, const std::uint32_t (&AMasks)[4]) {
    // Pixels must be whole bytes, 1 to 4 of them, for ThroughMasks to assemble into one 32-bit
    // value.
    if (ABitCount != 8 && ABitCount != 16 && ABitCount != 24 && ABitCount != 32)
        throw EBitmapCodecError(Format("unsupported pixel size of %d bits", ABitCount));
    const bool hasAlpha = (AFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) != 0;
    // The alpha mask counts only when a flag announces alpha.
    const std::uint32_t r = AMasks[0], g = AMasks[1], b = AMasks[2], a = hasAlpha ? AMasks[3] : 0;
    const bool luminance = (AFlags & DDPF_LUMINANCE) != 0;
    // A format with neither colour nor luminance flagged is alpha only.
    const bool alphaOnly = (AFlags & (DDPF_RGB | DDPF_LUMINANCE)) == 0;
    struct TKnown {
        std::uint32_t Bits, R, G, B, A;
        bool Luminance, AlphaOnly;
        TPixelFormat Format;
    };
    static constexpr TKnown kKnown[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false, false, TPixelFormat::BGRA},
        {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, false, TPixelFormat::RGBA},
        {24, 0xFF0000, 0xFF00, 0xFF, 0, false, false, TPixelFormat::BGR},
        {24, 0xFF, 0xFF00, 0xFF0000, 0, false, false, TPixelFormat::RGB},
        {8, 0xFF, 0, 0, 0, true, false, TPixelFormat::L},
        {16, 0xFF, 0, 0, 0xFF00, true, false, TPixelFormat::LA},
        {8, 0, 0, 0, 0xFF, false, true, TPixelFormat::Alpha},
    };
    // Luminance entries compare G and B with themselves, so those masks are ignored. Because
    // pixels are little-endian, a blue mask of 0xFF puts blue first in memory; the first entry is
    // therefore BGRA.
    for (const TKnown& known : kKnown)
        if (known.Bits == ABitCount && known.Luminance == luminance && known.AlphaOnly == alphaOnly && known.R == r &&
            known.G == (luminance ? known.G : g) && known.B == (luminance ? known.B : b) && known.A == a)
            return StoredAsIs(known.Format);
    // An alpha-only format without an alpha mask leaves nothing to decode.
    if (alphaOnly && a == 0) throw EBitmapCodecError("the pixel format has neither colour nor alpha");
    TLayout layout;
    layout.Format = TPixelFormat::BGRA;
    layout.FileBytesPerPixel = static_cast<int>(ABitCount / 8);
    layout.ThroughMasks = true;
    layout.Luminance = luminance;
    const int bits = static_cast<int>(ABitCount);
    // Luminance rides in the red channel and is copied to green and blue by ThroughMasks; unused
    // channels get empty masks.
    layout.Channels[0] = MakeChannel(alphaOnly ? 0 : r, bits, luminance ? "luminance" : "red");
    layout.Channels[1] = MakeChannel(alphaOnly || luminance ? 0 : g, bits, "green");
    layout.Channels[2] = MakeChannel(alphaOnly || luminance ? 0 : b, bits, "blue");
    layout.Channels[3] = MakeChannel(a, bits, "alpha");
    return layout;
}

std::vector<std::uint8_t> ThroughMasks(const TLayout& ALayout, const std::uint8_t* ASource, int AWidth, int AHeight) {
    const std::size_t count = std::size_t(AWidth) * std::size_t(AHeight);
    std::vector<std::uint8_t> out(count * 4);
    const auto step = static_cast<std::size_t>(ALayout.FileBytesPerPixel);
    for (std::size_t i = 0; i < count; ++i, ASource += step) {
        std::uint32_t pixel = 0;
        for (std::size_t byte = 0; byte < step; ++byte) pixel |= std::uint32_t(ASource[byte]) << (8 * byte);
        const std::uint8_t red = ALayout.Channels[0].Extract(pixel, 0);
        const std::uint8_t green = ALayout.Luminance ? red : ALayout.Channels[1].Extract(pixel, 0);
        const std::uint8_t blue = ALayout.Luminance ? red : ALayout.Channels[2].Extract(pixel, 0);
        const std::uint8_t alpha = ALayout.Channels[3].Extract(pixel, 255);
        // Written in BGRA byte order, matching layout.Format.
        out[i * 4] = blue, out[i * 4 + 1] = green, out[i * 4 + 2] = red, out[i * 4 + 3] = alpha;
    }
    return out;
}

// Counts levels halving to 1 along the longer side: 300 gives 9 (300, 150, 75, 37, 18, 9, 4, 2,
// 1).
int MaxMipLevels(int AWidth, int AHeight) { return std::bit_width(static_cast<unsigned>(std::max(AWidth, AHeight))); }

} // namespace

TDDSImage ReadDDS(std::span<const std::uint8_t> AData) {
    // Needs the signature plus a full header, 128 bytes in all; the message tells a truncated file
    // from a foreign one.
    if (AData.size() < 4 + kHeaderSize || LoadU32(AData.data()) != kMagic)
        throw EBitmapCodecError(AData.size() >= 4 && LoadU32(AData.data()) == kMagic ? "the DDS header is truncated"
                                                                                       : "not a DDS file (no \"DDS \" signature)");
    const std::uint8_t* header = AData.data() + 4;
    auto field = [header](std::size_t AOffset) { return LoadU32(header + AOffset); };
    if (field(0) != kHeaderSize) throw EBitmapCodecError(Format("the DDS header size is %d, not 124", field(0)));
    if (field(72) != kPixelFormatSize)
        throw EBitmapCodecError(Format("the DDS pixel format size is %d, not 32", field(72)));
    const std::uint32_t flags = field(4), height = field(8), width = field(12), depth = field(20);
    const std::uint32_t pfFlags = field(76), fourCC = field(80), bitCount = field(84);
    const std::uint32_t masks[4] = {field(88), field(92), field(96), field(100)};
    const std::uint32_t caps2 = field(108);

    if (width == 0 || height == 0 || width > std::uint32_t(TBitmap::MaxSize) || height > std::uint32_t(TBitmap::MaxSize) ||
        std::int64_t(width) * height > TBitmap::MaxPixelCount)
        throw EBitmapCodecError(Format("invalid DDS image size %d x %d", width, height));
    // A depth counts only together with its header flag.
    if ((caps2 & DDSCAPS2_VOLUME) || ((flags & DDSD_DEPTH) && depth > 1))
        throw EBitmapCodecError("DDS volume textures are not supported");

    TDDSImage image;
    image.Width = static_cast<int>(width), image.Height = static_cast<int>(height);
    std::size_t offset = 4 + kHeaderSize;
    TLayout layout;
    if ((pfFlags & DDPF_FOURCC) && fourCC == FourCC("DX10")) {
        // Pixel data starts after the extension, so offset is moved past it.
        if (AData.size() < offset + kDx10HeaderSize) throw EBitmapCodecError("the DDS DX10 header is truncated");
        const std::uint8_t* dx10 = AData.data() + offset;
        offset += kDx10HeaderSize;
        const std::uint32_t dxgi = LoadU32(dx10), dimension = LoadU32(dx10 + 4), misc = LoadU32(dx10 + 8),
                            arraySize = LoadU32(dx10 + 12);
        const auto format = FromDxgi(dxgi);
        if (!format) throw EBitmapCodecError(Format("unsupported DXGI format %d", dxgi));
        if (dimension != kDimensionTexture2D) throw EBitmapCodecError("only 2D DDS textures are supported");
        if (arraySize != 1) throw EBitmapCodecError(Format("DDS texture arrays (%d) are not supported", arraySize));
        layout = StoredAsIs(*format);
        image.IsCubeMap = (misc & kMiscTextureCube) != 0;
        // The DX10 cube flag implies all six faces.
        if (image.IsCubeMap) image.Faces = {0, 1, 2, 3, 4, 5};
    } else {
        if (pfFlags & DDPF_FOURCC) {
            const auto format = FromFourCC(fourCC);
            if (!format) throw EBitmapCodecError(Format("unsupported DDS four-character code %x", fourCC));
            layout = StoredAsIs(*format);
        } else if (pfFlags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA)) {
            layout = FromMasks(pfFlags, bitCount, masks);
        } else {
            throw EBitmapCodecError(Format("unsupported DDS pixel format flags %x", pfFlags));
        }
        image.IsCubeMap = (caps2 & DDSCAPS2_CUBEMAP) != 0;
        // Flags are tested in ascending order, which keeps Faces ascending.
        if (image.IsCubeMap)
            for (int face = 0; face < 6; ++face)
                if (caps2 & kCubeFaceFlags[face]) image.Faces.push_back(face);
        if (image.IsCubeMap && image.Faces.empty()) throw EBitmapCodecError("the DDS cube map has no faces");
    }
    if (!image.IsCubeMap) image.Faces = {0};
    if (image.IsCubeMap && width != height) throw EBitmapCodecError(Format("DDS cube faces of %d x %d are not square", width, height));
    image.PixelFormat = layout.Format;

    // The count is read only when its flag is set and it is nonzero; otherwise there is one level.
    const std::uint32_t mipCount = (flags & DDSD_MIPMAPCOUNT) && field(24) > 0 ? field(24) : 1;
    const int maxLevels = MaxMipLevels(image.Width, image.Height);
    // Example: a 4 x 4 image allows levels 4, 2 and 1, so a claim of 4 levels fails.
    if (mipCount > std::uint32_t(maxLevels))
        throw EBitmapCodecError(Format("the DDS header claims %d mipmap levels; a %d x %d image has at most %d", mipCount,
                                       width, height, maxLevels));
    image.MipMapCount = static_cast<int>(mipCount);

    // All sizes first: a header that promises more than the file holds fails before any copy.
    std::uint64_t needed = 0;
    for (int level = 0; level < image.MipMapCount; ++level)
        needed += layout.FileLevelSize(std::max(1, image.Width >> level), std::max(1, image.Height >> level));
    // Every face carries the same chain of levels.
    needed *= image.Faces.size();
    // Earlier length checks keep offset within AData, so this subtraction cannot wrap.
    const std::uint64_t present = AData.size() - offset;
    if (needed > present)
        throw EBitmapCodecError(Format("the DDS file is truncated: its header describes %d bytes of pixel data, %d are present",
                                       needed, present));

    // Faces outside, levels inside: the order the sizes were summed in and the order of Surfaces.
    for (int face : image.Faces) {
        for (int level = 0; level < image.MipMapCount; ++level) {
            TDDSSurface surface;
            surface.Face = face, surface.Level = level;
            surface.Width = std::max(1, image.Width >> level), surface.Height = std::max(1, image.Height >> level);
            const auto size = static_cast<std::size_t>(layout.FileLevelSize(surface.Width, surface.Height));
            const std::uint8_t* source = AData.data() + offset;
            if (layout.ThroughMasks)
                surface.Data = ThroughMasks(layout, source, surface.Width, surface.Height);
            else
                surface.Data.assign(source, source + size);
            // Advances by the level's size in the file, not in the surface, since decoding through
            // masks widens every pixel to 4 bytes.
            offset += size;
            image.Surfaces.push_back(std::move(surface));
        }
    }
    return image;
}

} // namespace velodra
