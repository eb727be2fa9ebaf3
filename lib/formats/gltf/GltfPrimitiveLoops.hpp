#pragma once
// The inner loops of writing a primitive: over its triangle corners and its vertex positions.
#include "platform/math/Points.hpp"

#include <cstddef>
#include <cstdint>

namespace velodra {

// ACorners corners of a triangle list (unsigned integers of AIndexSize bytes: 1, 2 or 4, AStride
// bytes apart from AIndices on) into AOut with each triangle's last two corners swapped, which
// turns glTF's winding into the engine's. Returns the highest corner. ACorners is a multiple of 3.
std::uint32_t TurnTriangles(const std::uint8_t* AIndices, std::size_t AStride, std::size_t AIndexSize, std::size_t ACorners,
                            std::uint32_t* AOut);

// ALow and AHigh grown to hold ACount positions (three floats) AStride bytes apart, or set to
// theirs when AFresh; AWide when sixteen bytes can be read at each. A position that is not a number
// leaves them as they are (after the first).
void GrowBounds(const std::uint8_t* APositions, std::size_t AStride, std::size_t ACount, bool AFresh, bool AWide,
                TPoint3D& ALow, TPoint3D& AHigh);

} // namespace velodra
