/*
 * Draws into the in-memory bitmap behind a headless form, on one of two paths. A whole picture
 * placed at its own size on whole pixels inside the canvas is copied row by row, and a fully
 * opaque row is copied with a single memory copy. Anything else is clipped to the canvas and
 * sampled pixel by pixel: each destination pixel takes the nearest source pixel and blends it over
 * what is there. Textures reach either path through the GL read-back helpers.
 */
#include "platform/ui/BitmapCanvas.hpp"

#include "platform/context/Texture.hpp"
#include "platform/ui/GLCanvasOps.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velodra {

namespace {

// Weighted mean of one channel, rounded: source 200 over dest 100 at alpha 0.5 gives 150.
std::uint8_t Mix(std::uint32_t ASource, std::uint32_t ADest, float AAlpha) {
    return static_cast<std::uint8_t>(std::lround(static_cast<float>(ASource) * AAlpha + static_cast<float>(ADest) * (1.0f - AAlpha)));
}

std::uint32_t Channel(TAlphaColor AColor, int AShift) { return (AColor >> AShift) & 0xFFu; }

// Channels are mixed unpremultiplied, with the source alpha scaled by AOpacity. The result alpha
// is the over-composite, capped at 255. Example: source alpha 128, opacity 1 and an opaque dest
// give alpha 0.502 and out alpha 128 + 127 = 255.
TAlphaColor Blend(TAlphaColor ASource, TAlphaColor ADest, float AOpacity) {
    const float alpha = static_cast<float>(Channel(ASource, 24)) / 255.0f * AOpacity;
    const auto outAlpha = static_cast<std::uint32_t>(std::lround(255.0f * alpha + static_cast<float>(Channel(ADest, 24)) * (1.0f - alpha)));
    return (std::min(outAlpha, 255u) << 24) | (std::uint32_t{Mix(Channel(ASource, 16), Channel(ADest, 16), alpha)} << 16) |
           (std::uint32_t{Mix(Channel(ASource, 8), Channel(ADest, 8), alpha)} << 8) | Mix(Channel(ASource, 0), Channel(ADest, 0), alpha);
}

// The source pixel (one axis) that the centre of destination pixel AIndex samples.
int SourceIndex(int AIndex, float ADestStart, float ADestSize, float ASourceStart, float ASourceSize, int ALimit) {
    // Example: a destination starting at 0 and 200 wide over source 0..100 makes pixel 3 sample u
    // = 3.5 / 200 * 100 = 1.75, which is source pixel 1. The clamp keeps edge pixels in range.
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

// A whole picture drawn at its own size on whole pixels, fully opaque: the viewport's frame on a
// headless form, every frame. Rows are copied straight; only pixels that are not opaque blend.
bool TBitmapCanvas::IsOneToOne(int AWidth, int AHeight, const TRectF& ASource, const TRectF& ADest, float AOpacity) const {
    // Truncating Left and comparing ADest to the rectangle rebuilt from it rejects fractional
    // positions. The bounds checks let CopyRows write without clipping.
    const int x0 = static_cast<int>(ADest.Left);
    const int y0 = static_cast<int>(ADest.Top);
    return AOpacity >= 1.0f && FBitmap.PixelFormat() == TPixelFormat::BGRA &&
           ASource == TRectF(0, 0, static_cast<float>(AWidth), static_cast<float>(AHeight)) &&
           ADest == TRectF(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x0 + AWidth),
                           static_cast<float>(y0 + AHeight)) &&
           x0 >= 0 && y0 >= 0 && x0 + AWidth <= Width() && y0 + AHeight <= Height();
}

void TBitmapCanvas::CopyRows(int AWidth, int AHeight, const TRectF& ADest,
                             const std::function<const TAlphaColor*(int ARow)>& ARow) {
    const int x0 = static_cast<int>(ADest.Left);
    const int y0 = static_cast<int>(ADest.Top);
    TBitmapData to = FBitmap.Map(TMapAccess::ReadWrite);
    for (int y = 0; y < AHeight; ++y) {
        const TAlphaColor* src = ARow(y);
        auto* dst = reinterpret_cast<TAlphaColor*>(to.Scanline(y0 + y)) + x0;
        bool opaque = true;
        // The scan stops at the first pixel that is not fully opaque.
        for (int x = 0; x < AWidth && opaque; ++x) opaque = (src[x] >> 24) == 0xFFu;
        if (opaque) {
            std::memcpy(dst, src, static_cast<std::size_t>(AWidth) * sizeof(TAlphaColor));
            continue;
        }
        // A mixed row goes pixel by pixel: opaque pixels are copied, transparent ones left alone,
        // and the rest blended at opacity 1, which IsOneToOne already required.
        for (int x = 0; x < AWidth; ++x) {
            const std::uint32_t alpha = src[x] >> 24;
            if (alpha == 0xFFu) dst[x] = src[x];
            else if (alpha != 0) dst[x] = Blend(src[x], dst[x], 1.0f);
        }
    }
}

void TBitmapCanvas::DoDrawBitmap(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    if (ABitmap.IsEmpty()) return;
    // The source must be BGRA too, since CopyRows reads its rows as TAlphaColor.
    if (ABitmap.PixelFormat() == TPixelFormat::BGRA &&
        IsOneToOne(ABitmap.Width(), ABitmap.Height(), ASource, ADest, AOpacity)) {
        TBitmapData from = const_cast<TBitmap&>(ABitmap).Map(TMapAccess::Read);
        CopyRows(ABitmap.Width(), ABitmap.Height(), ADest,
                 [&](int ARow) { return reinterpret_cast<const TAlphaColor*>(from.Scanline(ARow)); });
        return;
    }
    const TRectF visible = ADest.Intersect(TRectF(0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())));
    if (visible.IsEmpty()) return;
    // Floor and ceil include the pixels the destination covers only partly.
    const int x0 = static_cast<int>(std::floor(visible.Left));
    const int x1 = static_cast<int>(std::ceil(visible.Right));
    const int y0 = static_cast<int>(std::floor(visible.Top));
    const int y1 = static_cast<int>(std::ceil(visible.Bottom));
    for (int y = y0; y < y1; ++y) {
        const int sy = SourceIndex(y, ADest.Top, ADest.Height(), ASource.Top, ASource.Height(), ABitmap.Height());
        for (int x = x0; x < x1; ++x) {
            const int sx = SourceIndex(x, ADest.Left, ADest.Width(), ASource.Left, ASource.Width(), ABitmap.Width());
            const TAlphaColor source = ABitmap.GetPixel(sx, sy);
            // Fully transparent source pixels leave the canvas untouched.
            if ((source >> 24) != 0) FBitmap.SetPixel(x, y, Blend(source, FBitmap.GetPixel(x, y), AOpacity));
        }
    }
}

void TBitmapCanvas::DoDrawTexture(const TTexture& ATexture, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    if (IsOneToOne(ATexture.Width(), ATexture.Height(), ASource, ADest, AOpacity)) {
        // Straight from the read-back rows (bottom row first) into the canvas: no bitmap between.
        GLReadTextureRows(ATexture, FReadBack);
        const auto* rows = reinterpret_cast<const TAlphaColor*>(FReadBack.data());
        const int width = ATexture.Width();
        const int height = ATexture.Height();
        CopyRows(width, height, ADest, [&](int ARow) {
            // Row ARow of the picture is read-back row height-1-ARow: with height 4, the top row
            // is the fourth stored row.
            return rows + static_cast<std::size_t>(height - 1 - ARow) * static_cast<std::size_t>(width);
        });
        return;
    }
    // Otherwise the texture is read into a temporary bitmap and takes the general bitmap path.
    TBitmap frame;
    GLReadTexture(ATexture, frame);
    DoDrawBitmap(frame, ASource, ADest, AOpacity);
}

} // namespace velodra
