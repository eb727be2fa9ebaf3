#include "platform/ui/BitmapCanvas.hpp"

#include "platform/ui/GLCanvasOps.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

namespace {

std::uint8_t Mix(std::uint32_t ASource, std::uint32_t ADest, float AAlpha) {
    return static_cast<std::uint8_t>(std::lround(static_cast<float>(ASource) * AAlpha + static_cast<float>(ADest) * (1.0f - AAlpha)));
}

std::uint32_t Channel(TAlphaColor AColor, int AShift) { return (AColor >> AShift) & 0xFFu; }

TAlphaColor Blend(TAlphaColor ASource, TAlphaColor ADest, float AOpacity) {
    const float alpha = static_cast<float>(Channel(ASource, 24)) / 255.0f * AOpacity;
    const auto outAlpha = static_cast<std::uint32_t>(std::lround(255.0f * alpha + static_cast<float>(Channel(ADest, 24)) * (1.0f - alpha)));
    return (std::min(outAlpha, 255u) << 24) | (std::uint32_t{Mix(Channel(ASource, 16), Channel(ADest, 16), alpha)} << 16) |
           (std::uint32_t{Mix(Channel(ASource, 8), Channel(ADest, 8), alpha)} << 8) | Mix(Channel(ASource, 0), Channel(ADest, 0), alpha);
}

// The source pixel (one axis) that the centre of destination pixel AIndex samples.
int SourceIndex(int AIndex, float ADestStart, float ADestSize, float ASourceStart, float ASourceSize, int ALimit) {
    const float u = ASourceStart + (static_cast<float>(AIndex) + 0.5f - ADestStart) / ADestSize * ASourceSize;
    return std::clamp(static_cast<int>(std::floor(u)), 0, ALimit - 1);
}

} // namespace

TBitmapCanvas::TBitmapCanvas(int AWidth, int AHeight) : TCanvas(AWidth, AHeight), FBitmap(Width(), Height()) {}

void TBitmapCanvas::SetSize(int AWidth, int AHeight) {
    TCanvas::SetSize(AWidth, AHeight);
    FBitmap.SetSize(Width(), Height());
}

void TBitmapCanvas::DoClear(TAlphaColor AColor) { FBitmap.Clear(AColor); }

// A whole BGRA bitmap drawn at its own size on whole pixels, fully opaque: the viewport's frame on a
// headless form, every frame. Rows are walked directly; only pixels that are neither opaque nor fully
// transparent blend.
bool TBitmapCanvas::DrawBitmapOneToOne(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest,
                                       float AOpacity) {
    const int w = ABitmap.Width();
    const int h = ABitmap.Height();
    const int x0 = static_cast<int>(ADest.Left);
    const int y0 = static_cast<int>(ADest.Top);
    if (AOpacity < 1.0f || ABitmap.PixelFormat() != TPixelFormat::BGRA || FBitmap.PixelFormat() != TPixelFormat::BGRA ||
        ASource != TRectF(0, 0, static_cast<float>(w), static_cast<float>(h)) ||
        ADest != TRectF(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x0 + w), static_cast<float>(y0 + h)) ||
        x0 < 0 || y0 < 0 || x0 + w > Width() || y0 + h > Height())
        return false;
    TBitmap& source = const_cast<TBitmap&>(ABitmap);
    TBitmapData from = source.Map(TMapAccess::Read);
    TBitmapData to = FBitmap.Map(TMapAccess::ReadWrite);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const TAlphaColor*>(from.Scanline(y));
        auto* dst = reinterpret_cast<TAlphaColor*>(to.Scanline(y0 + y)) + x0;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t alpha = src[x] >> 24;
            if (alpha == 0xFFu) dst[x] = src[x];
            else if (alpha != 0) dst[x] = Blend(src[x], dst[x], 1.0f);
        }
    }
    return true;
}

void TBitmapCanvas::DoDrawBitmap(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    if (ABitmap.IsEmpty()) return;
    if (DrawBitmapOneToOne(ABitmap, ASource, ADest, AOpacity)) return;
    const TRectF visible = ADest.Intersect(TRectF(0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())));
    if (visible.IsEmpty()) return;
    const int x0 = static_cast<int>(std::floor(visible.Left));
    const int x1 = static_cast<int>(std::ceil(visible.Right));
    const int y0 = static_cast<int>(std::floor(visible.Top));
    const int y1 = static_cast<int>(std::ceil(visible.Bottom));
    for (int y = y0; y < y1; ++y) {
        const int sy = SourceIndex(y, ADest.Top, ADest.Height(), ASource.Top, ASource.Height(), ABitmap.Height());
        for (int x = x0; x < x1; ++x) {
            const int sx = SourceIndex(x, ADest.Left, ADest.Width(), ASource.Left, ASource.Width(), ABitmap.Width());
            const TAlphaColor source = ABitmap.GetPixel(sx, sy);
            if ((source >> 24) != 0) FBitmap.SetPixel(x, y, Blend(source, FBitmap.GetPixel(x, y), AOpacity));
        }
    }
}

void TBitmapCanvas::DoDrawTexture(const TTexture& ATexture, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    TBitmap frame;
    GLReadTexture(ATexture, frame);
    DoDrawBitmap(frame, ASource, ADest, AOpacity);
}

} // namespace velodra
