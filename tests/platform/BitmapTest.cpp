/*
 * Exercises TBitmap's core contract: sizing and its limits, adopting external pixel blocks,
 * per-format byte layouts, conversions, mapped access through TBitmapData, change notification and
 * copying. PatternColor gives every pixel of a 3 x 2 bitmap a distinct opaque colour, and Fill
 * writes it through SetPixel, so later reads show exactly where each pixel went. Refused
 * operations are checked to leave size, pixels and handler counts unchanged.
 */
#include "platform/core/Exceptions.hpp"
#include "platform/core/Log.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/PixelConvert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace velodra;

namespace {

// A 3 x 2 bitmap whose pixels all differ: (x, y) -> 0xFF000000 | x * 0x40 << 16 | y * 0x80 << 8 | 0x11.
TAlphaColor PatternColor(int AX, int AY) {
    return 0xFF000000u | static_cast<TAlphaColor>(AX * 0x40) << 16 | static_cast<TAlphaColor>(AY * 0x80) << 8 | 0x11u;
}

void Fill(TBitmap& ABitmap) {
    for (int y = 0; y < ABitmap.Height(); ++y)
        for (int x = 0; x < ABitmap.Width(); ++x) ABitmap.SetPixel(x, y, PatternColor(x, y));
}

} // namespace

TEST(Bitmap, NewBitmapIsEmptyBgra) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::BGRA);
    EXPECT_EQ(bitmap.BytesPerPixel(), 4);
    EXPECT_EQ(bitmap.MipMapCount(), 1);
    EXPECT_FALSE(bitmap.IsCubeMap());
}

TEST(Bitmap, SetSizeZeroesPixelsAndZeroSideEmpties) {
    TBitmap bitmap(2, 2);
    bitmap.Clear(TAlphaColors::Red);
    bitmap.SetSize(5, 3);
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 3);
    // Pitch is the row length in bytes: 5 pixels times 4 BGRA bytes.
    EXPECT_EQ(bitmap.Pitch(), 20);
    EXPECT_EQ(bitmap.GetPixel(4, 2), TAlphaColors::Null);
    bitmap.SetSize(0, 7);
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_TRUE(bitmap.Bytes().empty());
}

TEST(Bitmap, RefusesImpossibleSizesAndFormatsKeepingItsState) {
    TBitmap bitmap(4, 4);
    bitmap.Clear(TAlphaColors::Blue);
    EXPECT_THROW(bitmap.SetSize(-1, 4), EArgumentOutOfRangeException);
    EXPECT_THROW(bitmap.SetSize(TBitmap::MaxSize + 1, 1), EArgumentOutOfRangeException);
    EXPECT_THROW(bitmap.SetSize(20000, 20000), EArgumentOutOfRangeException); // within the side limit, too many pixels
    EXPECT_THROW(bitmap.SetPixelFormat(TPixelFormat::None), EArgumentOutOfRangeException);
    // Every refusal above must have kept the old size and the Blue fill.
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.GetPixel(3, 3), TAlphaColors::Blue);
}

TEST(Bitmap, AdoptPixelsTakesTheBlockOrRefusesAWrongSize) {
    TBitmap bitmap(1, 1);
    bitmap.SetPixel(0, 0, TAlphaColors::Red);
    int changes = 0;
    bitmap.AddChangeHandler([&](TBitmap&) { ++changes; });

    auto block = [](std::size_t ASize) {
        // Byte i holds i, so the adopted pixel values reveal which bytes were read.
        auto* bytes = static_cast<std::uint8_t*>(std::malloc(ASize));
        for (std::size_t i = 0; i < ASize; ++i) bytes[i] = static_cast<std::uint8_t>(i);
        return bytes;
    };
    // A 2 x 1 BGRA bitmap needs 8 bytes, so a 4-byte block is refused, as is a negative width, and
    // no handler runs.
    EXPECT_THROW(bitmap.AdoptPixels(2, 1, TPixelFormat::BGRA, TPixelStorage::Adopt(block(4), 4)),
                 EArgumentOutOfRangeException);
    EXPECT_THROW(bitmap.AdoptPixels(-1, 1, TPixelFormat::BGRA, TPixelStorage::Adopt(block(4), 4)),
                 EArgumentOutOfRangeException);
    EXPECT_EQ(bitmap.Width(), 1);
    EXPECT_EQ(bitmap.GetPixel(0, 0), TAlphaColors::Red) << "a refused block leaves the bitmap as it was";
    EXPECT_EQ(changes, 0);

    std::uint8_t* pixels = block(8);
    bitmap.AdoptPixels(2, 1, TPixelFormat::BGRA, TPixelStorage::Adopt(pixels, 8));
    EXPECT_EQ(bitmap.Bytes().data(), pixels) << "taken over, not copied";
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.GetPixel(1, 0), 0x07060504u) << "bytes 4..7 are B, G, R, A";
    EXPECT_EQ(changes, 1);

    const std::unique_ptr<TBitmap> copy = bitmap.Clone();
    // The clone has fresh storage yet holds equal bytes.
    EXPECT_NE(copy->Bytes().data(), pixels);
    EXPECT_TRUE(std::equal(copy->Bytes().begin(), copy->Bytes().end(), bitmap.Bytes().begin()));
}

TEST(Bitmap, PixelAccessOutsideRaises) {
    TBitmap bitmap(3, 2);
    // One step past each edge; the valid range is x 0..2 and y 0..1.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) {
        EXPECT_THROW(bitmap.GetPixel(x, y), EArgumentOutOfRangeException) << x << "," << y;
        EXPECT_THROW(bitmap.SetPixel(x, y, 0), EArgumentOutOfRangeException) << x << "," << y;
    }
}

// Each format stores a colour in its own byte order and reads back what it can hold.
TEST(Bitmap, PixelFormatsStoreTheirByteOrder) {
    struct TCase {
        TPixelFormat Format;
        std::vector<std::uint8_t> Bytes; // of colour 0x80FF4010 (A 0x80, R 0xFF, G 0x40, B 0x10)
        TAlphaColor ReadBack;
    };
    const TAlphaColor color = 0x80FF4010u;
    // BT.601 luma weights in thousandths with rounding: (76245 + 37568 + 1824 + 500) / 1000 = 116.
    const std::uint8_t luma = static_cast<std::uint8_t>((255 * 299 + 64 * 587 + 16 * 114 + 500) / 1000);
    // Formats without alpha read back opaque. The grey formats repeat luma in all three colour
    // bytes, and Alpha reads back black with the stored alpha.
    const TCase cases[] = {
        {TPixelFormat::BGRA, {0x10, 0x40, 0xFF, 0x80}, color},
        {TPixelFormat::RGBA, {0xFF, 0x40, 0x10, 0x80}, color},
        {TPixelFormat::RGB, {0xFF, 0x40, 0x10}, 0xFFFF4010u},
        {TPixelFormat::BGR, {0x10, 0x40, 0xFF}, 0xFFFF4010u},
        {TPixelFormat::L, {luma}, 0xFF000000u | luma * 0x010101u},
        {TPixelFormat::LA, {luma, 0x80}, 0x80000000u | luma * 0x010101u},
        {TPixelFormat::Alpha, {0x80}, 0x80000000u},
    };
    for (const TCase& c : cases) {
        TBitmap bitmap(2, 1, c.Format);
        ASSERT_EQ(bitmap.BytesPerPixel(), static_cast<int>(c.Bytes.size()));
        bitmap.SetPixel(1, 0, color);
        const auto bytes = bitmap.Bytes();
        // Pixel 1 starts BytesPerPixel bytes into the row, so this compares exactly the bytes
        // SetPixel wrote.
        EXPECT_TRUE(std::equal(c.Bytes.begin(), c.Bytes.end(), bytes.begin() + bitmap.BytesPerPixel()))
            << PixelFormatToString(c.Format);
        EXPECT_EQ(bitmap.GetPixel(1, 0), c.ReadBack) << PixelFormatToString(c.Format);
        // Decoding pixel 0's bytes directly shows that the write stayed inside pixel 1.
        EXPECT_EQ(bitmap.GetPixel(0, 0), ReadPixel(c.Format, bytes.data())); // untouched neighbour
    }
}

TEST(Bitmap, WideFormatsKeepPrecisionAndRange) {
    const TAlphaColorF hdr{4.5f, -0.25f, 0.1f, 1.0f};
    TBitmap floats(1, 1, TPixelFormat::RGBA32F);
    floats.SetPixelF(0, 0, hdr);
    EXPECT_EQ(floats.GetPixelF(0, 0), hdr);
    // 8-bit reads clamp 4.5 to 0xFF and -0.25 to 0, and round 0.1 * 255 = 25.5 to 0x1A.
    EXPECT_EQ(floats.GetPixel(0, 0), 0xFFFF001Au); // clamped only when read as 8-bit

    TBitmap halves(1, 1, TPixelFormat::RGBA16F);
    halves.SetPixelF(0, 0, hdr);
    const TAlphaColorF read = halves.GetPixelF(0, 0);
    // 4.5 and -0.25 are exact in half precision; 0.1 is not, hence the tolerance on blue.
    EXPECT_EQ(read.R, 4.5f);
    EXPECT_EQ(read.G, -0.25f);
    EXPECT_NEAR(read.B, 0.1f, 1e-4f);

    TBitmap words(1, 1, TPixelFormat::RGBA16);
    words.SetPixelF(0, 0, {0.5f, 1.0f, 0.0f, 1.0f});
    // The allowed error is one step of a 16-bit channel, 1 / 65535.
    EXPECT_NEAR(words.GetPixelF(0, 0).R, 0.5f, 1.0f / 65535.0f);
}

TEST(Bitmap, HalfFloatConversionRoundsToNearestEvenAndKeepsSpecials) {
    EXPECT_EQ(FloatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalf(65504.0f), 0x7BFF);
    EXPECT_EQ(FloatToHalf(1e6f), 0x7C00);                  // overflow to infinity
    EXPECT_EQ(FloatToHalf(std::ldexp(1.0f, -24)), 0x0001);  // smallest subnormal
    // 1 + 2^-11 lies exactly halfway between 0x3C00 and 0x3C01, so it goes to the even one. 1 + 3
    // * 2^-11 lies halfway between 0x3C01 and 0x3C02, so it goes to 0x3C02.
    EXPECT_EQ(FloatToHalf(1.0f + std::ldexp(1.0f, -11)), 0x3C00); // tie rounds to even
    EXPECT_EQ(FloatToHalf(1.0f + 3 * std::ldexp(1.0f, -11)), 0x3C02);
    EXPECT_TRUE(std::isnan(HalfToFloat(FloatToHalf(NAN))));
    // Every seventh finite non-negative half, below the infinity pattern 0x7C00, must round-trip
    // through float unchanged.
    for (std::uint32_t h = 0; h < 0x7C00; h += 7) EXPECT_EQ(FloatToHalf(HalfToFloat(static_cast<std::uint16_t>(h))), h);
}

TEST(Bitmap, StorageOnlyFormatsRefusePixelAccess) {
    // BGR_565 packs a pixel into 2 bytes but allows no per-pixel reads, writes, clears or
    // conversions.
    TBitmap bitmap(2, 2, TPixelFormat::BGR_565);
    EXPECT_EQ(bitmap.BytesPerPixel(), 2);
    EXPECT_THROW(bitmap.GetPixel(0, 0), Exception);
    EXPECT_THROW(bitmap.SetPixel(0, 0, 0), Exception);
    EXPECT_THROW(bitmap.Clear(0), Exception);
    EXPECT_THROW(bitmap.ConvertTo(TPixelFormat::BGRA), Exception);
}

TEST(Bitmap, ConvertToKeepsColours) {
    TBitmap bitmap(3, 2);
    Fill(bitmap);
    // The pattern is opaque, so RGB loses nothing, and the trip through RGBA16F must land back on
    // the same 8-bit values.
    bitmap.ConvertTo(TPixelFormat::RGB);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::RGB);
    bitmap.ConvertTo(TPixelFormat::RGBA16F);
    bitmap.ConvertTo(TPixelFormat::BGRA);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.GetPixel(x, y), PatternColor(x, y));
    EXPECT_THROW(bitmap.ConvertTo(TPixelFormat::BC1), Exception); // no encoder into blocks
}

TEST(Bitmap, MapGivesRowsWithPitchAndWriteMappingsNotifyOnce) {
    TBitmap bitmap(3, 2, TPixelFormat::RGB);
    int changes = 0;
    bitmap.AddChangeHandler([&](TBitmap&) { ++changes; });
    {
        TBitmapData data = bitmap.Map(TMapAccess::Write);
        ASSERT_TRUE(data.IsMapped());
        // An RGB row is 3 pixels times 3 bytes, so row 1 starts 9 bytes in.
        EXPECT_EQ(data.Pitch(), 9);
        EXPECT_EQ(data.Scanline(1), data.Data() + 9);
        // Row 1 filled with 0x7F makes pixel (2, 1) read 0xFF7F7F7F, because RGB reads back as
        // opaque.
        std::memset(data.Scanline(1), 0x7F, 9);
        data.SetPixel(0, 0, TAlphaColors::Red);
        EXPECT_TRUE(bitmap.IsMapped());
        EXPECT_THROW(bitmap.SetSize(1, 1), Exception); // the storage must not move under the mapping
        EXPECT_THROW(data.Scanline(2), EArgumentOutOfRangeException);
        // Changes made through a write mapping are held back; the single notification comes when
        // data leaves scope.
        EXPECT_EQ(changes, 0);
    }
    EXPECT_FALSE(bitmap.IsMapped());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bitmap.GetPixel(2, 1), 0xFF7F7F7Fu);
    EXPECT_EQ(bitmap.GetPixel(0, 0), TAlphaColors::Red);

    TBitmapData reading = bitmap.Map(TMapAccess::Read);
    // A read mapping refuses writes, and ending it reports no change.
    EXPECT_THROW(reading.SetPixel(0, 0, 0), Exception);
    reading.Unmap();
    reading.Unmap(); // a second unmap does nothing
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(bitmap.IsMapped());
}

TEST(Bitmap, MovedMappingUnmapsOnce) {
    TBitmap bitmap(2, 2);
    TBitmapData first = bitmap.Map(TMapAccess::ReadWrite);
    TBitmapData second = std::move(first);
    // The move hands the mapping over, so only second unmaps. The SetSize below would throw if any
    // mapping were left.
    EXPECT_FALSE(first.IsMapped());
    EXPECT_TRUE(second.IsMapped());
    second.Unmap();
    EXPECT_FALSE(bitmap.IsMapped());
    bitmap.SetSize(1, 1); // no mapping left
}

TEST(Bitmap, ChangeHandlersRunPerChangeOrOncePerBatch) {
    TBitmap bitmap(2, 2);
    std::vector<int> calls;
    // AddChangeHandler returns an int handle for removal. Handlers run in the order they were
    // added and receive the changed bitmap.
    const int first = bitmap.AddChangeHandler([&](TBitmap& ASender) {
        EXPECT_EQ(&ASender, &bitmap);
        calls.push_back(1);
    });
    bitmap.AddChangeHandler([&](TBitmap&) { calls.push_back(2); });
    bitmap.SetPixel(0, 0, TAlphaColors::Red);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    calls.clear();
    // Updates nest: Clear and FlipVertical inside two BeginUpdate calls run no handler until the
    // outer EndUpdate, which reports once.
    bitmap.BeginUpdate();
    bitmap.BeginUpdate();
    bitmap.Clear(TAlphaColors::Blue);
    bitmap.FlipVertical();
    bitmap.EndUpdate();
    EXPECT_TRUE(calls.empty());
    bitmap.EndUpdate();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    calls.clear();
    bitmap.RemoveChangeHandler(first);
    bitmap.SetSize(3, 3);
    EXPECT_EQ(calls, (std::vector<int>{2}));
    // No update is open, so an unmatched EndUpdate throws.
    EXPECT_THROW(bitmap.EndUpdate(), Exception);

    calls.clear();
    bitmap.BeginUpdate();
    bitmap.EndUpdate(); // nothing changed, nothing to report
    EXPECT_TRUE(calls.empty());
}

TEST(Bitmap, HandlerMayRemoveItselfWhileRunning) {
    TBitmap bitmap(1, 1);
    int runs = 0, handle = 0;
    // handle is captured by reference and assigned before any change runs the handler, so the
    // self-removal finds it, and the second Clear runs nothing.
    handle = bitmap.AddChangeHandler([&](TBitmap& ASender) {
        ++runs;
        ASender.RemoveChangeHandler(handle);
    });
    bitmap.Clear(TAlphaColors::Red);
    bitmap.Clear(TAlphaColors::Blue);
    EXPECT_EQ(runs, 1);
}

TEST(Bitmap, AHandlerThatThrowsWhenAMappingEndsIsLoggedAndTheMappingEnds) {
    TBitmap bitmap(1, 1);
    bitmap.AddChangeHandler([](TBitmap&) { throw Exception("handler broke"); });
    TLogCapture log;
    // The handler throws from the TBitmapData destructor as the mapping ends. The error must be
    // logged rather than escape, and the mapping must still end.
    EXPECT_NO_THROW({ TBitmapData data = bitmap.Map(TMapAccess::Write); });
    EXPECT_TRUE(log.Contains("<ERROR> bitmap change handler failed while a mapping ended: handler broke"));
    EXPECT_FALSE(bitmap.IsMapped());
}

TEST(Bitmap, AssignAndCloneCopyEverythingButHandlers) {
    TBitmap source(3, 2, TPixelFormat::RGBA);
    Fill(source);
    source.SetBitmapScale(2.0f);
    // Three mip levels as a cube map, which both copies must report through MipMapCount and
    // IsCubeMap.
    source.SetSourceLayout(3, true);
    int targetChanges = 0;
    TBitmap target(1, 1);
    target.AddChangeHandler([&](TBitmap&) { ++targetChanges; });
    target.Assign(source);
    // Assign counts as one change for the target's own handlers.
    EXPECT_EQ(targetChanges, 1);

    auto clone = source.Clone();
    for (const TBitmap* copy : {static_cast<const TBitmap*>(&target), static_cast<const TBitmap*>(clone.get())}) {
        EXPECT_EQ(copy->Width(), 3);
        EXPECT_EQ(copy->PixelFormat(), TPixelFormat::RGBA);
        EXPECT_EQ(copy->BitmapScale(), 2.0f);
        EXPECT_EQ(copy->MipMapCount(), 3);
        EXPECT_TRUE(copy->IsCubeMap());
        EXPECT_EQ(copy->GetPixel(2, 1), PatternColor(2, 1));
    }
    // Independent storage.
    source.SetPixel(2, 1, TAlphaColors::Null);
    EXPECT_EQ(clone->GetPixel(2, 1), PatternColor(2, 1));
    target.Assign(target); // self-assignment keeps the pixels
    EXPECT_EQ(target.GetPixel(2, 1), PatternColor(2, 1));
}

TEST(Bitmap, FlipsMirrorEveryPixelInEachFormat) {
    for (TPixelFormat format : {TPixelFormat::BGRA, TPixelFormat::RGB, TPixelFormat::RGBA32F}) {
        TBitmap bitmap(3, 2, format);
        Fill(bitmap);
        bitmap.FlipVertical();
        // The vertical flip sends row y to 1 - y; the horizontal flip then sends column x to 2 -
        // x.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.GetPixel(x, y), PatternColor(x, 1 - y)) << PixelFormatToString(format);
        bitmap.FlipHorizontal();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(bitmap.GetPixel(x, y), PatternColor(2 - x, 1 - y)) << PixelFormatToString(format);
    }
    // A horizontal flip of a one-pixel-wide bitmap must change nothing.
    TBitmap single(1, 3);
    Fill(single);
    single.FlipHorizontal();
    EXPECT_EQ(single.GetPixel(0, 2), PatternColor(0, 2));
}
