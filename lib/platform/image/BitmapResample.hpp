#pragma once
// Scaling of pixel storage with a separable filter. Colours are weighted by their alpha, so fully
// transparent pixels add nothing to the colour of their neighbours.
#include "platform/image/PixelFormat.hpp"

#include <cstdint>

namespace velodra {

enum class TResizeFilter {
    Box,      // area average: the right choice for shrinking
    Bilinear, // interpolation between the four nearest pixels
};

// Scales tightly packed storage of AFormat (a format with pixel access) from ASourceWidth x
// ASourceHeight to ADestWidth x ADestHeight; ADest holds the destination's storage. All sizes > 0.
void ResamplePixels(TPixelFormat AFormat, const std::uint8_t* ASource, int ASourceWidth, int ASourceHeight,
                    std::uint8_t* ADest, int ADestWidth, int ADestHeight, TResizeFilter AFilter);

} // namespace velodra
