// Turning a triangle list: every index size and spacing gives the same turned triangles and highest
// corner as a plain copy would, including corners above 2^31 (which a signed compare would order
// wrongly).
#include "formats/gltf/GltfTriangleTurn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace velodra {
namespace {

// ACorners corners of AIndexSize bytes AStride apart, and what turning them gives.
struct TCorners {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::uint32_t> Turned;
    std::uint32_t Highest = 0;
};

TCorners MakeCorners(std::size_t ACorners, std::size_t AIndexSize, std::size_t AStride, std::mt19937& ARandom) {
    TCorners corners;
    corners.Bytes.assign(ACorners * AStride + 1, 0xAB);
    std::vector<std::uint32_t> values(ACorners);
    const std::uint64_t limit = AIndexSize == 4 ? 0xFFFFFFFFull : (1ull << (8 * AIndexSize)) - 1;
    for (std::size_t i = 0; i < ACorners; ++i) {
        // Mostly small numbers, now and then one with the top bit set.
        values[i] = static_cast<std::uint32_t>(ARandom() % 4 == 0 ? limit - ARandom() % 8 : ARandom() % std::min<std::uint64_t>(limit, 1000));
        std::memcpy(&corners.Bytes[i * AStride], &values[i], AIndexSize);
        corners.Highest = std::max(corners.Highest, values[i]);
    }
    for (std::size_t i = 0; i < ACorners; i += 3) corners.Turned.insert(corners.Turned.end(), {values[i], values[i + 2], values[i + 1]});
    return corners;
}

TEST(GltfTriangleTurn, TurnedTrianglesAndTheirHighestCornerForEveryLayout) {
    std::mt19937 random(7);
    const struct {
        std::size_t IndexSize, Stride;
    } layouts[] = {{1, 1}, {2, 2}, {4, 4}, {1, 4}, {2, 6}, {4, 8}};
    for (const auto& layout : layouts) {
        for (const std::size_t triangles : {0u, 1u, 3u, 4u, 5u, 8u, 9u, 100u}) {
            const std::size_t count = 3 * triangles;
            const TCorners corners = MakeCorners(count, layout.IndexSize, layout.Stride, random);
            std::vector<std::uint32_t> out(count + 1, 0xDEADBEEF);
            const std::uint32_t highest = TurnTriangles(corners.Bytes.data(), layout.Stride, layout.IndexSize, count, out.data());
            EXPECT_EQ(highest, corners.Highest) << layout.IndexSize << "/" << layout.Stride << " x" << triangles;
            EXPECT_TRUE(std::equal(corners.Turned.begin(), corners.Turned.end(), out.begin()))
                << layout.IndexSize << "/" << layout.Stride << " x" << triangles;
            EXPECT_EQ(out.back(), 0xDEADBEEF) << "written past the end";
        }
    }
}

} // namespace
} // namespace velodra
