#pragma once
// Text in the canvas's fixed font (FixedFont.hpp), laid out in cells from the top left: '\n' starts a
// new line, printable ASCII draws its glyph and any other character draws as '?' (a UTF-8 sequence is
// one character).
#include "platform/math/Colors.hpp"

#include <string_view>

namespace velodra {

class TBitmap;

// Pixels a text takes: its longest line and its lines in whole cells (blank spacing included), so that
// a box of this size behind the text holds it. Empty text takes nothing.
struct TTextExtent {
    int Width = 0;
    int Height = 0;
    constexpr bool operator==(const TTextExtent&) const = default;
};

TTextExtent TextExtent(std::string_view AText);

// Draws AText into ABitmap (BGRA) with its top left at (AOriginX, AOriginY), which may lie outside the
// bitmap: the glyphs' pixels become AColor, the others are left as they are; what falls outside is
// clipped.
void RasterizeText(std::string_view AText, TAlphaColor AColor, int AOriginX, int AOriginY, TBitmap& ABitmap);

} // namespace velodra
