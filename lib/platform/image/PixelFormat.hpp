#pragma once
// Pixel formats of bitmaps. The first 24 values keep the order of the texture layer's extended format
// list, so an ordinal below 24 means the same format on both sides. Block-compressed payloads (as DDS
// files store them) sit apart from that list: their pixels are 4 x 4 blocks, kept as they were read.
#include <cstdint>
#include <string>

namespace velodra {

enum class TPixelFormat : std::uint8_t {
    None,
    RGB,      // bytes R, G, B
    RGBA,     // bytes R, G, B, A
    BGR,      // bytes B, G, R
    BGRA,     // bytes B, G, R, A (the default: a TAlphaColor stored little-endian)
    RGBA16,   // four unsigned 16-bit channels R, G, B, A
    BGR_565,  // packed 16-bit layouts: storage only, no per-pixel access
    BGRA4,
    BGR4,
    BGR5_A1,
    BGR5,
    BGR10_A2,
    RGB10_A2,
    L,        // 8-bit luminance
    LA,       // bytes luminance, alpha
    LA4,      // packed 4-bit luminance and alpha: storage only
    L16,      // 16-bit luminance
    Alpha,    // 8-bit alpha
    R16F,     // half floats
    RG16F,
    RGBA16F,
    R32F,     // 32-bit floats
    RG32F,
    RGBA32F,

    BC1 = 64, // DXT1: 8-byte blocks, colour with optional 1-bit alpha
    BC2,      // DXT3: 16-byte blocks, explicit 4-bit alpha
    BC3,      // DXT5: 16-byte blocks, interpolated alpha
};

std::string PixelFormatToString(TPixelFormat AFormat);

// Bytes of one pixel; 0 for None and for block-compressed formats.
int BytesPerPixel(TPixelFormat AFormat);
bool IsCompressed(TPixelFormat AFormat);
// Bytes of one 4 x 4 block of a compressed format; 0 otherwise.
int BlockBytes(TPixelFormat AFormat);
// Whether single pixels can be read and written as colours (compressed formats can only be read).
bool HasPixelAccess(TPixelFormat AFormat);

// Storage layout: rows are tightly packed, top row first. A compressed row is one row of blocks.
std::uint64_t StoragePitch(TPixelFormat AFormat, int AWidth);
int StorageRows(TPixelFormat AFormat, int AHeight);
std::uint64_t StorageSize(TPixelFormat AFormat, int AWidth, int AHeight);

} // namespace velodra
