/*
 * Tests the TIFF codec behind TBitmap in three ways: files saved by the bitmap's own encoder and
 * read back, layouts written directly with libtiff, and damaged or oversized input that must be
 * refused. WriteTiff builds uncompressed test files from a TTiffLayout and a per-sample generator.
 * WithTag patches one tag value in the first directory of those bytes to make malformed variants.
 * ReadBytes and WriteBytes move the bytes between disk and memory. Sample8 and ExpectedRgb give
 * the pixel values each check compares against.
 */
#include "TestSupport.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/BitmapCodec.hpp"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace velodra;
using test::MessageOf;
using test::TTempFolder;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadBytes(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    // Reads the whole file as raw bytes; a path that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& APath, const std::vector<std::uint8_t>& ABytes) {
    std::ofstream(APath, std::ios::binary)
        .write(reinterpret_cast<const char*>(ABytes.data()), static_cast<std::streamsize>(ABytes.size()));
}

// A TIFF written with libtiff directly, in layouts our encoder never produces.
struct TTiffLayout {
    std::uint16_t Samples = 3;
    std::uint16_t Bits = 8;
    std::uint16_t Photometric = PHOTOMETRIC_RGB;
    std::uint16_t Planar = PLANARCONFIG_CONTIG;
    // Zero leaves the EXTRASAMPLES tag out, so every sample is a colour channel.
    std::uint16_t ExtraSample = 0; // 0: none, else EXTRASAMPLE_*
    std::uint16_t Orientation = ORIENTATION_TOPLEFT;
    bool Tiled = false;
};

// ASample(x, y, channel) gives each stored sample (already scaled to the bit depth).
void WriteTiff(const std::string& APath, std::uint32_t AWidth, std::uint32_t AHeight, const TTiffLayout& ALayout,
               const std::function<std::uint32_t(std::uint32_t, std::uint32_t, int)>& ASample) {
    TIFF* tiff = TIFFOpen(APath.c_str(), "w");
    // ASSERT_NE only returns from this void helper on failure, so the caller's test goes on and
    // then fails on the load.
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, AWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, AHeight);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, ALayout.Samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, ALayout.Bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, ALayout.Photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, ALayout.Planar);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ALayout.Orientation);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (ALayout.ExtraSample) {
        std::uint16_t extra[] = {ALayout.ExtraSample};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // Only whole-byte depths work here: 8 bits gives 1 byte and 16 bits gives 2. store copies that
    // many low bytes of the value in host byte order, which libtiff takes as native data; for
    // example, 16-bit 0x8080 becomes two bytes.
    const int bytesPerSample = ALayout.Bits / 8;
    auto store = [&](std::uint8_t* AOut, std::uint32_t AValue) { std::memcpy(AOut, &AValue, static_cast<std::size_t>(bytesPerSample)); };
    if (ALayout.Tiled) {
        const std::uint32_t tile = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(TIFFTileSize(tiff)));
        for (std::uint32_t ty = 0; ty < AHeight; ty += tile)
            for (std::uint32_t tx = 0; tx < AWidth; tx += tile) {
                // Zeroing pads edge tiles past the image. A 23x20 image in 16-pixel tiles needs
                // 2x2 tiles, and the right-hand ones hold only 7 real columns.
                std::fill(buffer.begin(), buffer.end(), 0);
                for (std::uint32_t y = 0; y < tile && ty + y < AHeight; ++y)
                    for (std::uint32_t x = 0; x < tile && tx + x < AWidth; ++x)
                        for (int c = 0; c < ALayout.Samples; ++c)
                            store(&buffer[((y * tile + x) * ALayout.Samples + static_cast<std::uint32_t>(c)) * static_cast<std::uint32_t>(bytesPerSample)],
                                  ASample(tx + x, ty + y, c));
                ASSERT_GE(TIFFWriteTile(tiff, buffer.data(), tx, ty, 0, 0), 0);
            }
    } else {
        // With one row per strip, scanline y is strip y of its plane.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1u);
        // Separate planes are written as one full pass of scanlines per channel, with one sample
        // per pixel and the plane number as the channel. Contiguous data is a single pass holding
        // all samples of each pixel side by side.
        const int planes = ALayout.Planar == PLANARCONFIG_SEPARATE ? ALayout.Samples : 1;
        const int perPixel = ALayout.Planar == PLANARCONFIG_SEPARATE ? 1 : ALayout.Samples;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        for (int plane = 0; plane < planes; ++plane)
            for (std::uint32_t y = 0; y < AHeight; ++y) {
                for (std::uint32_t x = 0; x < AWidth; ++x)
                    for (int c = 0; c < perPixel; ++c)
                        store(&row[(x * static_cast<std::uint32_t>(perPixel) + static_cast<std::uint32_t>(c)) * static_cast<std::uint32_t>(bytesPerSample)],
                              ASample(x, y, planes > 1 ? plane : c));
                ASSERT_GE(TIFFWriteScanline(tiff, row.data(), y, static_cast<std::uint16_t>(plane)), 0);
            }
    }
    // The directory is written on close, so the file is only complete after this call.
    TIFFClose(tiff);
}

// A copy of a little-endian TIFF whose tag ATag (SHORT or LONG) in the first directory holds AValue.
std::vector<std::uint8_t> WithTag(std::vector<std::uint8_t> ABytes, std::uint16_t ATag, std::uint32_t AValue) {
    // Bytes 4 to 7 of the header hold the first directory's offset. memcpy reads it in host order,
    // so the helper suits little-endian files on a little-endian host.
    std::uint32_t directory = 0;
    std::memcpy(&directory, &ABytes[4], 4);
    std::uint16_t entries = 0;
    // A directory starts with a 2-byte entry count followed by 12-byte entries: tag, type, count,
    // then a 4-byte value field at offset 8.
    std::memcpy(&entries, &ABytes[directory], 2);
    for (std::uint16_t i = 0; i < entries; ++i) {
        std::uint8_t* entry = &ABytes[directory + 2 + i * 12u];
        std::uint16_t tag = 0, type = 0;
        std::memcpy(&tag, entry, 2);
        std::memcpy(&type, entry + 2, 2);
        // Entries with other tags are left untouched; if the tag is absent, the bytes come back
        // unchanged.
        if (tag != ATag) continue;
        if (type == TIFF_SHORT) {
            // A SHORT value fills only the first two bytes of the value field, so AValue is cut to
            // 16 bits. Both 60000 and 16384 fit.
            const auto value = static_cast<std::uint16_t>(AValue);
            std::memcpy(entry + 8, &value, 2);
        } else {
            std::memcpy(entry + 8, &AValue, 4);
        }
    }
    return ABytes;
}

// Distinct 8-bit samples per pixel and channel.
std::uint32_t Sample8(std::uint32_t AX, std::uint32_t AY, int AChannel) {
    // Worked values: Sample8(1, 2, 0) = (40 + 140 + 5) % 256 = 185, and channel 1 adds 90 to give
    // 275 % 256 = 19.
    return (AX * 40 + AY * 70 + static_cast<std::uint32_t>(AChannel) * 90 + 5) % 256;
}

TAlphaColor ExpectedRgb(std::uint32_t AX, std::uint32_t AY) {
    // Packs channels 0, 1 and 2 as red, green and blue under full alpha.
    return 0xFF000000u | Sample8(AX, AY, 0) << 16 | Sample8(AX, AY, 1) << 8 | Sample8(AX, AY, 2);
}

} // namespace

TEST(CodecTiff, SavedImagesReadBackExactly) {
    TTempFolder folder;
    for (bool withAlpha : {false, true}) {
        TBitmap original(5, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                original.SetPixel(x, y, (withAlpha ? static_cast<TAlphaColor>(x * 60) << 24 : 0xFF000000u) |
                                            ExpectedRgb(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) % 0x1000000u);
        // Both extension spellings must save and load back identically.
        for (const char* name : {"image.tif", "image.TIFF"}) {
            original.SaveToFile(folder.File(name));
            TBitmap loaded;
            loaded.LoadFromFile(folder.File(name));
            ASSERT_EQ(loaded.Width(), 5);
            ASSERT_EQ(loaded.Height(), 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(loaded.GetPixel(x, y), original.GetPixel(x, y)) << name << " " << x << "," << y;
        }
    }
}

TEST(CodecTiff, ReadsLayoutsOtherWritersUse) {
    struct TCase {
        const char* Name;
        TTiffLayout Layout;
        std::function<std::uint32_t(std::uint32_t, std::uint32_t, int)> Sample;
        std::function<TAlphaColor(std::uint32_t, std::uint32_t)> Expected;
    };
    // Grey replicates one sample into red, green and blue; 185 becomes 0xFFB9B9B9.
    const auto grey = [](std::uint32_t x, std::uint32_t y) { return 0xFF000000u | Sample8(x, y, 0) * 0x010101u; };
    // In rgb-16-bit, v * 257 maps 8-bit v to 16 bits (255 to 65535), and the decoder must give v
    // back. In rgb-bottom-up, ORIENTATION_BOTLEFT puts stored row y at display row 19 - y of the
    // 20 rows. In associated-alpha, red 128 with alpha 128 is premultiplied, so straight red is
    // 128 * 255 / 128 = 255.
    const TCase cases[] = {
        {"grey", {1, 8, PHOTOMETRIC_MINISBLACK}, Sample8, grey},
        {"grey-alpha", {2, 8, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA}, Sample8,
         [](std::uint32_t x, std::uint32_t y) { return Sample8(x, y, 1) << 24 | Sample8(x, y, 0) * 0x010101u; }},
        {"rgb-16-bit", {3, 16}, [](std::uint32_t x, std::uint32_t y, int c) { return Sample8(x, y, c) * 257; }, ExpectedRgb},
        {"rgb-planes", {3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE}, Sample8, ExpectedRgb},
        {"rgb-tiles", {3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 0, ORIENTATION_TOPLEFT, true}, Sample8, ExpectedRgb},
        {"rgb-bottom-up", {3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 0, ORIENTATION_BOTLEFT}, Sample8,
         [](std::uint32_t x, std::uint32_t y) { return ExpectedRgb(x, 19 - y); }},
        // Premultiplied storage of an opaque-red-at-half-alpha pixel: read back as straight colour.
        {"associated-alpha", {4, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA},
         [](std::uint32_t, std::uint32_t, int c) { return c == 0 || c == 3 ? 128u : 0u; },
         [](std::uint32_t, std::uint32_t) { return 0x80FF0000u; }},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        const std::string path = folder.File(std::string(c.Name) + ".tif");
        // 23 by 20 is not a multiple of the 16-pixel tile, so partial tiles get decoded too.
        WriteTiff(path, 23, 20, c.Layout, c.Sample);
        TBitmap bitmap;
        bitmap.LoadFromFile(path);
        ASSERT_EQ(bitmap.Width(), 23) << c.Name;
        ASSERT_EQ(bitmap.Height(), 20) << c.Name;
        for (std::uint32_t y = 0; y < 20; ++y)
            for (std::uint32_t x = 0; x < 23; ++x)
                ASSERT_EQ(bitmap.GetPixel(static_cast<int>(x), static_cast<int>(y)), c.Expected(x, y))
                    << c.Name << " at " << x << "," << y;
    }
}

TEST(CodecTiff, HostileFilesRaiseWithTheFileName) {
    TTempFolder folder;
    const std::string good = folder.File("good.tif");
    // An 8x8, 8-bit RGB strip file from the default layout is the base for every malformed
    // variant.
    WriteTiff(good, 8, 8, {}, Sample8);
    const std::vector<std::uint8_t> bytes = ReadBytes(good);

    auto withTag = [&bytes](std::uint16_t ATag, std::uint32_t AValue) { return WithTag(bytes, ATag, AValue); };
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    // header-only keeps just the 8-byte header, whose directory offset then points past the end.
    // more-rows-than-data claims 4000 rows over strips written for 8.
    const TCase cases[] = {
        {"empty.tif", {}},
        {"header-only.tif", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8)},
        {"truncated.tif", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))},
        {"not-a-tiff.tif", std::vector<std::uint8_t>(100, 0x42)},
        {"zero-width.tif", withTag(TIFFTAG_IMAGEWIDTH, 0)},
        {"huge-width.tif", withTag(TIFFTAG_IMAGEWIDTH, 60000)},
        {"more-rows-than-data.tif", withTag(TIFFTAG_IMAGELENGTH, 4000)},
        {"strip-past-the-end.tif", withTag(TIFFTAG_STRIPOFFSETS, 1u << 30)},
    };
    for (const TCase& c : cases) {
        const std::string path = folder.File(c.Name);
        WriteBytes(path, c.Bytes);
        // A yellow 1x1 bitmap shows that a failed load leaves the earlier contents in place
        // (checked below).
        TBitmap bitmap(1, 1);
        bitmap.Clear(TAlphaColors::Yellow);
        // The error message must name the file, so the file name is searched for in the text.
        const std::string message = MessageOf([&] { bitmap.LoadFromFile(path); });
        EXPECT_NE(message.find(c.Name), std::string::npos) << c.Name << ": " << message;
        // Loads a second time to check the exception type, not just its text.
        EXPECT_THROW(bitmap.LoadFromFile(path), EBitmapCodecError) << c.Name;
        EXPECT_EQ(bitmap.GetPixel(0, 0), TAlphaColors::Yellow) << c.Name;
    }
}

// A small file may promise a huge image: 16384 x 16384 one-bit pixels take 32 KB compressed but
// 1 GiB decoded. Its size is checked against the memory budget before anything is decoded.
TEST(CodecTiff, AnImageBeyondTheMemoryBudgetIsRefusedBeforeItIsDecoded) {
    TTempFolder folder;
    const std::string small = folder.File("small.tif");
    TTiffLayout grey;
    // The comma operator sets both fields, giving one-sample 8-bit grey.
    grey.Samples = 1, grey.Photometric = PHOTOMETRIC_MINISBLACK;
    // A checkerboard: (x + y) odd gives 255, so (1,0) is white and (0,0) is black.
    WriteTiff(small, 16, 16, grey, [](std::uint32_t x, std::uint32_t y, int) { return (x + y) & 1u ? 255u : 0u; });
    TBitmap decoded;
    decoded.LoadFromFile(small);
    EXPECT_EQ(decoded.GetPixel(1, 0), TAlphaColors::White);
    EXPECT_EQ(decoded.GetPixel(0, 0), TAlphaColors::Black);

    std::vector<std::uint8_t> huge = ReadBytes(small);
    // Patching width, height and rows per strip to 16384 makes the header claim 16384 x 16384
    // pixels in one strip, without adding any data.
    for (const std::uint16_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP})
        huge = WithTag(std::move(huge), tag, 16384);
    const std::string path = folder.File("huge.tif");
    WriteBytes(path, huge);
    TBitmap bitmap;
    // The need is 16384 * 16384 * 4 = 1073741824 bytes at four bytes per decoded pixel, twice the
    // default budget of 536870912 expected in the message.
    EXPECT_EQ(MessageOf([&] { bitmap.LoadFromFile(path); }),
              "Cannot load image \"" + path + "\": the image needs 1073741824 bytes, more than the memory budget of "
              "536870912 bytes");
    TBitmapLoadOptions tight;
    // The small image needs 16 * 16 * 4 = 1024 bytes. One byte less is refused and exactly 1024 is
    // accepted, so the budget is inclusive.
    tight.MemoryBudget = 16 * 16 * 4 - 1;
    EXPECT_THROW(bitmap.LoadFromFile(small, tight), EBitmapCodecError);
    tight.MemoryBudget = 16 * 16 * 4;
    EXPECT_NO_THROW(bitmap.LoadFromFile(small, tight));
}

TEST(CodecTiff, DamagedFilesNeverCrash) {
    TTempFolder folder;
    const std::string path = folder.File("source.tif");
    WriteTiff(path, 9, 7, {4, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA}, Sample8);
    const std::vector<std::uint8_t> original = ReadBytes(path);
    // A fixed seed makes the 200 damaged variants the same on every run.
    std::uint32_t state = 777;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes = original;
        // Each round overwrites 1 to 4 random bytes, each with the top byte of the next state.
        for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips)
            bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next() >> 24);
        TBitmap bitmap;
        try {
            // Only EBitmapCodecError is caught, so any other exception fails the test and a crash
            // aborts it.
            bitmap.LoadFromMemory(bytes, ".tif");
        } catch (const EBitmapCodecError&) {
        }
    }
}
