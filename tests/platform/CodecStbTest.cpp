/*
 * Exercises the PNG, GIF, BMP, TGA and JPEG codecs through TBitmap's file, stream and memory
 * loaders and savers. Hand-written 2 x 2 fixtures check exact decoded pixels, while TestImage and
 * Compare check that saved images read back exactly or, for JPEG, within a tolerance; Pixels
 * flattens a bitmap for comparison. Other tests cover error types and messages for unknown,
 * missing, unwritable and hostile inputs, random damage, the global codec registry in
 * TBitmapCodecManager, top-down BMP rows, the load memory budget and that each format reaches only
 * its own decoder.
 */
#include "TestSupport.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/BitmapCodec.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace velodra;
using test::MessageOf;
using test::TTempFolder;
namespace fs = std::filesystem;

namespace {

// Fixtures written by hand (outside this code base), 2 x 2 pixels each.
// PNG, RGBA: red, green at alpha 128 / blue, (10, 20, 30) at alpha 40.
const std::vector<std::uint8_t> kPng2x2 = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00,
    0x17, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x1B, 0x18, 0x80, 0xF4,
    0x7F, 0x2E, 0x11, 0x39, 0x0D, 0x00, 0x3B, 0xA4, 0x05, 0xE0, 0xCF, 0x21, 0xE8, 0xA8, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// GIF, four-colour palette: red, green / blue, white.
const std::vector<std::uint8_t> kGif2x2 = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x81, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF,
    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02,
    0x03, 0x44, 0x34, 0x05, 0x00, 0x3B};
// BMP, 24 bits, rows bottom-up: red, green / blue, (10, 20, 30).
const std::vector<std::uint8_t> kBmp2x2 = {
    0x42, 0x4D, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
    0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xFF, 0x00, 0x00, 0x1E, 0x14, 0x0A, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
// TGA, uncompressed 32 bits, bottom-left origin: the PNG's pixels.
const std::vector<std::uint8_t> kTga2x2 = {
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x20, 0x08,
    0xFF, 0x00, 0x00, 0xFF, 0x1E, 0x14, 0x0A, 0x28, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80};

// Found through __FILE__ relative to this source file, so the asset resolves wherever the tests
// run from as long as the source tree is present.
const fs::path kBrickTexture = fs::path(__FILE__).parent_path() / ".." / ".." / "app" / "assets" / "brick-c.jpg";

// Row-major list of decoded colours, for comparing whole images.
std::vector<TAlphaColor> Pixels(const TBitmap& ABitmap) {
    std::vector<TAlphaColor> pixels;
    for (int y = 0; y < ABitmap.Height(); ++y)
        for (int x = 0; x < ABitmap.Width(); ++x) pixels.push_back(ABitmap.GetPixel(x, y));
    return pixels;
}

struct TDifference {
    int Max = 0;     // largest difference of any channel of any pixel
    double Mean = 0; // mean over all channels of all pixels
};

// Walks A's dimensions, so B must be at least as large; each of the four bytes of a TAlphaColor
// counts as one channel.
TDifference Compare(const TBitmap& A, const TBitmap& B) {
    TDifference result;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            for (int shift = 0; shift < 32; shift += 8) {
                // Shifts 0, 8, 16 and 24 select blue, green, red and alpha of the ARGB value.
                const int difference = std::abs(static_cast<int>((A.GetPixel(x, y) >> shift) & 0xFF) -
                                                static_cast<int>((B.GetPixel(x, y) >> shift) & 0xFF));
                result.Max = std::max(result.Max, difference);
                result.Mean += difference;
            }
    // Divides by the channel count, four per pixel: 1536 for a 24 x 16 image.
    result.Mean /= 4.0 * A.Width() * A.Height();
    return result;
}

// Smooth gradients with a few hard edges; alpha varies when AWithAlpha.
std::unique_ptr<TBitmap> TestImage(bool AWithAlpha) {
    auto bitmap = std::make_unique<TBitmap>(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            // Alpha falls by 10 per column, from 255 at x = 0 to 25 at x = 23, so it never reaches
            // zero.
            const TAlphaColor alpha = AWithAlpha ? static_cast<TAlphaColor>(255 - x * 10) : 255u;
            // Red jumps from 200 to 40 at x = 12, the hard edge; green rises 15 per row to 225 and
            // blue 10 per column to 230, all within a byte.
            const TAlphaColor red = x < 12 ? 200u : 40u, green = static_cast<TAlphaColor>(y * 15), blue = static_cast<TAlphaColor>(x * 10);
            bitmap->SetPixel(x, y, alpha << 24 | red << 16 | green << 8 | blue);
        }
    return bitmap;
}

} // namespace

// Checks averages rather than exact pixels, so any correct JPEG decode passes.
TEST(CodecStb, ShippedBrickTextureDecodes) {
    TBitmap brick;
    brick.LoadFromFile(kBrickTexture.string());
    ASSERT_EQ(brick.Width(), 512);
    ASSERT_EQ(brick.Height(), 512);
    EXPECT_EQ(brick.PixelFormat(), TPixelFormat::BGRA);
    double red = 0, green = 0, blue = 0;
    const auto bytes = brick.Bytes(); // B, G, R, A
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // JPEG stores no alpha, so every pixel must come out opaque.
        ASSERT_EQ(bytes[i + 3], 0xFF);
        blue += bytes[i], green += bytes[i + 1], red += bytes[i + 2];
    }
    // 512 x 512 = 262144 pixels, used to turn the sums into per-channel means.
    const double count = 512.0 * 512.0;
    red /= count, green /= count, blue /= count;
    // Brick red on average: clearly more red than green or blue, neither black nor white.
    EXPECT_GT(red, 110.0);
    EXPECT_LT(red, 220.0);
    EXPECT_GT(red - green, 40.0);
    EXPECT_GT(red - blue, 40.0);
}

// Expected lists are row-major from the top-left, whatever row order a file stores; PNG and TGA
// keep alpha, BMP and GIF read as opaque.
TEST(CodecStb, HandWrittenFixturesDecodeToTheirPixels) {
    struct TCase {
        const char* Name;
        const std::vector<std::uint8_t>* Bytes;
        std::vector<TAlphaColor> Expected;
    };
    const std::vector<TAlphaColor> withAlpha = {0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0x280A141Eu};
    const TCase cases[] = {
        {"fixture.png", &kPng2x2, withAlpha},
        {"fixture.tga", &kTga2x2, withAlpha},
        {"fixture.bmp", &kBmp2x2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0A141Eu}},
        {"fixture.gif", &kGif2x2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        TBitmap bitmap;
        // Write stores the bytes under the case's name in a temporary folder, and that name's
        // extension selects the codec.
        bitmap.LoadFromFile(folder.Write(c.Name, *c.Bytes));
        EXPECT_EQ(bitmap.Width(), 2) << c.Name;
        EXPECT_EQ(Pixels(bitmap), c.Expected) << c.Name;
    }
}

// Lossy formats are tried only without alpha; the capitalised IMAGE.JPG also shows extensions
// match regardless of case.
TEST(CodecStb, SavedImagesReadBack) {
    struct TCase {
        const char* Name;
        bool Lossless; // exact pixels, alpha kept
    };
    const TCase cases[] = {{"image.png", true}, {"image.bmp", true}, {"image.tga", true}, {"IMAGE.JPG", false}, {"image.jpeg", false}};
    TTempFolder folder;
    for (const TCase& c : cases) {
        for (bool withAlpha : {false, true}) {
            if (withAlpha && !c.Lossless) continue;
            const auto original = TestImage(withAlpha);
            original->SaveToFile(folder.File(c.Name));
            TBitmap loaded;
            loaded.LoadFromFile(folder.File(c.Name));
            ASSERT_EQ(loaded.Width(), 24) << c.Name;
            ASSERT_EQ(loaded.Height(), 16) << c.Name;
            const TDifference difference = Compare(*original, loaded);
            if (c.Lossless) {
                EXPECT_EQ(difference.Max, 0) << c.Name << " alpha " << withAlpha;
            } else { // JPEG: close on average; hard colour edges ring a little
                // Mean below 4 of 255 per channel, and no channel off by 64 or more.
                EXPECT_LT(difference.Mean, 4.0) << c.Name;
                EXPECT_LT(difference.Max, 64) << c.Name;
            }
        }
    }
}

// Saving converts from one-channel luminance; the middle pixel is never set and reads back as
// opaque black.
TEST(CodecStb, SavesFromOtherPixelFormats) {
    TTempFolder folder;
    TBitmap grey(3, 1, TPixelFormat::L);
    grey.SetPixel(0, 0, 0xFF404040u);
    grey.SetPixel(2, 0, 0xFFC0C0C0u);
    grey.SaveToFile(folder.File("grey.png"));
    TBitmap loaded;
    loaded.LoadFromFile(folder.File("grey.png"));
    EXPECT_EQ(Pixels(loaded), (std::vector<TAlphaColor>{0xFF404040u, 0xFF000000u, 0xFFC0C0C0u}));
}

TEST(CodecStb, StreamsAndMemoryWorkLikeFiles) {
    std::stringstream stream;
    // The extension is given without a dot when saving and with a dot in capitals when loading;
    // both forms must work.
    TestImage(true)->SaveToStream(stream, "png");
    TBitmap loaded;
    loaded.LoadFromStream(stream, ".PNG");
    // PNG is lossless, so the stream round trip gives exactly the saved pixels.
    EXPECT_EQ(Compare(*TestImage(true), loaded).Max, 0);

    TBitmap fromMemory;
    // The GIF's bottom-right pixel is its white palette entry.
    fromMemory.LoadFromMemory(kGif2x2, ".gif");
    EXPECT_EQ(fromMemory.GetPixel(1, 1), 0xFFFFFFFFu);
}

TEST(CodecStb, AnImageInAnotherKnownFormatStillDecodes) {
    TTempFolder folder;
    TBitmap bitmap;
    // PNG bytes under a .jpg name still decode, so a recognised signature of another supported
    // format is followed rather than refused.
    bitmap.LoadFromFile(folder.Write("really-a-png.jpg", kPng2x2));
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFFFF0000u);
}

// Unknown extensions, missing files and read-only formats each raise with a message naming the
// file or the reason.
TEST(CodecStb, UnknownMissingAndUnwritableFormatsAreNamed) {
    TTempFolder folder;
    TBitmap bitmap;
    const std::string unknown = folder.Write("picture.xyz", kPng2x2);
    EXPECT_THROW(bitmap.LoadFromFile(unknown), EBitmapCodecError);
    EXPECT_NE(MessageOf([&] { bitmap.LoadFromFile(unknown); }).find("picture.xyz"), std::string::npos);
    // The extension appears in quotes in the message.
    EXPECT_NE(MessageOf([&] { bitmap.LoadFromFile(unknown); }).find("\".xyz\""), std::string::npos);

    const std::string missing = folder.File("missing.png");
    // A missing file is an open error, not a codec error.
    EXPECT_THROW(bitmap.LoadFromFile(missing), EFOpenError);
    EXPECT_NE(MessageOf([&] { bitmap.LoadFromFile(missing); }).find("missing.png"), std::string::npos);
    EXPECT_THROW(bitmap.LoadFromFile(folder.File("")), EBitmapCodecError); // a folder has no image extension

    const auto image = TestImage(false);
    // GIF and DDS have decoders but no encoders; the message says so.
    EXPECT_NE(MessageOf([&] { image->SaveToFile(folder.File("out.gif")); }).find("can be read but not written"),
              std::string::npos);
    EXPECT_NE(MessageOf([&] { image->SaveToFile(folder.File("out.dds")); }).find("can be read but not written"),
              std::string::npos);
    // An empty bitmap cannot be saved.
    EXPECT_THROW(TBitmap().SaveToFile(folder.File("empty.png")), EBitmapCodecError);
    // TBitmapSaveParams{0} is refused for JPEG.
    EXPECT_THROW(image->SaveToFile(folder.File("low.jpg"), TBitmapSaveParams{0}), EBitmapCodecError);
    EXPECT_THROW(image->SaveToFile(folder.File("no-such-folder/out.png")), EFOpenError);
    // Failed saves leave no file behind.
    EXPECT_FALSE(fs::exists(folder.File("out.gif")));
    EXPECT_FALSE(fs::exists(folder.File("low.jpg")));
}

TEST(CodecStb, HostileFilesRaiseAndLeaveTheBitmapAlone) {
    // Takes the bytes by value, so the shared fixture is never modified.
    auto patched = [](std::vector<std::uint8_t> ABytes, std::size_t AOffset, std::vector<std::uint8_t> APatch) {
        std::copy(APatch.begin(), APatch.end(), ABytes.begin() + static_cast<std::ptrdiff_t>(AOffset));
        return ABytes;
    };
    auto truncated = [](const std::vector<std::uint8_t>& ABytes, std::size_t ALength) {
        return std::vector<std::uint8_t>(ABytes.begin(), ABytes.begin() + static_cast<std::ptrdiff_t>(ALength));
    };
    std::ifstream brickFile(kBrickTexture, std::ios::binary);
    // The shipped JPEG gives a real, larger file to cut in half.
    const std::vector<std::uint8_t> brick((std::istreambuf_iterator<char>(brickFile)), std::istreambuf_iterator<char>());
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    // Each patch overwrites the field the case's name refers to, so the header describes no pixels
    // or far more pixels than the data holds.
    const TCase cases[] = {
        {"empty.png", {}},
        {"truncated.png", truncated(kPng2x2, 45)},
        {"header-only.png", truncated(kPng2x2, 8)},
        {"zero-width.png", patched(kPng2x2, 16, {0, 0, 0, 0})},
        {"huge-width.png", patched(kPng2x2, 16, {0x00, 0x01, 0x00, 0x00})},
        {"wider-than-data.png", patched(kPng2x2, 16, {0x00, 0x00, 0x01, 0x00})},
        {"junk.png", std::vector<std::uint8_t>(64, 0x5A)},
        {"truncated.gif", truncated(kGif2x2, 30)},
        {"zero-size.gif", patched(kGif2x2, 6, {0, 0, 0, 0})},
        {"truncated.bmp", truncated(kBmp2x2, 40)},
        {"lying-height.bmp", patched(kBmp2x2, 22, {0x00, 0x10, 0x00, 0x00})},
        // A few bytes declaring 10 765 x 8 199 pixels: refused before 353 MB are allocated.
        {"lying-size.bmp", patched(kBmp2x2, 18, {0x0D, 0x2A, 0x00, 0x00, 0x07, 0x20, 0x00, 0x00})},
        {"lying-size.tga", patched(kTga2x2, 12, {0x0D, 0x2A, 0x07, 0x20})},
        {"header-only.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}},
        {"truncated.jpg", truncated(brick, brick.size() / 2)},
        {"truncated.tga", truncated(kTga2x2, 20)},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        // Both the size and the pixel of this yellow 1 x 1 bitmap must survive a failed load.
        TBitmap bitmap(1, 1);
        bitmap.Clear(TAlphaColors::Yellow);
        const std::string path = folder.Write(c.Name, c.Bytes);
        EXPECT_THROW(bitmap.LoadFromFile(path), EBitmapCodecError) << c.Name;
        EXPECT_NE(MessageOf([&] { bitmap.LoadFromFile(path); }).find(c.Name), std::string::npos) << c.Name;
        EXPECT_EQ(bitmap.Width(), 1) << c.Name;
        EXPECT_EQ(bitmap.GetPixel(0, 0), TAlphaColors::Yellow) << c.Name;
    }
}

// Damaged copies of every fixture: each must decode or raise, never crash (the sanitizers watch).
TEST(CodecStb, DamagedFilesNeverCrash) {
    // Every fixture, plus a JPEG encoded here from TestImage since no JPEG fixture is embedded.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sources = {
        {".png", kPng2x2}, {".gif", kGif2x2}, {".bmp", kBmp2x2}, {".tga", kTga2x2}};
    std::stringstream jpeg;
    TestImage(false)->SaveToStream(jpeg, ".jpg");
    const std::string jpegBytes = jpeg.str();
    sources.emplace_back(".jpg", std::vector<std::uint8_t>(jpegBytes.begin(), jpegBytes.end()));
    // A fixed seed repeats the same damage on every run.
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (const auto& [extension, original] : sources) {
        for (int round = 0; round < 150; ++round) {
            // One to four random positions anywhere in the file get random bytes; the length never
            // changes.
            std::vector<std::uint8_t> bytes = original;
            for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips)
                bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next() >> 24);
            TBitmap bitmap;
            try {
                // Decoding may succeed or raise EBitmapCodecError; any other exception fails the
                // test.
                bitmap.LoadFromMemory(bytes, extension);
            } catch (const EBitmapCodecError&) {
            }
        }
    }
}

// The registry is global, so the codec registered here is removed again before the test ends.
TEST(CodecRegistry, KnowsTheBuiltInExtensionsAndTakesNewOnes) {
    for (const char* extension : {".bmp", ".gif", ".jpg", ".jpeg", ".png", ".tga", ".tif", ".tiff", ".dds"})
        EXPECT_TRUE(TBitmapCodecManager::IsSupportedExtension(extension)) << extension;
    // No dot and capitals still match.
    EXPECT_TRUE(TBitmapCodecManager::IsSupportedExtension("JPG"));
    EXPECT_FALSE(TBitmapCodecManager::IsSupportedExtension(".webp"));
    // FileExtension takes the dot only from the last path component and lowercases the result; a
    // name without one gives an empty string.
    EXPECT_EQ(FileExtension("folder.d/Picture.TIFF"), ".tiff");
    EXPECT_EQ(FileExtension("folder.d/noext"), "");

    class TSolidCodec : public TBitmapCodec {
    public:
        // Turns any input into a lime strip as wide as the input's byte count, which makes it
        // visible that this codec was chosen.
        void Decode(std::span<const std::uint8_t> AData, TBitmap& ABitmap, const TBitmapLoadOptions&) const override {
            ABitmap.SetSize(static_cast<int>(AData.size()), 1);
            ABitmap.Clear(TAlphaColors::Lime);
        }
    };
    // Registered by bare name, then found as ".solid" and removed as ".SOLID", so names are
    // matched as extensions regardless of dot and case.
    TBitmapCodecManager::RegisterCodec("Solid", std::make_shared<TSolidCodec>());
    TBitmap bitmap;
    bitmap.LoadFromMemory(std::vector<std::uint8_t>(3, 0), ".solid");
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.GetPixel(2, 0), TAlphaColors::Lime);
    TBitmapCodecManager::UnregisterCodec(".SOLID");
    EXPECT_FALSE(TBitmapCodecManager::IsSupportedExtension(".solid"));
    // A null codec is refused.
    EXPECT_THROW(TBitmapCodecManager::RegisterCodec(".x", nullptr), EArgumentOutOfRangeException);
}

// A negative height in a BMP header means the rows are stored top row first; such files are valid.
TEST(CodecStb, TopDownBmpDecodesUpright) {
    // Height becomes -2 and the two stored rows swap places, so the pixels stay the same but the
    // top row is stored first.
    std::vector<std::uint8_t> topDown = kBmp2x2;
    const std::uint8_t minusTwo[4] = {0xFE, 0xFF, 0xFF, 0xFF};
    std::copy(std::begin(minusTwo), std::end(minusTwo), topDown.begin() + 22);
    // Each row is 2 pixels of 3 bytes padded to 8, at 0x36-0x3D and 0x3E-0x45; swapping them turns
    // bottom-up order into top-down.
    std::swap_ranges(topDown.begin() + 0x36, topDown.begin() + 0x3E, topDown.begin() + 0x3E);
    TTempFolder folder;
    TBitmap bitmap;
    bitmap.LoadFromFile(folder.Write("top-down.bmp", topDown));
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(Pixels(bitmap), (std::vector<TAlphaColor>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0A141Eu}));
}

// Every codec checks what the decoded image takes against the memory budget before decoding.
TEST(CodecStb, TheMemoryBudgetIsCheckedByEveryCodec) {
    TTempFolder folder;
    // Each fixture decodes to 2 x 2 pixels at 4 bytes each, 16 bytes.
    for (const auto& [name, bytes] : {std::pair{"budget.png", &kPng2x2}, std::pair{"budget.bmp", &kBmp2x2},
                                      std::pair{"budget.gif", &kGif2x2}, std::pair{"budget.tga", &kTga2x2}}) {
        const std::string path = folder.Write(name, *bytes);
        TBitmap bitmap;
        TBitmapLoadOptions options;
        // One byte under 16 is refused with the budget in the message; exactly 16 loads, so the
        // limit is inclusive.
        options.MemoryBudget = 2 * 2 * 4 - 1;
        EXPECT_NE(MessageOf([&] { bitmap.LoadFromFile(path, options); }).find("more than the memory budget of 15 bytes"),
                  std::string::npos)
            << name;
        options.MemoryBudget = 2 * 2 * 4;
        bitmap.LoadFromFile(path, options);
        EXPECT_EQ(bitmap.Width(), 2) << name;
    }
}

// Each format is decoded only by the decoder chosen for it. JPEG bytes behind two 0xFF bytes have
// no signature the project knows, so a ".tga" file of them is read as TGA (and refused), never
// handed to a decoder that would skip the padding and take them for a JPEG. A decoder's failure
// names its own reason.
TEST(CodecStb, EachFormatIsDecodedOnlyByItsOwnDecoder) {
    // The JPEG bytes are encoded here from TestImage.
    std::stringstream jpeg;
    TestImage(false)->SaveToStream(jpeg, ".jpg");
    const std::string jpegText = jpeg.str();
    std::vector<std::uint8_t> padded = {0xFF, 0xFF};
    padded.insert(padded.end(), jpegText.begin(), jpegText.end());
    TTempFolder folder;
    TBitmap bitmap;
    // Two 0xFF bytes before the JPEG data under a .tga name must be refused.
    EXPECT_THROW(bitmap.LoadFromFile(folder.Write("padded-jpeg.tga", padded)), EBitmapCodecError);
    bitmap.LoadFromFile(folder.Write("real.jpg", std::vector<std::uint8_t>(jpegText.begin(), jpegText.end())));
    EXPECT_EQ(bitmap.Width(), TestImage(false)->Width());

    const std::string broken = MessageOf([&] {
        bitmap.LoadFromFile(folder.Write("header-only.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}));
    });
    // The JPEG decoder's own reason appears in brackets and PNG is not mentioned, showing no other
    // decoder was tried.
    EXPECT_NE(broken.find("invalid JPEG data ("), std::string::npos) << broken;
    EXPECT_EQ(broken.find("png"), std::string::npos) << broken;
    const std::string brokenPng = MessageOf([&] {
        bitmap.LoadFromFile(folder.Write("cut.png", std::vector<std::uint8_t>(kPng2x2.begin(), kPng2x2.begin() + 40)));
    });
    EXPECT_NE(brokenPng.find("invalid PNG data ("), std::string::npos) << brokenPng;
    // The bracketed reason must never be empty.
    EXPECT_EQ(brokenPng.find("()"), std::string::npos) << "no reason left empty: " << brokenPng;
}
