/*
 * Keeps the canvas's scene count and runs the checks every canvas shares before the subclass
 * draws. Each successful BeginScene takes the process-wide canvas lock once, and each EndScene
 * that finds an open scene releases it once. Only the end of the outermost scene counts a present
 * and calls DoPresent. Drawing calls refuse to work outside a scene, drop empty rectangles and
 * non-positive opacity, and cap opacity at 1 before the Do methods run.
 */
#include "platform/ui/Canvas.hpp"

#include "platform/context/Texture.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/sys/CanvasLock.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

// Negative sizes count as 0, which BeginScene then refuses.
TCanvas::TCanvas(int AWidth, int AHeight) : FWidth(std::max(AWidth, 0)), FHeight(std::max(AHeight, 0)) {}

TCanvas::~TCanvas() {
    // A scene left open by a failed paint must not keep the process-wide lock.
    for (; FSceneCount > 0; --FSceneCount) TCanvasLock::Unlock();
}

void TCanvas::SetSize(int AWidth, int AHeight) {
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
}

bool TCanvas::BeginScene() {
    // An empty canvas returns before locking, so no unlock is owed.
    if (FWidth <= 0 || FHeight <= 0) return false;
    TCanvasLock::Lock();
    ++FSceneCount;
    return true;
}

void TCanvas::EndScene() {
    // Throwing before the guard is built leaves the lock as it is.
    if (FSceneCount == 0) throw Exception("TCanvas.EndScene: no scene is open (call BeginScene first)");
    // The lock is released even when presenting fails.
    struct TUnlock {
        ~TUnlock() { TCanvasLock::Unlock(); }
    } unlock;
    if (--FSceneCount == 0) {
        // Counted before DoPresent, so a present that throws still counts.
        ++FPresentCount;
        DoPresent();
    }
}

void TCanvas::Clear(TAlphaColor AColor) {
    CheckInScene("Clear");
    DoClear(AColor);
}

void TCanvas::DrawBitmap(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    CheckInScene("DrawBitmap");
    if (ASource.IsEmpty() || ADest.IsEmpty() || AOpacity <= 0.0f) return;
    DoDrawBitmap(ABitmap, ASource, ADest, std::min(AOpacity, 1.0f));
}

void TCanvas::DrawTexture(const TTexture& ATexture, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    CheckInScene("DrawTexture");
    // Checked before the empty-rectangle return, so a texture without a GL texture fails even when
    // nothing would be drawn.
    if (ATexture.Handle() == 0 || ATexture.IsEmpty()) {
        throw Exception("TCanvas.DrawTexture: the texture has no GL texture (create it through a context first)");
    }
    if (ASource.IsEmpty() || ADest.IsEmpty() || AOpacity <= 0.0f) return;
    DoDrawTexture(ATexture, ASource, ADest, std::min(AOpacity, 1.0f));
}

void TCanvas::FillText(const TRectF& ARect, std::string_view AText, TAlphaColor AColor, float AOpacity) {
    CheckInScene("FillText");
    if (!std::isfinite(ARect.Left) || !std::isfinite(ARect.Top) || !std::isfinite(ARect.Right) || !std::isfinite(ARect.Bottom)) {
        throw Exception("TCanvas.FillText: the text rectangle has a coordinate that is not a finite number");
    }
    if (AText.empty() || ARect.IsEmpty() || AOpacity <= 0.0f || (AColor >> 24) == 0) return;
    // Glyphs sit on whole pixels, so that they stay sharp at any rectangle.
    const float left = std::ceil(ARect.Left);
    const float top = std::ceil(ARect.Top);
    const TTextExtent extent = TextExtent(AText);
    // Example: ARect (10.3, 4, 50.9, 20.5) and text 30 by 12 give left 11, top 4 and box (11, 4,
    // 41, 16); a canvas 32 wide cuts the box to (11, 4, 32, 16).
    const TRectF box = TRectF(left, top, left + static_cast<float>(extent.Width), top + static_cast<float>(extent.Height))
                           .Intersect({left, top, std::floor(ARect.Right), std::floor(ARect.Bottom)})
                           .Intersect({0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())});
    if (box.IsEmpty()) return;
    // Only the visible part is rasterised, and then drawn one to one like any bitmap.
    const int width = static_cast<int>(box.Width());
    const int height = static_cast<int>(box.Height());
    TBitmap glyphs(width, height);
    // The offsets are negative when the text starts left of or above the canvas. This shifts the
    // glyphs so that only their visible part lands in the bitmap.
    RasterizeText(AText, AColor, static_cast<int>(left - box.Left), static_cast<int>(top - box.Top), glyphs);
    DoDrawBitmap(glyphs, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, box, std::min(AOpacity, 1.0f));
}

void TCanvas::CheckInScene(const char* ACall) const {
    if (FSceneCount == 0) {
        throw Exception(Format("TCanvas.%s: drawing outside a scene (call BeginScene first)", ACall));
    }
}

} // namespace velodra
