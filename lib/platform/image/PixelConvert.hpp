#pragma once
// Reading and writing single pixels of the formats that have pixel access (HasPixelAccess), as packed
// 8-bit colours or as float colours. Float formats read unclamped; grey formats read as (L, L, L, A)
// and are written from the colour's luma; Alpha reads as (0, 0, 0, A); one- and two-channel float
// formats read with blue 0 and alpha 1. Callers check HasPixelAccess first.
#include "platform/image/PixelFormat.hpp"
#include "platform/math/Colors.hpp"

#include <cstdint>

namespace velodra {

TAlphaColor ReadPixel(TPixelFormat AFormat, const std::uint8_t* APixel);
void WritePixel(TPixelFormat AFormat, std::uint8_t* APixel, TAlphaColor AColor);

TAlphaColorF ReadPixelF(TPixelFormat AFormat, const std::uint8_t* APixel);
void WritePixelF(TPixelFormat AFormat, std::uint8_t* APixel, const TAlphaColorF& AColor);

// Converts ACount pixels from one format to another (both with pixel access). Keeps float precision
// when either side is wider than 8 bits per channel.
void ConvertPixels(TPixelFormat ASourceFormat, const std::uint8_t* ASource, TPixelFormat ADestFormat,
                   std::uint8_t* ADest, int ACount);

// IEEE half-precision conversion (round to nearest even; infinities and NaN kept).
std::uint16_t FloatToHalf(float AValue);
float HalfToFloat(std::uint16_t AValue);

} // namespace velodra
