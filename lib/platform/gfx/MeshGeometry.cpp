#include "platform/gfx/MeshGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace velodra {

namespace {

// |det| below this is a degenerate texture mapping (coordinates collinear or repeated).
constexpr float NegligibleDeterminant = 1e-12f;

std::int64_t TriangleCount(const TIndexBuffer& AIndices) { return AIndices.Length() / 3; }

} // namespace

TPoint3D GetNormalVectorFromPoints(const TPoint3D& P0, const TPoint3D& P1, const TPoint3D& P2) {
    return (P1 - P0).CrossProduct(P2 - P0).Normalize();
}

std::vector<TPoint3D> ComputeFaceNormals(TVertexBuffer& AVertices, const TIndexBuffer& AIndices, bool APropagate) {
    const std::int64_t triangles = TriangleCount(AIndices);
    std::vector<TPoint3D> normals(static_cast<std::size_t>(triangles));
    for (std::int64_t k = 0; k < triangles; ++k) {
        const std::uint32_t i0 = AIndices.Index(3 * k), i1 = AIndices.Index(3 * k + 1), i2 = AIndices.Index(3 * k + 2);
        const TPoint3D p0 = AVertices.Vertex(i0), p1 = AVertices.Vertex(i1), p2 = AVertices.Vertex(i2);
        const TPoint3D n = (p1 - p0).CrossProduct(p1 - p2).Normalize();
        normals[static_cast<std::size_t>(k)] = n;
        if (APropagate) {
            AVertices.SetNormal(i0, n);
            AVertices.SetNormal(i2, n);
            AVertices.SetNormal(i1, n);
        }
    }
    return normals;
}

void ComputeSmoothNormals(TVertexBuffer& AVertices, const TIndexBuffer& AIndices,
                          const std::vector<TPoint3D>& AFaceNormals, TCalculateNormalMethod AMethod,
                          float AWeldEpsilon) {
    const std::int64_t vertexCount = AVertices.Length();
    const std::int64_t triangles = std::min<std::int64_t>(TriangleCount(AIndices),
                                                          static_cast<std::int64_t>(AFaceNormals.size()));
    std::vector<TPoint3D> sums(static_cast<std::size_t>(vertexCount));
    auto corner = [&](std::int64_t k, int c) -> std::uint32_t {
        const std::uint32_t v = AIndices.Index(3 * k + c);
        if (v >= static_cast<std::uint64_t>(vertexCount)) {
            AVertices.Vertex(v); // raises the out-of-range error with its message
        }
        return v;
    };

    switch (AMethod) {
    case TCalculateNormalMethod::cnmFastest:
        for (std::int64_t k = 0; k < triangles; ++k)
            for (int c = 0; c < 3; ++c) sums[corner(k, c)] += AFaceNormals[static_cast<std::size_t>(k)];
        break;
    case TCalculateNormalMethod::cnmSlowest: {
        const float scale = AWeldEpsilon > 0.0f ? 1.0f / AWeldEpsilon : 10000.0f;
        using Key = std::tuple<std::uint32_t, long, long, long>;
        std::map<Key, TPoint3D> groups;
        for (std::int64_t k = 0; k < triangles; ++k) {
            const TPoint3D& n = AFaceNormals[static_cast<std::size_t>(k)];
            for (int c = 0; c < 3; ++c) {
                const Key key{corner(k, c), std::lround(n.X * scale), std::lround(n.Y * scale), std::lround(n.Z * scale)};
                groups[key] += n;
            }
        }
        for (const auto& [key, sum] : groups) sums[std::get<0>(key)] += sum;
        break;
    }
    case TCalculateNormalMethod::cnmDefault: {
        // Positions are read once; the pairwise test is what the method asks for (every vertex against
        // every triangle corner).
        std::vector<TPoint3D> positions(static_cast<std::size_t>(vertexCount));
        for (std::int64_t v = 0; v < vertexCount; ++v) positions[static_cast<std::size_t>(v)] = AVertices.Vertex(v);
        std::vector<std::uint32_t> corners(static_cast<std::size_t>(triangles) * 3);
        for (std::int64_t k = 0; k < triangles; ++k)
            for (int c = 0; c < 3; ++c) corners[static_cast<std::size_t>(3 * k + c)] = corner(k, c);
        for (std::int64_t v = 0; v < vertexCount; ++v) {
            const TPoint3D& pv = positions[static_cast<std::size_t>(v)];
            TPoint3D n;
            for (std::int64_t k = 0; k < triangles; ++k) {
                for (int c = 0; c < 3; ++c) {
                    if (positions[corners[static_cast<std::size_t>(3 * k + c)]].Distance(pv) <= AWeldEpsilon) {
                        n += AFaceNormals[static_cast<std::size_t>(k)];
                    }
                }
            }
            sums[static_cast<std::size_t>(v)] = n;
        }
        break;
    }
    }
    for (std::int64_t v = 0; v < vertexCount; ++v) AVertices.SetNormal(v, sums[static_cast<std::size_t>(v)].Normalize());
}

void ComputeTangentBinormals(TVertexBuffer& AVertices, const TIndexBuffer& AIndices) {
    if (!AVertices.HasElement(TVertexFormat::Normal) || !AVertices.HasElement(TVertexFormat::BiNormal) ||
        !AVertices.HasElement(TVertexFormat::Tangent)) {
        return;
    }
    const std::int64_t triangles = TriangleCount(AIndices);
    for (std::int64_t k = 0; k < triangles; ++k) {
        const std::uint32_t i0 = AIndices.Index(3 * k), i1 = AIndices.Index(3 * k + 1), i2 = AIndices.Index(3 * k + 2);
        const TPoint3D p0 = AVertices.Vertex(i0);
        const TPoint3D e1 = AVertices.Vertex(i1) - p0;
        const TPoint3D e2 = AVertices.Vertex(i2) - p0;
        const TPointF uv0 = AVertices.TexCoord(0, i0);
        const TPointF d1 = AVertices.TexCoord(0, i1) - uv0;
        const TPointF d2 = AVertices.TexCoord(0, i2) - uv0;
        const float det = d1.X * d2.Y - d1.Y * d2.X;
        const float r = std::fabs(det) < NegligibleDeterminant ? 0.0f : 1.0f / det;
        const TPoint3D tangent = (e1 * d2.Y - e2 * d1.Y) * r;
        const TPoint3D binormal = (e2 * d1.X - e1 * d2.X) * r;
        for (std::uint32_t v : {i0, i1, i2}) {
            AVertices.SetTangent(v, tangent);
            AVertices.SetBiNormal(v, binormal);
        }
    }
}

void ComputeSphericalTexCoords(TVertexBuffer& AVertices, const TBoundingBox& ABox, std::int64_t AStart,
                               std::int64_t AStop) {
    if (AStop < AStart) return;
    const TPoint3D centre = ABox.CenterPoint();
    for (std::int64_t i = AStart; i <= AStop; ++i) {
        const TPoint3D d = (AVertices.Vertex(i) - centre).Normalize();
        const float u = std::asin(std::clamp(d.X, -1.0f, 1.0f)) / Pi + 0.5f;
        const float v = std::asin(std::clamp(d.Y, -1.0f, 1.0f)) / Pi + 0.5f;
        AVertices.SetTexCoord(0, i, {u, v});
    }
}

TBoundingBox ComputeVertexBounds(const TVertexBuffer& AVertices, const TMatrix3D& AMatrix) {
    const std::int64_t count = AVertices.Length();
    if (count == 0) return {};
    TPoint3D first = AVertices.Vertex(0) * AMatrix;
    TPoint3D lo = first, hi = first;
    for (std::int64_t i = 1; i < count; ++i) {
        const TPoint3D p = AVertices.Vertex(i) * AMatrix;
        lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
        hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
    }
    return {lo, hi};
}

} // namespace velodra
