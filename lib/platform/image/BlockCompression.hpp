#pragma once
// The 4 x 4 block formats BC1 (DXT1), BC2 (DXT3) and BC3 (DXT5): decoding a block to colours and
// mirroring a block in place, so compressed images can be flipped without re-encoding.
#include "platform/image/PixelFormat.hpp"
#include "platform/math/Colors.hpp"

#include <array>
#include <cstdint>

namespace velodra {

// The 16 texels of one block, row by row.
using TBlockTexels = std::array<TAlphaColor, 16>;

// AFormat must be compressed; ABlock holds BlockBytes(AFormat) bytes.
TBlockTexels DecodeBlock(TPixelFormat AFormat, const std::uint8_t* ABlock);

// Mirror the block's texel rows (top <-> bottom) or columns (left <-> right).
void FlipBlockVertical(TPixelFormat AFormat, std::uint8_t* ABlock);
void FlipBlockHorizontal(TPixelFormat AFormat, std::uint8_t* ABlock);

} // namespace velodra
