/*
 * Measures and draws text in the fixed font from one shared walk over its bytes. ForEachCell turns
 * the bytes into cells, one column per character and one line per '\n', so TextExtent and
 * RasterizeText put each character in the same cell. TextExtent keeps the widest line and the line
 * count, and RasterizeText clips each cell to the bitmap.
 */
#include "platform/ui/TextLayout.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/ui/FixedFont.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velodra {

namespace {

// Continuation bytes of UTF-8 have 10 as their top two bits.
bool IsUtf8Continuation(unsigned char AByte) { return (AByte & 0xC0u) == 0x80u; }

// Calls AVisit(character, column, line) for every cell of AText, the character being the one drawn.
template <typename TVisit>
void ForEachCell(std::string_view AText, TVisit&& AVisit) {
    std::int64_t column = 0;
    std::int64_t line = 0;
    bool inSequence = false;
    for (const char c : AText) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            ++line;
            column = 0;
            inSequence = false;
            continue;
        }
        // The bytes after the first of a multi-byte character add no cell of their own.
        if (inSequence && IsUtf8Continuation(byte)) continue;
        // A byte of 0x80 or more opens a sequence whose continuation bytes are then skipped, so
        // 0xC3 0xA9 gives one cell. A continuation byte after an ASCII byte still takes a cell of
        // its own.
        inSequence = byte >= 0x80u;
        AVisit(FixedFont::IsPrintable(c) ? c : '?', column++, line);
    }
}

int ClampToInt(std::int64_t AValue) {
    return static_cast<int>(std::min<std::int64_t>(AValue, std::numeric_limits<int>::max()));
}

} // namespace

TTextExtent TextExtent(std::string_view AText) {
    if (AText.empty()) return {};
    std::int64_t columns = 0;
    // A final newline still adds a line, so "a" followed by a newline is two lines high.
    std::int64_t lines = 1 + std::count(AText.begin(), AText.end(), '\n');
    ForEachCell(AText, [&](char, std::int64_t column, std::int64_t) { columns = std::max(columns, column + 1); });
    // For "ab", a newline and "cde", this gives 3 columns and 2 lines. The products are taken in
    // 64 bits and clamped into int.
    return {ClampToInt(columns * FixedFont::CellWidth), ClampToInt(lines * FixedFont::CellHeight)};
}

void RasterizeText(std::string_view AText, TAlphaColor AColor, int AOriginX, int AOriginY, TBitmap& ABitmap) {
    if (ABitmap.PixelFormat() != TPixelFormat::BGRA) {
        throw Exception("RasterizeText: the bitmap must be BGRA (convert it first)");
    }
    if (ABitmap.IsEmpty() || AText.empty()) return;
    const std::int64_t width = ABitmap.Width();
    const std::int64_t height = ABitmap.Height();
    TBitmapData pixels = ABitmap.Map(TMapAccess::ReadWrite);
    ForEachCell(AText, [&](char character, std::int64_t column, std::int64_t line) {
        const std::int64_t left = AOriginX + column * FixedFont::CellWidth;
        const std::int64_t top = AOriginY + line * FixedFont::CellHeight;
        if (left >= width || top >= height || left + FixedFont::CellWidth <= 0 || top + FixedFont::CellHeight <= 0) return;
        for (int row = 0; row < FixedFont::CellHeight; ++row) {
            const std::int64_t y = top + row;
            if (y < 0 || y >= height) continue;
            const std::uint8_t bits = FixedFont::GlyphRow(character, row);
            auto* scanline = reinterpret_cast<TAlphaColor*>(pixels.Scanline(static_cast<int>(y)));
            for (int x = 0; x < FixedFont::CellWidth; ++x) {
                const std::int64_t px = left + x;
                // Bit x of a glyph row is pixel x from the cell's left edge.
                if ((bits >> x & 1u) != 0 && px >= 0 && px < width) scanline[px] = AColor;
            }
        }
    });
}

} // namespace velodra
