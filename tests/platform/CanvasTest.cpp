/*
 * Tests TBitmapCanvas scenes and bitmap drawing. BeginScene and EndScene nest, hold the static
 * TCanvasLock while any scene is open, and present only at the outermost end. Drawing outside a
 * scene raises errors that name the missing call. DrawBitmap stretches the source rectangle over
 * the destination, blends with alpha and opacity, and clips to the canvas.
 */
#include "platform/context/Texture.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/sys/CanvasLock.hpp"
#include "platform/ui/BitmapCanvas.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace velodra;

namespace {

bool LockFreeOnAnotherThread() {
    // Tries the lock from a separate thread so the answer reflects what other threads see; get
    // waits for that thread's result.
    return std::async(std::launch::async, [] {
               if (!TCanvasLock::TryLock()) return false;
               TCanvasLock::Unlock();
               return true;
           }).get();
}

TEST(Canvas, NestedScenesHoldTheCanvasLockAndPresentOnceAtTheOutermostEnd) {
    TBitmapCanvas canvas(4, 4);
    ASSERT_TRUE(canvas.BeginScene());
    ASSERT_TRUE(canvas.BeginScene());
    EXPECT_EQ(canvas.SceneCount(), 2);
    // The lock stays held through both the inner and the outer scene.
    EXPECT_FALSE(LockFreeOnAnotherThread());
    canvas.EndScene();
    EXPECT_EQ(canvas.PresentCount(), 0);
    EXPECT_FALSE(LockFreeOnAnotherThread());
    canvas.EndScene();
    EXPECT_EQ(canvas.PresentCount(), 1);
    EXPECT_TRUE(LockFreeOnAnotherThread());
}

TEST(Canvas, MisuseGetsErrorsThatSayWhatToDo) {
    TBitmapCanvas canvas(4, 4);
    TBitmap bitmap(2, 2);
    EXPECT_THROW(canvas.EndScene(), Exception);
    try {
        canvas.DrawBitmap(bitmap, {0, 0, 2, 2}, {0, 0, 4, 4}, 1.0f);
        FAIL() << "drawing outside a scene";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TCanvas.DrawBitmap: drawing outside a scene (call BeginScene first)");
    }
    ASSERT_TRUE(canvas.BeginScene());
    TTexture texture;
    texture.SetSize(2, 2);
    EXPECT_THROW(canvas.DrawTexture(texture, {0, 0, 2, 2}, {0, 0, 4, 4}, 1.0f), Exception) << "no GL texture";
    // The scene is still open after the refused draw and must be closed normally.
    canvas.EndScene();
    TBitmapCanvas empty(0, 0);
    // A zero-size canvas refuses to start a scene and must leave the lock free.
    EXPECT_FALSE(empty.BeginScene());
    EXPECT_TRUE(LockFreeOnAnotherThread());
}

TEST(Canvas, ABitmapIsStretchedOverTheDestinationAndBlendedWithItsOpacity) {
    TBitmapCanvas canvas(8, 4);
    TBitmap source(2, 1);
    source.SetPixel(0, 0, TAlphaColors::Red);
    source.SetPixel(1, 0, 0x00FFFFFFu); // transparent
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(TAlphaColors::Blue);
    // The 2 x 1 source covers a 4 x 2 destination, so each source pixel fills 2 x 2 canvas pixels:
    // red at x 2..3 and transparent at x 4..5. x 6 and y 0 lie outside.
    canvas.DrawBitmap(source, {0, 0, 2, 1}, {2, 1, 6, 3}, 1.0f);
    canvas.EndScene();
    const TBitmap& out = canvas.Bitmap();
    EXPECT_EQ(out.GetPixel(1, 1), TAlphaColors::Blue) << "left of the destination";
    EXPECT_EQ(out.GetPixel(2, 1), TAlphaColors::Red);
    EXPECT_EQ(out.GetPixel(3, 2), TAlphaColors::Red);
    EXPECT_EQ(out.GetPixel(4, 1), TAlphaColors::Blue) << "the transparent half leaves the background";
    EXPECT_EQ(out.GetPixel(6, 1), TAlphaColors::Blue) << "right of the destination";
    EXPECT_EQ(out.GetPixel(2, 0), TAlphaColors::Blue) << "above the destination";

    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(TAlphaColors::Black);
    // Only the red source pixel is stretched, at opacity 0.5: 255 * 0.5 = 127.5 is within 1 of
    // 128, green and blue stay 0 over black, and the opaque canvas stays opaque.
    canvas.DrawBitmap(source, {0, 0, 1, 1}, {0, 0, 8, 4}, 0.5f);
    canvas.EndScene();
    const TAlphaColor half = out.GetPixel(5, 3);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 1) << "red at half opacity over black";
    EXPECT_EQ(half & 0xFFFFu, 0u);
    EXPECT_EQ(half >> 24, 0xFFu);
}

TEST(Canvas, ADestinationPartlyOutsideTheCanvasIsClipped) {
    TBitmapCanvas canvas(4, 4);
    TBitmap source(1, 1);
    source.SetPixel(0, 0, TAlphaColors::Lime);
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(TAlphaColors::Black);
    // The first destination overhangs the top-left corner and keeps only pixels 0..1. The second
    // lies wholly outside, so it draws nothing and raises nothing.
    canvas.DrawBitmap(source, {0, 0, 1, 1}, {-10, -10, 2, 2}, 1.0f);
    canvas.DrawBitmap(source, {0, 0, 1, 1}, {100, 100, 200, 200}, 1.0f);
    canvas.EndScene();
    EXPECT_EQ(canvas.Bitmap().GetPixel(1, 1), TAlphaColors::Lime);
    EXPECT_EQ(canvas.Bitmap().GetPixel(2, 2), TAlphaColors::Black);
}

} // namespace
