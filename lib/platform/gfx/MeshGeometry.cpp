/*
 * Computes per-vertex normals, tangents, binormals, spherical texture coordinates and bounding
 * boxes from a vertex buffer and its triangle index list. The routines that write through indices
 * first check every index of the whole triangles, so a bad index raises before anything changes.
 * Face normals from ComputeFaceNormals feed ComputeSmoothNormals, which sums them per vertex by
 * one of three methods before normalising. Bounds are read straight from the vertex records, with
 * an SSE2 path when a record leaves room for a 16-byte load.
 */
#include "platform/gfx/MeshGeometry.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace velodra {

namespace {

// A texture mapping whose determinant is below this is degenerate (coordinates repeated).
constexpr double NegligibleDeterminant = 1e-12;
// ... and so is one whose two texture edges are parallel to within this sine of their angle.
constexpr double NegligibleEdgeSine = 1e-6;

// Only whole triangles count: 8 indices make 2 triangles, and the last two indices are ignored
// here and by every caller.
std::int64_t TriangleCount(const TIndexBuffer& AIndices) { return AIndices.Length() / 3; }

// Checks every index of the whole triangles before anything is written, so that a bad index leaves
// the vertex buffer as it was.
void CheckTriangleIndices(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices) {
    const std::int64_t count = TriangleCount(AIndices) * 3;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t v = AIndices.Index(i);
        if (static_cast<std::int64_t>(v) >= AVertices.Length()) {
            throw EArgumentOutOfRangeException(
                Format("index %d at position %d points past the vertex buffer of %d vertices", v, i,
                       AVertices.Length()));
        }
    }
}

// The determinant is the product of the edge lengths times the sine of their angle, so this tests
// the angle at any texture scale. For example, edges (1, 0) and (1, 1e-7) give 1e-7, below the
// limit of 1e-6, which counts as degenerate.
bool IsDegenerateMapping(double ADet, const TPointF& AEdge1, const TPointF& AEdge2) {
    const double edges = std::hypot(static_cast<double>(AEdge1.X), static_cast<double>(AEdge1.Y)) *
                         std::hypot(static_cast<double>(AEdge2.X), static_cast<double>(AEdge2.Y));
    const double size = std::fabs(ADet);
    return !(size >= NegligibleDeterminant) || size < NegligibleEdgeSine * edges; // NaN is degenerate too
}

// Per vertex, the sum of the face normals of every triangle corner within AWeldEpsilon of the vertex
// position. Corners are sorted by x so that each vertex only looks at the slab [x - eps, x + eps];
// matches are summed in triangle order, exactly as the plain all-pairs loop would.
std::vector<TPoint3D> WeldedNormalSums(const std::vector<TPoint3D>& APositions, const TIndexBuffer& AIndices,
                                       const std::vector<TPoint3D>& AFaceNormals, std::int64_t ATriangles,
                                       float AWeldEpsilon) {
    std::vector<TPoint3D> sums(APositions.size());
    if (!(AWeldEpsilon >= 0.0f)) return sums; // no distance is at most a negative or NaN epsilon

    struct Corner {
        float X;
        std::uint32_t Slot; // 3 * triangle + corner
        std::uint32_t Vertex;
    };
    std::vector<Corner> corners;
    corners.reserve(static_cast<std::size_t>(ATriangles) * 3);
    for (std::int64_t slot = 0; slot < ATriangles * 3; ++slot) {
        const std::uint32_t v = AIndices.Index(slot);
        const float x = APositions[v].X;
        // A corner whose position has NaN x is left out, since it could never fall inside a slab.
        if (!std::isnan(x)) corners.push_back({x, static_cast<std::uint32_t>(slot), v});
    }
    // Ties in x are ordered by slot, so the order within a slab does not depend on the sort.
    std::sort(corners.begin(), corners.end(),
              [](const Corner& a, const Corner& b) { return a.X < b.X || (a.X == b.X && a.Slot < b.Slot); });

    std::vector<std::uint32_t> matches;
    for (std::size_t v = 0; v < APositions.size(); ++v) {
        const TPoint3D& pv = APositions[v];
        if (std::isnan(pv.X)) continue;
        const float low = pv.X - AWeldEpsilon, high = pv.X + AWeldEpsilon;
        matches.clear();
        // With epsilon 0.01 and a vertex at x = 1, the scan starts at the first corner with x >=
        // 0.99 and stops past 1.01. Each candidate is then kept only if its full 3D distance is
        // within 0.01.
        auto it = std::lower_bound(corners.begin(), corners.end(), low,
                                   [](const Corner& c, float x) { return c.X < x; });
        for (; it != corners.end() && it->X <= high; ++it) {
            if (APositions[it->Vertex].Distance(pv) <= AWeldEpsilon) matches.push_back(it->Slot);
        }
        // Sorting restores triangle order for the floating-point sum. The vertex's own corners
        // always match, at distance zero.
        std::sort(matches.begin(), matches.end());
        TPoint3D n;
        // slot / 3 is the triangle: slot 7 is corner 1 of triangle 2.
        for (std::uint32_t slot : matches) n += AFaceNormals[slot / 3];
        sums[v] = n;
    }
    return sums;
}

} // namespace

TPoint3D GetNormalVectorFromPoints(const TPoint3D& P0, const TPoint3D& P1, const TPoint3D& P2) {
    return (P1 - P0).CrossProduct(P2 - P0).Normalize();
}

std::vector<TPoint3D> ComputeFaceNormals(TVertexBuffer& AVertices, const TIndexBuffer& AIndices, bool APropagate) {
    CheckTriangleIndices(AVertices, AIndices);
    const std::int64_t triangles = TriangleCount(AIndices);
    std::vector<TPoint3D> normals(static_cast<std::size_t>(triangles));
    for (std::int64_t k = 0; k < triangles; ++k) {
        const std::uint32_t i0 = AIndices.Index(3 * k), i1 = AIndices.Index(3 * k + 1), i2 = AIndices.Index(3 * k + 2);
        const TPoint3D p0 = AVertices.Vertex(i0), p1 = AVertices.Vertex(i1), p2 = AVertices.Vertex(i2);
        // (p1 - p0) × (p1 - p2) equals -(p1 - p0) × (p2 - p0), so this normal points opposite to
        // GetNormalVectorFromPoints for the same three corners.
        const TPoint3D n = (p1 - p0).CrossProduct(p1 - p2).Normalize();
        normals[static_cast<std::size_t>(k)] = n;
        // With propagation, a vertex shared by several triangles keeps the normal of the last
        // triangle that writes it.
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
    CheckTriangleIndices(AVertices, AIndices);
    const std::int64_t vertexCount = AVertices.Length();
    // Capping at the face-normal count keeps a shorter AFaceNormals from being read past its end.
    const std::int64_t triangles = std::min<std::int64_t>(TriangleCount(AIndices),
                                                          static_cast<std::int64_t>(AFaceNormals.size()));
    std::vector<TPoint3D> sums(static_cast<std::size_t>(vertexCount));
    auto corner = [&](std::int64_t k, int c) { return AIndices.Index(3 * k + c); };

    switch (AMethod) {
    case TCalculateNormalMethod::cnmFastest:
        for (std::int64_t k = 0; k < triangles; ++k)
            for (int c = 0; c < 3; ++c) sums[corner(k, c)] += AFaceNormals[static_cast<std::size_t>(k)];
        break;
    case TCalculateNormalMethod::cnmSlowest: {
        // Normals are quantised by the inverse of the tolerance, or by 10000 when it is not
        // positive. With tolerance 0.001, a normal (0, 0.6, 0.8) keys as (vertex, 0, 600, 800),
        // and one vertex's corners whose normals round alike add into one group.
        const float scale = AWeldEpsilon > 0.0f ? 1.0f / AWeldEpsilon : 10000.0f;
        using Key = std::tuple<std::uint32_t, long, long, long>;
        std::map<Key, TPoint3D> groups;
        for (std::int64_t k = 0; k < triangles; ++k) {
            const TPoint3D& n = AFaceNormals[static_cast<std::size_t>(k)];
            for (int c = 0; c < 3; ++c) {
                const Key key{corner(k, c), std::lround(n.X * scale), std::lround(n.Y * scale),
                              std::lround(n.Z * scale)};
                groups[key] += n;
            }
        }
        for (const auto& [key, sum] : groups) sums[std::get<0>(key)] += sum;
        break;
    }
    case TCalculateNormalMethod::cnmDefault: {
        std::vector<TPoint3D> positions(static_cast<std::size_t>(vertexCount));
        for (std::int64_t v = 0; v < vertexCount; ++v) positions[static_cast<std::size_t>(v)] = AVertices.Vertex(v);
        // This method welds by position instead: corners of other vertices within AWeldEpsilon
        // contribute too, and a negative or NaN epsilon leaves all sums zero.
        sums = WeldedNormalSums(positions, AIndices, AFaceNormals, triangles, AWeldEpsilon);
        break;
    }
    }
    // Every vertex is overwritten, including any that no triangle uses, whose sum stays zero.
    for (std::int64_t v = 0; v < vertexCount; ++v) {
        AVertices.SetNormal(v, sums[static_cast<std::size_t>(v)].Normalize());
    }
}

void ComputeTangentBinormals(TVertexBuffer& AVertices, const TIndexBuffer& AIndices) {
    // Without normal, binormal and tangent elements there is nowhere to write, so the buffer is
    // left as it is.
    if (!AVertices.HasElement(TVertexFormat::Normal) || !AVertices.HasElement(TVertexFormat::BiNormal) ||
        !AVertices.HasElement(TVertexFormat::Tangent)) {
        return;
    }
    CheckTriangleIndices(AVertices, AIndices);
    const std::int64_t triangles = TriangleCount(AIndices);
    for (std::int64_t k = 0; k < triangles; ++k) {
        const std::uint32_t i0 = AIndices.Index(3 * k), i1 = AIndices.Index(3 * k + 1), i2 = AIndices.Index(3 * k + 2);
        const TPoint3D p0 = AVertices.Vertex(i0);
        const TPoint3D e1 = AVertices.Vertex(i1) - p0;
        const TPoint3D e2 = AVertices.Vertex(i2) - p0;
        const TPointF uv0 = AVertices.TexCoord(0, i0);
        const TPointF d1 = AVertices.TexCoord(0, i1) - uv0;
        const TPointF d2 = AVertices.TexCoord(0, i2) - uv0;
        // With d1 = (1, 0) and d2 = (0, 1) the determinant is 1, the tangent comes out as e1 and
        // the binormal as e2.
        const double det = double(d1.X) * d2.Y - double(d1.Y) * d2.X;
        // A degenerate mapping sets r to 0, giving a zero tangent and binormal where 1 / det would
        // blow up.
        const float r = IsDegenerateMapping(det, d1, d2) ? 0.0f : static_cast<float>(1.0 / det);
        const TPoint3D tangent = (e1 * d2.Y - e2 * d1.Y) * r;
        const TPoint3D binormal = (e2 * d1.X - e1 * d2.X) * r;
        // Vertices are not averaged: a vertex shared by several triangles keeps the last
        // triangle's values.
        for (std::uint32_t v : {i0, i1, i2}) {
            AVertices.SetTangent(v, tangent);
            AVertices.SetBiNormal(v, binormal);
        }
    }
}

void ComputeSphericalTexCoords(TVertexBuffer& AVertices, const TBoundingBox& ABox, std::int64_t AStart,
                               std::int64_t AStop) {
    // AStop is inclusive. An empty range does nothing, even when both ends lie outside the buffer.
    if (AStop < AStart) return;
    if (AStart < 0 || AStop >= AVertices.Length()) {
        throw EArgumentOutOfRangeException(Format("vertices %d..%d outside the vertex buffer of %d vertices", AStart,
                                                  AStop, AVertices.Length()));
    }
    const TPoint3D centre = ABox.CenterPoint();
    for (std::int64_t i = AStart; i <= AStop; ++i) {
        const TPoint3D d = (AVertices.Vertex(i) - centre).Normalize();
        // asin maps each direction component to 0..1: x = 0 gives u = 0.5 and x = 1 gives u = 1.
        // The clamp stops rounding just past 1 from making asin NaN.
        const float u = std::asin(std::clamp(d.X, -1.0f, 1.0f)) / Pi + 0.5f;
        const float v = std::asin(std::clamp(d.Y, -1.0f, 1.0f)) / Pi + 0.5f;
        AVertices.SetTexCoord(0, i, {u, v});
    }
}

TBoundingBox ComputeVertexBounds(const TVertexBuffer& AVertices, const TMatrix3D& AMatrix) {
    const std::int64_t count = AVertices.Length();
    if (count == 0) return {};
    // A buffer without positions treats every vertex as the origin, so the box is that single
    // point moved by AMatrix.
    if (!AVertices.HasElement(TVertexFormat::Vertex)) return {TPoint3D() * AMatrix, TPoint3D() * AMatrix};
    // Read from the records directly, and moved only where there is a transform: this runs over
    // every vertex a loader makes.
    const std::size_t offset = AVertices.ElementOffset(TVertexFormat::Vertex);
    const std::uint8_t* first = AVertices.Buffer() + offset;
    const std::size_t stride = AVertices.VertexSize();
    TPoint3D lo, hi;
    if (AMatrix.IsIdentity()) {
        // The wide path loads 16 bytes per position, so it is used only when offset + 16 fits in
        // one record. A position at offset 0 of a 32-byte record qualifies.
        GrowPositionBounds(first, stride, static_cast<std::size_t>(count), true, offset + 16 <= stride, lo, hi);
        return {lo, hi};
    }
    auto point = [&](std::size_t AVertex) {
        float xyz[3];
        std::memcpy(xyz, first + AVertex * stride, sizeof(xyz));
        return TPoint3D{xyz[0], xyz[1], xyz[2]} * AMatrix;
    };
    lo = hi = point(0);
    for (std::size_t i = 1; i < static_cast<std::size_t>(count); ++i) {
        const TPoint3D p = point(i);
        lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
        hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
    }
    return {lo, hi};
}

void GrowPositionBounds(const std::uint8_t* APositions, std::size_t AStride, std::size_t ACount, bool AFresh, bool AWide,
                        TPoint3D& ALow, TPoint3D& AHigh) {
    if (ACount == 0) return;
    // AFresh starts the bounds from the first position; otherwise the positions extend the
    // caller's bounds.
    if (AFresh) {
        float xyz[3];
        std::memcpy(xyz, APositions, sizeof(xyz));
        ALow = AHigh = {xyz[0], xyz[1], xyz[2]};
    }
#if defined(__SSE2__)
    // Four floats at a time (the fourth is ignored): min and max of (position, bound) keep the
    // bound where the position is not a number, as std::min does.
    if (AWide) {
        __m128 low = _mm_setr_ps(ALow.X, ALow.Y, ALow.Z, 0.0f);
        __m128 high = _mm_setr_ps(AHigh.X, AHigh.Y, AHigh.Z, 0.0f);
        for (std::size_t v = 0; v < ACount; ++v) {
            const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(APositions + v * AStride));
            low = _mm_min_ps(p, low);
            high = _mm_max_ps(p, high);
        }
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, low);
        _mm_store_ps(h, high);
        ALow = {l[0], l[1], l[2]};
        AHigh = {h[0], h[1], h[2]};
        return;
    }
#endif
    for (std::size_t v = 0; v < ACount; ++v) {
        float xyz[3];
        std::memcpy(xyz, APositions + v * AStride, sizeof(xyz));
        // std::min and std::max return their first argument when a comparison with NaN is false,
        // so a NaN coordinate leaves the bound unchanged.
        ALow = {std::min(ALow.X, xyz[0]), std::min(ALow.Y, xyz[1]), std::min(ALow.Z, xyz[2])};
        AHigh = {std::max(AHigh.X, xyz[0]), std::max(AHigh.Y, xyz[1]), std::max(AHigh.Z, xyz[2])};
    }
}

} // namespace velodra
