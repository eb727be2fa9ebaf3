/*
 * Builds DDS files byte by byte in memory and checks how TBitmap and ReadDDS load them:
 * uncompressed layouts, block-compressed BC1 to BC3 data, mipmap chains, cube maps and the DX10
 * extension header. TDdsHeader holds the header fields a test changes. MakeDds writes it
 * little-endian behind the magic and appends a payload, and Compressed presets it for a
 * four-character code. Sequence gives repeatable pseudo-random payloads, and Pixels reads a bitmap
 * back row by row so results can be compared. Further tests feed malformed headers and randomly
 * damaged files, and require every failure to surface as EBitmapCodecError with the file name and
 * cause while the target bitmap stays unchanged.
 */
#include "TestSupport.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/BitmapCodec.hpp"
#include "platform/image/DdsReader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace velodra;
using test::MessageOf;
using test::TTempFolder;

namespace {

// Flag values written into the Flags, PixelFormatFlags and Caps2 fields; DDSD_BASE is the Flags
// value every built header starts from.
constexpr std::uint32_t DDSD_BASE = 0x1007, DDSD_MIPMAPCOUNT = 0x20000, DDSD_DEPTH = 0x800000;
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40,
                        DDPF_LUMINANCE = 0x20000;
constexpr std::uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_ALL_FACES = 0xFC00, DDSCAPS2_VOLUME = 0x200000;

// Packs four characters with the first in the lowest byte, so the code appears in file order once
// written little-endian; the casts through uint8_t keep characters above 0x7F from sign-extending
// into the upper bytes.
constexpr std::uint32_t FourCC(const char (&AText)[5]) {
    return std::uint32_t(std::uint8_t(AText[0])) | std::uint32_t(std::uint8_t(AText[1])) << 8 |
           std::uint32_t(std::uint8_t(AText[2])) << 16 | std::uint32_t(std::uint8_t(AText[3])) << 24;
}

// Only the header fields the tests vary. The defaults describe a valid 2 x 2, 32-bit image with
// alpha, stored in B, G, R, A byte order, so each test states just what it changes.
struct TDdsHeader {
    std::uint32_t Size = 124;
    std::uint32_t Flags = DDSD_BASE;
    std::uint32_t Height = 2;
    std::uint32_t Width = 2;
    std::uint32_t Depth = 0;
    std::uint32_t MipMapCount = 0;
    std::uint32_t PixelFormatSize = 32;
    std::uint32_t PixelFormatFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    std::uint32_t FourCC = 0;
    std::uint32_t BitCount = 32;
    std::uint32_t Masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    std::uint32_t Caps2 = 0;
    // Written after the legacy header only when non-empty; an empty vector gives a file with no
    // DX10 words even if FourCC says DX10.
    std::vector<std::uint32_t> Dx10; // DXGI format, dimension, misc flag, array size, misc flags 2
};

// Appends the value least significant byte first, the byte order of every DDS header field.
void PutU32(std::vector<std::uint8_t>& AOut, std::uint32_t AValue) {
    for (int i = 0; i < 4; ++i) AOut.push_back(static_cast<std::uint8_t>(AValue >> (8 * i)));
}

// Emits the 4-byte magic, the header, the optional DX10 words and then the payload. The write
// order must match the on-disk layout, so the literal zeros here hold the positions of fields no
// test sets.
std::vector<std::uint8_t> MakeDds(const TDdsHeader& AHeader, const std::vector<std::uint8_t>& APayload) {
    std::vector<std::uint8_t> out = {'D', 'D', 'S', ' '};
    // Size, flags, height, width, a zero pitch word, depth and mipmap count, in file order.
    for (std::uint32_t value : {AHeader.Size, AHeader.Flags, AHeader.Height, AHeader.Width, 0u, AHeader.Depth, AHeader.MipMapCount})
        PutU32(out, value);
    // Eleven reserved words keep the pixel format block at its fixed offset.
    for (int i = 0; i < 11; ++i) PutU32(out, 0);
    for (std::uint32_t value : {AHeader.PixelFormatSize, AHeader.PixelFormatFlags, AHeader.FourCC, AHeader.BitCount,
                                AHeader.Masks[0], AHeader.Masks[1], AHeader.Masks[2], AHeader.Masks[3]})
        PutU32(out, value);
    // A fixed caps word, Caps2 and three trailing words close the header: 4 magic + 28 + 44 + 32 +
    // 20 bytes puts the payload or DX10 words at offset 128.
    for (std::uint32_t value : {0x1000u, AHeader.Caps2, 0u, 0u, 0u}) PutU32(out, value);
    for (std::uint32_t value : AHeader.Dx10) PutU32(out, value);
    out.insert(out.end(), APayload.begin(), APayload.end());
    return out;
}

// Header for block-compressed data: DDPF_FOURCC alone selects the format by code, and BitCount is
// zeroed because a code-selected format carries no bit count.
TDdsHeader Compressed(std::uint32_t AFourCC, std::uint32_t AWidth, std::uint32_t AHeight) {
    TDdsHeader header;
    header.Width = AWidth, header.Height = AHeight;
    header.PixelFormatFlags = DDPF_FOURCC, header.FourCC = AFourCC, header.BitCount = 0;
    return header;
}

// Each byte is the top byte of a linear congruential step on the seed, so the same seed always
// yields the same payload on every run.
std::vector<std::uint8_t> Sequence(std::size_t ACount, std::uint32_t ASeed) {
    std::vector<std::uint8_t> bytes(ACount);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>((ASeed = ASeed * 1664525u + 1013904223u) >> 24);
    return bytes;
}

// Reads every pixel through GetPixel in row-major order, decoding block formats, so bitmaps of any
// storage format compare as plain colours.
std::vector<TAlphaColor> Pixels(const TBitmap& ABitmap) {
    std::vector<TAlphaColor> pixels;
    for (int y = 0; y < ABitmap.Height(); ++y)
        for (int x = 0; x < ABitmap.Width(); ++x) pixels.push_back(ABitmap.GetPixel(x, y));
    return pixels;
}

} // namespace

// Each case places one pixel of a layout at the start of a 3 x 1 image and checks the stored
// format and the colour read back.
TEST(CodecDds, UncompressedLayoutsKeepOrConvertTheirPixels) {
    struct TCase {
        const char* Name;
        std::uint32_t Flags, BitCount, R, G, B, A;
        std::vector<std::uint8_t> FirstPixel;
        TPixelFormat Format;
        TAlphaColor Expected;
    };
    // Expected colours are ARGB. For R5G6B5 the bytes 0x10, 0xF8 read as 0xF810: red bits 0x1F
    // become 0xFF, green is 0 and blue 16 of 31 becomes 0x84. For A4L4 the byte 0x5F gives
    // luminance 0xF -> 0xFF and alpha 0x5 -> 0x55. X8R8G8B8 lacks DDPF_ALPHAPIXELS, so its zero
    // alpha byte still reads as opaque.
    const TCase cases[] = {
        {"BGRA", DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, {1, 2, 3, 4}, TPixelFormat::BGRA, 0x04030201u},
        {"RGBA", DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, {1, 2, 3, 4}, TPixelFormat::RGBA, 0x04010203u},
        {"BGR", DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, {1, 2, 3}, TPixelFormat::BGR, 0xFF030201u},
        {"RGB", DDPF_RGB, 24, 0xFF, 0xFF00, 0xFF0000, 0, {1, 2, 3}, TPixelFormat::RGB, 0xFF010203u},
        {"L8", DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0, {9}, TPixelFormat::L, 0xFF090909u},
        {"L8A8", DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 16, 0xFF, 0, 0, 0xFF00, {9, 7}, TPixelFormat::LA, 0x07090909u},
        {"A8", DDPF_ALPHA, 8, 0, 0, 0, 0xFF, {7}, TPixelFormat::Alpha, 0x07000000u},
        // Through the masks into BGRA.
        {"X8R8G8B8", DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, {1, 2, 3, 0}, TPixelFormat::BGRA, 0xFF030201u},
        {"R5G6B5", DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0, {0x10, 0xF8}, TPixelFormat::BGRA, 0xFFFF0084u},
        {"A1R5G5B5", DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, {0xE0, 0x03}, TPixelFormat::BGRA, 0x0000FF00u},
        {"A4L4", DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 8, 0x0F, 0, 0, 0xF0, {0x5F}, TPixelFormat::BGRA, 0x55FFFFFFu},
    };
    for (const TCase& c : cases) {
        TDdsHeader header;
        header.Width = 3, header.Height = 1;
        header.PixelFormatFlags = c.Flags, header.BitCount = c.BitCount;
        header.Masks[0] = c.R, header.Masks[1] = c.G, header.Masks[2] = c.B, header.Masks[3] = c.A;
        std::vector<std::uint8_t> payload = c.FirstPixel;
        // Pads with zeros to three pixels, the exact size of one 3-pixel row, so the payload is
        // neither short nor longer than the image needs.
        payload.resize(c.FirstPixel.size() * 3, 0);
        TBitmap bitmap;
        bitmap.LoadFromMemory(MakeDds(header, payload), ".dds");
        EXPECT_EQ(bitmap.PixelFormat(), c.Format) << c.Name;
        EXPECT_EQ(bitmap.Width(), 3) << c.Name;
        EXPECT_EQ(bitmap.GetPixel(0, 0), c.Expected) << c.Name;
        // Without DDSD_MIPMAPCOUNT and with Caps2 of 0 the image has one level and is no cube map.
        EXPECT_EQ(bitmap.MipMapCount(), 1) << c.Name;
        EXPECT_FALSE(bitmap.IsCubeMap()) << c.Name;
    }
}

// The DXT1 colour block defined here is reused as the colour half of the DXT3 and DXT5 blocks
// below.
TEST(CodecDds, BlockFormatsStayCompressedAndDecodeOnRead) {
    // Colour half: red (0xF800) and blue (0x001F); first row uses indices 0, 1, 2, 3.
    const std::vector<std::uint8_t> colors = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    // Index 2 is (2 * c0 + c1) / 3 and index 3 is (c0 + 2 * c1) / 3 per channel: 2 * 255 / 3 = 170
    // (0xAA) and 255 / 3 = 85 (0x55) for red and blue.
    const std::vector<TAlphaColor> fourColors = {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu};

    TBitmap dxt1;
    dxt1.LoadFromMemory(MakeDds(Compressed(FourCC("DXT1"), 4, 4), colors), ".dds");
    EXPECT_EQ(dxt1.PixelFormat(), TPixelFormat::BC1);
    // The block bytes are kept as loaded; pixels are decoded only when read.
    EXPECT_TRUE(std::equal(colors.begin(), colors.end(), dxt1.Bytes().begin()));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dxt1.GetPixel(x, 0), fourColors[static_cast<std::size_t>(x)]) << x;
    // The remaining index bytes are zero, so every texel outside the first row takes colour 0,
    // red.
    EXPECT_EQ(dxt1.GetPixel(3, 3), 0xFFFF0000u);
    // Writing a single pixel into block storage raises instead of re-encoding the block.
    EXPECT_THROW(dxt1.SetPixel(0, 0, 0), Exception);

    // With the colours swapped (c0 <= c1) DXT1 has three colours and transparent black.
    const std::vector<std::uint8_t> threeColors = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    // Here c0 = 0x001F (blue) is not greater than c1 = 0xF800 (red), so index 2 is their average,
    // 255 / 2 = 127 per channel, and index 3 is fully transparent.
    dxt1.LoadFromMemory(MakeDds(Compressed(FourCC("DXT1"), 4, 4), threeColors), ".dds");
    EXPECT_EQ(dxt1.GetPixel(2, 0), 0xFF7F007Fu); // halfway, rounded down
    EXPECT_EQ(dxt1.GetPixel(3, 0), 0x00000000u);

    // DXT3: explicit 4-bit alpha, first texel 0x1 -> 17, second 0xF -> 255.
    std::vector<std::uint8_t> dxt3Block = {0xF1, 0, 0, 0, 0, 0, 0, 0};
    // DXT3 and DXT5 blocks are 16 bytes: 8 bytes of alpha followed by an 8-byte colour block like
    // DXT1's.
    dxt3Block.insert(dxt3Block.end(), colors.begin(), colors.end());
    TBitmap dxt3;
    dxt3.LoadFromMemory(MakeDds(Compressed(FourCC("DXT3"), 4, 4), dxt3Block), ".dds");
    EXPECT_EQ(dxt3.PixelFormat(), TPixelFormat::BC2);
    EXPECT_EQ(dxt3.GetPixel(0, 0), 0x11FF0000u);
    EXPECT_EQ(dxt3.GetPixel(1, 0), 0xFF0000FFu);

    // DXT5: alpha 255 and 0 interpolated in sevenths; first texels use indices 0, 1, 2.
    std::vector<std::uint8_t> dxt5Block = {255, 0, 0x88, 0, 0, 0, 0, 0};
    // Byte 0x88 holds the first 3-bit indices: bits 0-2 are 0, bits 3-5 are 1, bits 6-8 are 2.
    // With alpha0 = 255 above alpha1 = 0, index 0 is 255, index 1 is 0 and index 2 lies six
    // sevenths of the way toward alpha0.
    dxt5Block.insert(dxt5Block.end(), colors.begin(), colors.end());
    TBitmap dxt5;
    dxt5.LoadFromMemory(MakeDds(Compressed(FourCC("DXT5"), 4, 4), dxt5Block), ".dds");
    EXPECT_EQ(dxt5.PixelFormat(), TPixelFormat::BC3);
    EXPECT_EQ(dxt5.GetPixel(0, 0) >> 24, 255u);
    EXPECT_EQ(dxt5.GetPixel(1, 0) >> 24, 0u);
    EXPECT_EQ(dxt5.GetPixel(2, 0) >> 24, 218u); // (6 * 255 + 0) / 7
}

// Each part checks the top level through TBitmap and every surface through ReadDDS.
TEST(CodecDds, MipmapsAndCubeMapsAreRecordedAndReadable) {
    // 8 x 8 with four levels: 256 + 64 + 16 + 4 bytes.
    TDdsHeader mipmapped;
    mipmapped.Width = mipmapped.Height = 8;
    mipmapped.Flags |= DDSD_MIPMAPCOUNT, mipmapped.MipMapCount = 4;
    // Levels are stored largest first, each halving width and height, at 4 bytes per pixel: 8 x 8,
    // 4 x 4, 2 x 2, 1 x 1.
    const std::vector<std::uint8_t> levels = Sequence(256 + 64 + 16 + 4, 1);
    TBitmap bitmap;
    bitmap.LoadFromMemory(MakeDds(mipmapped, levels), ".dds");
    EXPECT_EQ(bitmap.Width(), 8);
    EXPECT_EQ(bitmap.MipMapCount(), 4);
    // The bitmap's bytes start with the top level, the first 256 bytes of the payload.
    EXPECT_TRUE(std::equal(levels.begin(), levels.begin() + 256, bitmap.Bytes().begin()));
    const TDDSImage image = ReadDDS(MakeDds(mipmapped, levels));
    ASSERT_EQ(image.Surfaces.size(), 4u);
    EXPECT_EQ(image.Surfaces[3].Width, 1);
    // The 1 x 1 level is the last 4 bytes of the payload.
    EXPECT_TRUE(std::equal(levels.end() - 4, levels.end(), image.Surfaces[3].Data.begin()));

    // A DXT1 cube map with all faces, 4 x 4 and one level: six 8-byte blocks.
    TDdsHeader cube = Compressed(FourCC("DXT1"), 4, 4);
    // DDSCAPS2_ALL_FACES sets all six face bits, so six 4 x 4 surfaces of one 8-byte DXT1 block
    // each follow in face order.
    cube.Caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_ALL_FACES;
    const std::vector<std::uint8_t> faces = Sequence(6 * 8, 2);
    bitmap.LoadFromMemory(MakeDds(cube, faces), ".dds");
    EXPECT_TRUE(bitmap.IsCubeMap());
    // The bitmap's bytes begin with the first face.
    EXPECT_TRUE(std::equal(faces.begin(), faces.begin() + 8, bitmap.Bytes().begin()));
    const TDDSImage cubeImage = ReadDDS(MakeDds(cube, faces));
    // Faces lists the face index of each surface; with all bits set that is 0 to 5 in order.
    EXPECT_EQ(cubeImage.Faces, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(std::equal(faces.end() - 8, faces.end(), cubeImage.Surfaces[5].Data.begin()));

    // The same through the DX10 header (BC1, texture cube).
    TDdsHeader dx10 = Compressed(FourCC("DX10"), 4, 4);
    // Format, dimension, misc flag 0x4, array size 1 and a zero; Caps2 stays 0, so the cube map
    // comes from the DX10 words alone.
    dx10.Dx10 = {71, 3, 0x4, 1, 0};
    const TDDSImage dx10Image = ReadDDS(MakeDds(dx10, faces));
    EXPECT_EQ(dx10Image.PixelFormat, TPixelFormat::BC1);
    EXPECT_TRUE(dx10Image.IsCubeMap);
    EXPECT_EQ(dx10Image.Surfaces.size(), 6u);
}

// Each case must name its cause in the message; the loop also checks the passed file name appears,
// that the type is EBitmapCodecError and that the bitmap keeps its earlier contents.
TEST(CodecDds, HostileHeadersRaiseWithTheCause) {
    // Starts from the valid default header and lets a case change fields in place.
    auto header = [](const std::function<void(TDdsHeader&)>& AChange) {
        TDdsHeader h;
        AChange(h);
        return h;
    };
    // 16 bytes are exactly one 2 x 2 level at 4 bytes per pixel, so only the changed field makes a
    // case invalid.
    const std::vector<std::uint8_t> pixels2x2(16, 0x80);
    const std::vector<std::uint8_t> valid = MakeDds(TDdsHeader{}, pixels2x2);
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        const char* Cause;
    };
    // A 2 x 2 chain has two levels, 2 x 2 and 1 x 1, so 3 levels are too many, while 2 levels need
    // 16 + 4 bytes and only 16 are there. A 4096 x 4096 claim needs 64 MiB against 16 bytes. Width
    // 1 with one face bit makes a 1 x 2 face. 0xF0F000 has a gap between its set bits, and
    // BitCount 16 cannot hold the default 24-bit red mask. The DX10 cut leaves 3 bytes where five
    // words are needed.
    const TCase cases[] = {
        {"empty", {}, "empty"},
        {"magic only", {'D', 'D', 'S', ' '}, "header is truncated"},
        {"header cut", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 100), "header is truncated"},
        {"not dds", std::vector<std::uint8_t>(200, 7), "not a DDS file"},
        {"header size", MakeDds(header([](auto& h) { h.Size = 100; }), pixels2x2), "header size"},
        {"pixel format size", MakeDds(header([](auto& h) { h.PixelFormatSize = 0; }), pixels2x2), "pixel format size"},
        {"zero width", MakeDds(header([](auto& h) { h.Width = 0; }), pixels2x2), "size"},
        {"huge width", MakeDds(header([](auto& h) { h.Width = 0x7FFFFFFF; }), pixels2x2), "size"},
        {"pixels cut", std::vector<std::uint8_t>(valid.begin(), valid.end() - 1), "truncated"},
        {"lying size", MakeDds(header([](auto& h) { h.Width = h.Height = 4096; }), pixels2x2), "truncated"},
        {"too many levels", MakeDds(header([](auto& h) { h.Flags |= DDSD_MIPMAPCOUNT, h.MipMapCount = 3; }), pixels2x2), "mipmap levels"},
        {"levels missing", MakeDds(header([](auto& h) { h.Flags |= DDSD_MIPMAPCOUNT, h.MipMapCount = 2; }), pixels2x2), "truncated"},
        {"faces missing", MakeDds(header([](auto& h) { h.Caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_ALL_FACES; }), pixels2x2), "truncated"},
        {"cube without faces", MakeDds(header([](auto& h) { h.Caps2 = DDSCAPS2_CUBEMAP; }), pixels2x2), "no faces"},
        {"cube not square", MakeDds(header([](auto& h) { h.Width = 1, h.Caps2 = DDSCAPS2_CUBEMAP | 0x400; }), pixels2x2), "not square"},
        {"volume", MakeDds(header([](auto& h) { h.Caps2 = DDSCAPS2_VOLUME, h.Flags |= DDSD_DEPTH, h.Depth = 2; }), pixels2x2), "volume"},
        {"gappy mask", MakeDds(header([](auto& h) { h.Masks[0] = 0xF0F000; }), pixels2x2), "not contiguous"},
        {"mask too wide", MakeDds(header([](auto& h) { h.BitCount = 16, h.Masks[3] = 0; }), pixels2x2), "does not fit"},
        {"odd bit count", MakeDds(header([](auto& h) { h.BitCount = 12; }), pixels2x2), "bits"},
        {"no format flags", MakeDds(header([](auto& h) { h.PixelFormatFlags = 0; }), pixels2x2), "flags"},
        {"unknown code", MakeDds(Compressed(FourCC("ATI2"), 4, 4), Sequence(16, 3)), "four-character code"},
        {"dx10 cut", MakeDds(Compressed(FourCC("DX10"), 4, 4), {71, 0, 0}), "DX10 header is truncated"},
        {"dx10 format", MakeDds(header([](auto& h) { h = Compressed(FourCC("DX10"), 4, 4), h.Dx10 = {95, 3, 0, 1, 0}; }), Sequence(16, 4)), "DXGI format"},
        {"dx10 array", MakeDds(header([](auto& h) { h = Compressed(FourCC("DX10"), 4, 4), h.Dx10 = {71, 3, 0, 2, 0}; }), Sequence(16, 4)), "arrays"},
    };
    for (const TCase& c : cases) {
        // A yellow 1 x 1 bitmap shows whether a failed load altered the target.
        TBitmap bitmap(1, 1);
        bitmap.Clear(TAlphaColors::Yellow);
        // The third argument is the name reported in the message, so it must appear there.
        const std::string message = MessageOf([&] { bitmap.LoadFromMemory(c.Bytes, ".dds", std::string(c.Name) + ".dds"); });
        EXPECT_NE(message.find(std::string(c.Name) + ".dds"), std::string::npos) << c.Name << ": " << message;
        EXPECT_NE(message.find(c.Cause), std::string::npos) << c.Name << ": " << message;
        // Loading again without a name must still raise the codec error type.
        EXPECT_THROW(bitmap.LoadFromMemory(c.Bytes, ".dds"), EBitmapCodecError) << c.Name;
        EXPECT_EQ(bitmap.GetPixel(0, 0), TAlphaColors::Yellow) << c.Name;
    }
}

// Mirroring compressed images block by block must give what mirroring the decoded pixels gives.
TEST(CodecDds, CompressedImagesFlipLikeTheirPixels) {
    // Sizes not divisible by 4 leave partial blocks: a 6 x 6 BC1 image still needs 2 x 2 blocks,
    // and 5 x 8 BC3 needs 2 x 2.
    struct TCase {
        TPixelFormat Format;
        int Width, Height;
    };
    const TCase cases[] = {{TPixelFormat::BC1, 8, 8}, {TPixelFormat::BC2, 8, 4}, {TPixelFormat::BC3, 4, 8},
                           {TPixelFormat::BC1, 6, 6}, {TPixelFormat::BC3, 5, 8}};
    // Incremented before each case, so no two cases share a seed.
    std::uint32_t seed = 10;
    for (const TCase& c : cases) {
        TBitmap bitmap(c.Width, c.Height, c.Format);
        {
            // Writes the raw block storage; the scope ends the TBitmapData before any pixel is
            // read.
            TBitmapData data = bitmap.Map(TMapAccess::Write);
            // Any byte pattern is a valid BC1 to BC3 block, so random bytes always decode to some
            // colours, and sizing by Bytes() matches the block layout.
            const std::vector<std::uint8_t> blocks = Sequence(bitmap.Bytes().size(), ++seed);
            std::copy(blocks.begin(), blocks.end(), data.Data());
        }
        const std::vector<TAlphaColor> before = Pixels(bitmap);
        // Row-major lookup into a Pixels result of this case's dimensions.
        const auto at = [&](const std::vector<TAlphaColor>& APixels, int AX, int AY) {
            return APixels[static_cast<std::size_t>(AY * c.Width + AX)];
        };
        bitmap.FlipVertical();
        // Flipping blocks in place needs whole blocks: vertically only the height must be a
        // multiple of 4, horizontally both dimensions.
        const bool aligned = c.Width % 4 == 0 && c.Height % 4 == 0;
        // Other heights are not constrained here; such an image may be decoded by the flip.
        if (c.Height % 4 == 0) {
            EXPECT_EQ(bitmap.PixelFormat(), c.Format); // flipped without decoding
        }
        const std::vector<TAlphaColor> flipped = Pixels(bitmap);
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
                ASSERT_EQ(at(flipped, x, y), at(before, x, c.Height - 1 - y)) << PixelFormatToString(c.Format) << " " << x << "," << y;
        bitmap.FlipHorizontal();
        // The format survives the second flip exactly when both sides are multiples of 4; 5 x 8
        // BC3 keeps it through the vertical flip but not the horizontal one.
        EXPECT_EQ(bitmap.PixelFormat() == c.Format, aligned);
        // After both flips pixel (x, y) must match the original at the opposite corner.
        const std::vector<TAlphaColor> mirrored = Pixels(bitmap);
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
                ASSERT_EQ(at(mirrored, x, y), at(before, c.Width - 1 - x, c.Height - 1 - y))
                    << PixelFormatToString(c.Format) << " " << x << "," << y;
    }
}

// Block data is decoded for conversion and resizing, but nothing encodes into a block format.
TEST(CodecDds, CompressedImagesConvertAndResizeThroughBgra) {
    TBitmap bitmap(8, 8, TPixelFormat::BC3);
    {
        TBitmapData data = bitmap.Map(TMapAccess::Write);
        const std::vector<std::uint8_t> blocks = Sequence(bitmap.Bytes().size(), 99);
        std::copy(blocks.begin(), blocks.end(), data.Data());
    }
    const std::vector<TAlphaColor> pixels = Pixels(bitmap);
    // Converted on a clone so the original stays BC3 for the resize that follows.
    auto converted = bitmap.Clone();
    converted->ConvertTo(TPixelFormat::RGBA);
    EXPECT_EQ(Pixels(*converted), pixels);
    // Resizing block data yields BGRA at the new size.
    bitmap.Resize(4, 4, TResizeFilter::Box);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::BGRA);
    EXPECT_EQ(bitmap.Width(), 4);
    // Conversion into a block format raises.
    EXPECT_THROW(bitmap.Clone()->ConvertTo(TPixelFormat::BC1), Exception);
}

// Three valid 8 x 8 sources: 32-bit with four levels (256 + 64 + 16 + 4 = 340 bytes), 16-bit
// masked with four levels (128 + 32 + 8 + 2 = 170) and a DXT5 cube of six faces, each four 16-byte
// blocks (64 bytes).
TEST(CodecDds, DamagedFilesNeverCrash) {
    TDdsHeader header;
    header.Width = header.Height = 8;
    header.Flags |= DDSD_MIPMAPCOUNT, header.MipMapCount = 4;
    TDdsHeader masked = header;
    masked.BitCount = 16, masked.Masks[0] = 0xF800, masked.Masks[1] = 0x07E0, masked.Masks[2] = 0x1F, masked.Masks[3] = 0;
    TDdsHeader cube = Compressed(FourCC("DXT5"), 8, 8);
    cube.Caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_ALL_FACES;
    const std::vector<std::vector<std::uint8_t>> sources = {MakeDds(header, Sequence(340, 5)), MakeDds(masked, Sequence(170, 6)),
                                                            MakeDds(cube, Sequence(6 * 64, 7))};
    // A fixed seed makes the damaged inputs identical on every run, so a failure can be
    // reproduced.
    std::uint32_t state = 4242;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (const auto& original : sources)
        for (int round = 0; round < 300; ++round) {
            // Offsets below 148 cover the magic, the 124-byte header and the 20-byte DX10 area;
            // one to three of them get random values.
            std::vector<std::uint8_t> bytes = original;
            // Mostly the header: that is where the sizes are.
            for (int flips = 1 + static_cast<int>(next() % 3); flips > 0; --flips)
                bytes[next() % 148] = static_cast<std::uint8_t>(next() >> 24);
            // About a quarter of the rounds also cut the file to a random length below its size,
            // possibly to nothing.
            if (next() % 4 == 0) bytes.resize(next() % bytes.size());
            TBitmap bitmap;
            // Only EBitmapCodecError is tolerated, so any other exception or a crash fails the
            // test; after a successful load the last pixel must also be readable.
            try {
                bitmap.LoadFromMemory(bytes, ".dds");
                (void)bitmap.GetPixel(bitmap.Width() - 1, bitmap.Height() - 1);
            } catch (const EBitmapCodecError&) {
            }
        }
}
