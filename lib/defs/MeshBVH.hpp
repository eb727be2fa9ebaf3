#pragma once
// Bounding-volume hierarchy over the triangles of a mesh, for ray casts. Built top-down: each node
// splits its triangles at the median centroid along the widest axis of their centroid bounds; leaves
// hold at most LeafSize triangles. Rays are tested two-sided (Moller-Trumbore).
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/math/BoundingBox.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace velodra {

struct TRayHit {
    float Distance = 0.0f;       // along the ray, in units of the direction's length
    TPoint3D Point;              // intersection
    TPoint3D Normal;             // unit normal of the hit triangle, facing the ray's origin
    std::uint32_t Triangle = 0;  // index of the triangle in the index buffer (first index / 3)
};

class TMeshBVH {
public:
    static constexpr std::uint32_t LeafSize = 4;

    // Copies the positions of every triangle; indices outside the vertex buffer raise
    // EArgumentOutOfRangeException.
    TMeshBVH(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices);

    std::uint32_t TriangleCount() const { return static_cast<std::uint32_t>(FTriangles.size()); }
    std::size_t NodeCount() const { return FNodes.size(); }
    TBoundingBox Bounds() const;

    // The nearest hit with distance in [0, AMaxDistance], if any. ADirection need not be unit length.
    std::optional<TRayHit> RayCast(const TPoint3D& AOrigin, const TPoint3D& ADirection,
                                   float AMaxDistance = 3.4e38f) const;

private:
    struct Triangle {
        TPoint3D P0, P1, P2;
    };
    struct Node {
        TPoint3D Min, Max;
        std::uint32_t First = 0; // leaf: first position in FOrder
        std::uint32_t Count = 0; // leaf: number of triangles; 0 for an inner node
        std::uint32_t Left = 0, Right = 0;
    };

    std::uint32_t Build(std::uint32_t AFirst, std::uint32_t ACount, std::vector<TPoint3D>& ACentroids);

    std::vector<Triangle> FTriangles;
    std::vector<std::uint32_t> FOrder;
    std::vector<Node> FNodes;
};

} // namespace velodra
