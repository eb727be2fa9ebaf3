/*
 * Resizes tightly packed pixels in two separable passes. For each axis, the chosen filter first
 * turns into a flat list of source indices and weights for every destination pixel. The horizontal
 * pass premultiplies each source row by alpha and writes weighted sums into a buffer of
 * destination width by source height. The vertical pass then combines rows of that buffer and
 * converts back to straight alpha as it writes the destination.
 */
#include "platform/image/BitmapResample.hpp"

#include "platform/image/PixelConvert.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velodra {
namespace {

// One source pixel and its share of a destination pixel; the weights of one destination pixel add
// up to 1, up to rounding.
struct TTap {
    int Index;
    float Weight;
};

// Taps of every destination pixel along one axis, stored flat; TapStart[i]..TapStart[i + 1].
struct TAxisTaps {
    std::vector<TTap> Taps;
    // Holds ADest + 1 entries, the last one Taps.size(), so TapStart[i + 1] is a valid end for
    // every pixel i.
    std::vector<std::size_t> TapStart;
};

// Each destination pixel averages the source area it covers, partial pixels by their coverage.
TAxisTaps BoxTaps(int ASource, int ADest) {
    TAxisTaps result;
    const double scale = static_cast<double>(ASource) / ADest;
    for (int i = 0; i < ADest; ++i) {
        result.TapStart.push_back(result.Taps.size());
        // Example: 5 source pixels to 2 gives scale 2.5. Pixel 0 covers 0..2.5 and weighs sources
        // 0, 1, 2 by 0.4, 0.4, 0.2; pixel 1 covers 2.5..5 and weighs sources 2, 3, 4 by 0.2, 0.4,
        // 0.4.
        const double low = i * scale, high = std::min((i + 1) * scale, static_cast<double>(ASource));
        const int first = static_cast<int>(std::floor(low));
        // Ceil minus one drops a source pixel that high only touches at its edge; the min keeps
        // rounding of scale inside the image.
        const int last = std::min(ASource - 1, static_cast<int>(std::ceil(high)) - 1);
        for (int j = first; j <= last; ++j) {
            const double cover = std::min(high, j + 1.0) - std::max(low, static_cast<double>(j));
            if (cover > 0.0) result.Taps.push_back({j, static_cast<float>(cover / (high - low))});
        }
    }
    result.TapStart.push_back(result.Taps.size());
    return result;
}

// Pixel centres map onto each other; each destination pixel mixes its two nearest source pixels.
TAxisTaps BilinearTaps(int ASource, int ADest) {
    TAxisTaps result;
    const double scale = static_cast<double>(ASource) / ADest;
    for (int i = 0; i < ADest; ++i) {
        result.TapStart.push_back(result.Taps.size());
        // Centres map with (i + 0.5) * scale - 0.5; clamping pins the edges. Example: 4 to 8 gives
        // scale 0.5, so pixel 3 lands at 1.25 and weighs source 1 by 0.75 and source 2 by 0.25,
        // while pixel 0 lands at -0.25, is clamped to 0 and gets a single tap.
        const double position = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(ASource - 1));
        const int first = static_cast<int>(std::floor(position));
        const int second = std::min(first + 1, ASource - 1);
        const auto fraction = static_cast<float>(position - first);
        result.Taps.push_back({first, 1.0f - fraction});
        // At the last source pixel, or on an exact hit, a second tap would repeat the first or
        // weigh 0, so it is left out.
        if (second != first && fraction > 0.0f) result.Taps.push_back({second, fraction});
    }
    result.TapStart.push_back(result.Taps.size());
    return result;
}

TAxisTaps MakeTaps(TResizeFilter AFilter, int ASource, int ADest) {
    return AFilter == TResizeFilter::Box ? BoxTaps(ASource, ADest) : BilinearTaps(ASource, ADest);
}

TAlphaColorF Premultiplied(const TAlphaColorF& C) { return {C.R * C.A, C.G * C.A, C.B * C.A, C.A}; }

TAlphaColorF Straight(const TAlphaColorF& C) {
    // A fully transparent sum has no colour to recover, and returning zeros avoids dividing by
    // zero.
    if (C.A <= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
    return {C.R / C.A, C.G / C.A, C.B / C.A, C.A};
}

void AddWeighted(TAlphaColorF& ASum, const TAlphaColorF& AColor, float AWeight) {
    ASum.R += AColor.R * AWeight, ASum.G += AColor.G * AWeight;
    ASum.B += AColor.B * AWeight, ASum.A += AColor.A * AWeight;
}

} // namespace

void ResamplePixels(TPixelFormat AFormat, const std::uint8_t* ASource, int ASourceWidth, int ASourceHeight,
                    std::uint8_t* ADest, int ADestWidth, int ADestHeight, TResizeFilter AFilter) {
    const auto bpp = static_cast<std::size_t>(BytesPerPixel(AFormat));
    const TAxisTaps across = MakeTaps(AFilter, ASourceWidth, ADestWidth);
    const TAxisTaps down = MakeTaps(AFilter, ASourceHeight, ADestHeight);

    // Horizontal pass: every source row scaled to the destination width, premultiplied.
    const auto destWidth = static_cast<std::size_t>(ADestWidth);
    // Keeps the horizontal results so each source row is read and converted only once.
    std::vector<TAlphaColorF> rows(destWidth * static_cast<std::size_t>(ASourceHeight));
    std::vector<TAlphaColorF> sourceRow(static_cast<std::size_t>(ASourceWidth));
    for (int y = 0; y < ASourceHeight; ++y) {
        const std::uint8_t* row = ASource + static_cast<std::size_t>(y) * static_cast<std::size_t>(ASourceWidth) * bpp;
        for (std::size_t x = 0; x < sourceRow.size(); ++x) sourceRow[x] = Premultiplied(ReadPixelF(AFormat, row + x * bpp));
        for (std::size_t x = 0; x < destWidth; ++x) {
            TAlphaColorF sum;
            for (auto t = across.TapStart[x]; t < across.TapStart[x + 1]; ++t)
                AddWeighted(sum, sourceRow[static_cast<std::size_t>(across.Taps[t].Index)], across.Taps[t].Weight);
            rows[static_cast<std::size_t>(y) * destWidth + x] = sum;
        }
    }
    // Vertical pass straight into the destination format.
    for (std::size_t y = 0; y < static_cast<std::size_t>(ADestHeight); ++y) {
        std::uint8_t* out = ADest + y * destWidth * bpp;
        for (std::size_t x = 0; x < destWidth; ++x) {
            TAlphaColorF sum;
            for (auto t = down.TapStart[y]; t < down.TapStart[y + 1]; ++t)
                AddWeighted(sum, rows[static_cast<std::size_t>(down.Taps[t].Index) * destWidth + x], down.Taps[t].Weight);
            WritePixelF(AFormat, out + x * bpp, Straight(sum));
        }
    }
}

} // namespace velodra
