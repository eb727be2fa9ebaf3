/*
 * Decodes and mirrors 4 x 4 blocks of BC1, BC2 and BC3. The 8-byte colour half holds two RGB565
 * endpoints and sixteen 2-bit palette indices, one byte per texel row. BC2 and BC3 put an 8-byte
 * alpha half in front of it: explicit 4-bit values, or two alpha endpoints with 3-bit indices.
 * Mirroring only permutes index bit fields, because it moves texels without changing the palettes
 * they index.
 */
#include "platform/image/BlockCompression.hpp"

#include <utility>

namespace velodra {
namespace {

using U8 = std::uint8_t;

// Byte offset of the colour half of a block (BC2 and BC3 put their alpha half first).
int ColorOffset(TPixelFormat AFormat) { return AFormat == TPixelFormat::BC1 ? 0 : 8; }

struct TRgb {
    unsigned R, G, B;
};

// Widens 5- and 6-bit channels to 8 bits by repeating their high bits at the bottom, so 31 becomes
// 255 and 16 becomes 132.
TRgb Expand565(unsigned AColor) {
    unsigned r = (AColor >> 11) & 31u, g = (AColor >> 5) & 63u, b = AColor & 31u;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// Packs as alpha, red, green, blue from the top byte down, with alpha 255.
TAlphaColor Opaque(const TRgb& C) { return 0xFF000000u | C.R << 16 | C.G << 8 | C.B; }

// Weighted mix (AWeight0 * A + AWeight1 * B) / (AWeight0 + AWeight1) per channel.
TRgb Mix(const TRgb& A, const TRgb& B, unsigned AWeight0, unsigned AWeight1) {
    // Integer division truncates: weights 2 and 1 between 255 and 0 give 170.
    unsigned sum = AWeight0 + AWeight1;
    return {(A.R * AWeight0 + B.R * AWeight1) / sum, (A.G * AWeight0 + B.G * AWeight1) / sum,
            (A.B * AWeight0 + B.B * AWeight1) / sum};
}

// Decodes the 8-byte colour half. AFourColorsOnly: BC2 and BC3 never use the three-colour mode.
void DecodeColors(const U8* ABlock, bool AFourColorsOnly, TBlockTexels& ATexels) {
    const unsigned c0 = ABlock[0] | ABlock[1] << 8, c1 = ABlock[2] | ABlock[3] << 8;
    const TRgb rgb0 = Expand565(c0), rgb1 = Expand565(c1);
    TAlphaColor palette[4] = {Opaque(rgb0), Opaque(rgb1), 0, 0};
    // BC1 uses four colours only when the first endpoint is numerically greater. Otherwise index 2
    // is the midpoint and index 3 is transparent.
    if (c0 > c1 || AFourColorsOnly) {
        palette[2] = Opaque(Mix(rgb0, rgb1, 2, 1));
        palette[3] = Opaque(Mix(rgb0, rgb1, 1, 2));
    } else {
        palette[2] = Opaque(Mix(rgb0, rgb1, 1, 1));
        palette[3] = 0; // transparent black
    }
    // Row y reads byte 4 + y, and texel x reads its bits 2x and 2x + 1.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ATexels[static_cast<std::size_t>(y * 4 + x)] = palette[(ABlock[4 + y] >> (2 * x)) & 3u];
}

void SetAlpha(TAlphaColor& AColor, unsigned AAlpha) { AColor = (AColor & 0x00FFFFFFu) | AAlpha << 24; }

std::uint64_t Load48(const U8* P) {
    std::uint64_t v = 0;
    // Byte 0 becomes the least significant, so the six bytes are read little-endian.
    for (int i = 5; i >= 0; --i) v = v << 8 | P[i];
    return v;
}
void Store48(U8* P, std::uint64_t V) {
    for (int i = 0; i < 6; ++i, V >>= 8) P[i] = static_cast<U8>(V);
}

void DecodeInterpolatedAlpha(const U8* ABlock, TBlockTexels& ATexels) {
    const unsigned a0 = ABlock[0], a1 = ABlock[1];
    unsigned palette[8] = {a0, a1};
    // a0 > a1 gives six interpolated values in sevenths; otherwise four in fifths, plus 0 and 255.
    // Example: a0 = 255, a1 = 0 makes index 2 equal (6 * 255) / 7 = 218.
    if (a0 > a1) {
        for (unsigned k = 1; k <= 6; ++k) palette[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        for (unsigned k = 1; k <= 4; ++k) palette[k + 1] = ((5 - k) * a0 + k * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    const std::uint64_t indices = Load48(ABlock + 2);
    for (unsigned i = 0; i < 16; ++i) SetAlpha(ATexels[i], palette[(indices >> (3 * i)) & 7u]);
}

// Reverses the ACount fields of ABits bits each in the low bits of AValue.
std::uint64_t ReverseFields(std::uint64_t AValue, int ABits, int ACount) {
    const std::uint64_t mask = (std::uint64_t{1} << ABits) - 1;
    std::uint64_t result = 0;
    // Example: 0xE4, holding the 2-bit fields 0, 1, 2, 3 from the low end, becomes 0x1B.
    for (int i = 0; i < ACount; ++i) result |= ((AValue >> (ABits * i)) & mask) << (ABits * (ACount - 1 - i));
    return result;
}

} // namespace

TBlockTexels DecodeBlock(TPixelFormat AFormat, const U8* ABlock) {
    TBlockTexels texels{};
    DecodeColors(ABlock + ColorOffset(AFormat), AFormat != TPixelFormat::BC1, texels);
    if (AFormat == TPixelFormat::BC2) {
        // Four alpha bits per texel, two texels per byte, low nibble first; multiplying by 17
        // spreads 0..15 over 0..255.
        for (unsigned i = 0; i < 16; ++i) SetAlpha(texels[i], ((ABlock[i / 2] >> (4 * (i % 2))) & 15u) * 17u);
    } else if (AFormat == TPixelFormat::BC3) {
        DecodeInterpolatedAlpha(ABlock, texels);
    }
    return texels;
}

void FlipBlockVertical(TPixelFormat AFormat, U8* ABlock) {
    U8* colors = ABlock + ColorOffset(AFormat);
    // Swapping index byte 4 with 7 and 5 with 6 reverses the rows; the endpoints stay, so the
    // colours are unchanged.
    std::swap(colors[4], colors[7]);
    std::swap(colors[5], colors[6]);
    if (AFormat == TPixelFormat::BC2) {
        // Two bytes per row.
        std::swap(ABlock[0], ABlock[6]), std::swap(ABlock[1], ABlock[7]);
        std::swap(ABlock[2], ABlock[4]), std::swap(ABlock[3], ABlock[5]);
    } else if (AFormat == TPixelFormat::BC3) {
        // 12 index bits per row: reversing the rows is reversing four 12-bit fields.
        Store48(ABlock + 2, ReverseFields(Load48(ABlock + 2), 12, 4));
    }
}

void FlipBlockHorizontal(TPixelFormat AFormat, U8* ABlock) {
    U8* colors = ABlock + ColorOffset(AFormat);
    // Reversing the four 2-bit indices inside a row byte swaps the columns.
    for (int row = 0; row < 4; ++row) colors[4 + row] = static_cast<U8>(ReverseFields(colors[4 + row], 2, 4));
    if (AFormat == TPixelFormat::BC2) {
        for (int row = 0; row < 4; ++row) {
            auto bits = ReverseFields(static_cast<unsigned>(ABlock[2 * row] | ABlock[2 * row + 1] << 8), 4, 4);
            ABlock[2 * row] = static_cast<U8>(bits), ABlock[2 * row + 1] = static_cast<U8>(bits >> 8);
        }
    } else if (AFormat == TPixelFormat::BC3) {
        std::uint64_t indices = Load48(ABlock + 2), flipped = 0;
        // Each 12-bit row is reversed as four 3-bit indices and stays in its place.
        for (int row = 0; row < 4; ++row) flipped |= ReverseFields((indices >> (12 * row)) & 0xFFFu, 3, 4) << (12 * row);
        Store48(ABlock + 2, flipped);
    }
}

} // namespace velodra
