#pragma once
// A triangle list's corners turned from glTF's winding into the engine's.
#include <cstddef>
#include <cstdint>

namespace velodra {

// ACorners corners of a triangle list (unsigned integers of AIndexSize bytes: 1, 2 or 4, AStride
// bytes apart from AIndices on) into AOut with each triangle's last two corners swapped, which
// turns glTF's winding into the engine's. Returns the highest corner. ACorners is a multiple of 3.
std::uint32_t TurnTriangles(const std::uint8_t* AIndices, std::size_t AStride, std::size_t AIndexSize, std::size_t ACorners,
                            std::uint32_t* AOut);

} // namespace velodra
