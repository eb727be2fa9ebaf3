#pragma once
// The canvas's font: one fixed-size cell for each printable ASCII character (32..126), made for the
// viewport's diagnostics overlay. A glyph stands in the top CellWidth - 1 columns and CellHeight - 1 rows
// of its cell: capitals and digits take rows 0..6 (row 6 is the base line), descenders rows 7..8. The
// last column and row stay blank, so that neighbouring cells and lines never touch.
#include <cstdint>

namespace velodra::FixedFont {

constexpr int CellWidth = 6;
constexpr int CellHeight = 10;

constexpr char FirstCharacter = ' ';
constexpr char LastCharacter = '~';

constexpr bool IsPrintable(char ACharacter) { return ACharacter >= FirstCharacter && ACharacter <= LastCharacter; }

// Row ARow (0 at the top, 0..CellHeight - 1) of the glyph of a printable character: bit 0 is the
// leftmost column. Exception for a character that is not printable or a row outside the cell.
std::uint8_t GlyphRow(char ACharacter, int ARow);

} // namespace velodra::FixedFont
