/*
 * Checks TBitmap::Resize and ShrinkToFit against hand-computed pixels. Box filtering averages the
 * source area each output pixel covers, weighting colour by alpha, and bilinear filtering samples
 * between pixel centres. Grey builds grey colours so that each expectation is a single level.
 */
#include "platform/core/Exceptions.hpp"
#include "platform/image/Bitmap.hpp"

#include <gtest/gtest.h>

using namespace velodra;

namespace {

TAlphaColor Grey(std::uint8_t ALevel, std::uint8_t AAlpha = 255) {
    // Copies the level into the red, green and blue bytes, so Grey(50) is 0xFF323232.
    return static_cast<TAlphaColor>(AAlpha) << 24 | ALevel * 0x010101u;
}

} // namespace

TEST(BitmapResize, BoxHalvingAveragesEachTwoByTwoBlock) {
    TBitmap bitmap(4, 2);
    // The left 2 x 2 block is 0, 100, 20, 80, which averages to 50; the right block is 200, 40,
    // 100, 60, which averages to 100.
    const std::uint8_t levels[2][4] = {{0, 100, 200, 40}, {20, 80, 100, 60}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, y, Grey(levels[y][x]));
    bitmap.Resize(2, 1, TResizeFilter::Box);
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(bitmap.GetPixel(0, 0), Grey(50));
    EXPECT_EQ(bitmap.GetPixel(1, 0), Grey(100));
}

TEST(BitmapResize, BoxCoversFractionalAreas) {
    // Three pixels into two: each output pixel takes 1.5 source pixels.
    TBitmap bitmap(3, 1);
    bitmap.SetPixel(0, 0, Grey(0));
    bitmap.SetPixel(1, 0, Grey(90));
    bitmap.SetPixel(2, 0, Grey(180));
    bitmap.Resize(2, 1, TResizeFilter::Box);
    EXPECT_EQ(bitmap.GetPixel(0, 0), Grey(30));  // (0 + 0.5 * 90) / 1.5
    EXPECT_EQ(bitmap.GetPixel(1, 0), Grey(150)); // (0.5 * 90 + 180) / 1.5
}

TEST(BitmapResize, TransparentPixelsDoNotBleedTheirColour) {
    TBitmap bitmap(2, 1);
    bitmap.SetPixel(0, 0, 0xFFFF0000u); // opaque red
    bitmap.SetPixel(1, 0, 0x000000FFu); // fully transparent blue
    bitmap.Resize(1, 1, TResizeFilter::Box);
    // Colour is weighted by alpha, so the transparent blue adds no colour and only halves the
    // alpha: (255 + 0) / 2 = 127.5 rounds to 0x80.
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0x80FF0000u);
}

TEST(BitmapResize, BilinearKeepsEdgesAndInterpolatesBetween) {
    TBitmap bitmap(2, 1);
    bitmap.SetPixel(0, 0, Grey(0));
    bitmap.SetPixel(1, 0, Grey(200));
    // The pixel-centre mapping (x + 0.5) * 2 / 4 - 0.5 samples source positions -0.25, 0.25, 0.75
    // and 1.25. The outer two clamp to the edge pixels, and the inner two give 50 and 150.
    bitmap.Resize(4, 1, TResizeFilter::Bilinear);
    EXPECT_EQ(bitmap.GetPixel(0, 0), Grey(0));
    EXPECT_EQ(bitmap.GetPixel(1, 0), Grey(50));
    EXPECT_EQ(bitmap.GetPixel(2, 0), Grey(150));
    EXPECT_EQ(bitmap.GetPixel(3, 0), Grey(200));
}

TEST(BitmapResize, WideFormatsKeepTheirValues) {
    TBitmap bitmap(2, 2, TPixelFormat::R32F);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) bitmap.SetPixelF(x, y, {10.0f * (x + 2 * y), 0, 0, 1});
    bitmap.Resize(1, 1, TResizeFilter::Box);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::R32F);
    EXPECT_FLOAT_EQ(bitmap.GetPixelF(0, 0).R, 15.0f);
}

TEST(BitmapResize, ShrinkToFitKeepsAspectRatio) {
    struct TCase {
        int Width, Height, Limit, ExpectedWidth, ExpectedHeight;
        bool Changed;
    };
    const TCase cases[] = {
        {400, 100, 200, 200, 50, true}, {100, 400, 100, 25, 100, true}, {1000, 1, 10, 10, 1, true},
        {64, 64, 64, 64, 64, false},    {64, 32, 0, 64, 32, false},
    };
    for (const TCase& c : cases) {
        TBitmap bitmap(c.Width, c.Height);
        bitmap.Clear(TAlphaColors::Lime);
        EXPECT_EQ(bitmap.ShrinkToFit(c.Limit), c.Changed);
        EXPECT_EQ(bitmap.Width(), c.ExpectedWidth);
        EXPECT_EQ(bitmap.Height(), c.ExpectedHeight);
        EXPECT_EQ(bitmap.GetPixel(bitmap.Width() - 1, bitmap.Height() - 1), TAlphaColors::Lime);
    }
}

TEST(BitmapResize, ResizeToZeroEmptiesAndNegativeRaises) {
    TBitmap bitmap(4, 4);
    EXPECT_THROW(bitmap.Resize(-2, 2), EArgumentOutOfRangeException);
    EXPECT_EQ(bitmap.Width(), 4);
    bitmap.Resize(0, 2);
    EXPECT_TRUE(bitmap.IsEmpty());
}
