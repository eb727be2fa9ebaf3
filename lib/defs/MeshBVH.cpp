/*
 * Builds a bounding-volume hierarchy over copies of a mesh's triangles and answers nearest-hit ray
 * queries against it. The constructor copies the corners of each triangle and computes centroids.
 * Build then recursively reorders a permutation array, FOrder, so that each leaf node owns a
 * contiguous run of it, while the triangles themselves never move. FNodes holds the tree with the
 * root at index 0, and children are referenced by index. RayCast walks the nodes with an explicit
 * stack, prunes boxes with HitBox against the nearest distance found so far, and tests the
 * triangles in each leaf with Möller–Trumbore.
 */
#include "defs/MeshBVH.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velodra {

namespace {

TPoint3D Min3(const TPoint3D& a, const TPoint3D& b) { return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)}; }
TPoint3D Max3(const TPoint3D& a, const TPoint3D& b) { return {std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)}; }
// Maps 0, 1 and 2 to X, Y and Z; any other value reads Z.
float Axis(const TPoint3D& p, int axis) { return axis == 0 ? p.X : (axis == 1 ? p.Y : p.Z); }

// Slab test; returns the entry distance or +infinity when the box is missed.
float HitBox(const TPoint3D& lo, const TPoint3D& hi, const TPoint3D& origin, const TPoint3D& invDir, float tMax) {
    // t0 starts at 0, so a box that contains the origin reports entry distance 0. t1 starts at
    // tMax, so boxes lying wholly beyond the caller's current best hit are rejected.
    float t0 = 0.0f, t1 = tMax;
    for (int a = 0; a < 3; ++a) {
        const float o = Axis(origin, a), inv = Axis(invDir, a);
        // With a zero direction component the inverse is infinite, so an origin strictly inside
        // the slab gives opposite infinities here and the slab sets no limit.
        float tn = (Axis(lo, a) - o) * inv;
        float tf = (Axis(hi, a) - o) * inv;
        if (std::isnan(tn) || std::isnan(tf)) {
            // Ray parallel to this slab and lying exactly on its boundary plane: inside if within.
            if (o < Axis(lo, a) || o > Axis(hi, a)) return std::numeric_limits<float>::infinity();
            continue;
        }
        if (tn > tf) std::swap(tn, tf);
        t0 = std::max(t0, tn);
        t1 = std::min(t1, tf);
        if (t0 > t1) return std::numeric_limits<float>::infinity();
    }
    return t0;
}

} // namespace

TMeshBVH::TMeshBVH(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices) {
    // Integer division drops a trailing partial triangle, so 7 indices give 2 triangles. The
    // triangle number k is what RayCast later reports as TRayHit::Triangle, through FOrder.
    const std::int64_t count = AIndices.Length() / 3;
    FTriangles.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
        FTriangles.push_back({AVertices.Vertex(AIndices.Index(3 * k)), AVertices.Vertex(AIndices.Index(3 * k + 1)),
                              AVertices.Vertex(AIndices.Index(3 * k + 2))});
    }
    FOrder.resize(FTriangles.size());
    std::vector<TPoint3D> centroids(FTriangles.size());
    for (std::uint32_t i = 0; i < FTriangles.size(); ++i) {
        FOrder[i] = i;
        centroids[i] = (FTriangles[i].P0 + FTriangles[i].P1 + FTriangles[i].P2) * (1.0f / 3.0f);
    }
    if (!FTriangles.empty()) {
        FNodes.reserve(2 * FTriangles.size() / LeafSize + 1);
        // Build runs only on a non-empty range, so its first-triangle read is valid. An empty mesh
        // keeps FNodes empty, which Bounds and RayCast check.
        Build(0, static_cast<std::uint32_t>(FTriangles.size()), centroids);
    }
}

std::uint32_t TMeshBVH::Build(std::uint32_t AFirst, std::uint32_t ACount, std::vector<TPoint3D>& ACentroids) {
    const auto nodeIndex = static_cast<std::uint32_t>(FNodes.size());
    FNodes.emplace_back();
    TPoint3D lo = FTriangles[FOrder[AFirst]].P0, hi = lo;
    TPoint3D clo = ACentroids[FOrder[AFirst]], chi = clo;
    for (std::uint32_t i = AFirst; i < AFirst + ACount; ++i) {
        const Triangle& t = FTriangles[FOrder[i]];
        lo = Min3(lo, Min3(t.P0, Min3(t.P1, t.P2)));
        hi = Max3(hi, Max3(t.P0, Max3(t.P1, t.P2)));
        clo = Min3(clo, ACentroids[FOrder[i]]);
        chi = Max3(chi, ACentroids[FOrder[i]]);
    }
    FNodes[nodeIndex].Min = lo;
    FNodes[nodeIndex].Max = hi;
    const TPoint3D extent = chi - clo;
    // Picks the widest centroid axis, with ties going to X and then Y: an extent of (2, 2, 1)
    // splits on X.
    const int axis = extent.X >= extent.Y && extent.X >= extent.Z ? 0 : (extent.Y >= extent.Z ? 1 : 2);
    // A zero extent means every centroid coincides on that axis, so a median split could not
    // separate them and the node becomes a leaf even above LeafSize. Because of this, leaves
    // always hold at least one triangle, which lets Count == 0 mark inner nodes.
    if (ACount <= LeafSize || Axis(extent, axis) <= 0.0f) {
        FNodes[nodeIndex].First = AFirst;
        FNodes[nodeIndex].Count = ACount;
        return nodeIndex;
    }
    // Splitting only happens when ACount is above 4, so both halves are non-empty: 10 triangles
    // give 5 and 5, and each of those then splits into 2 and 3. nth_element only puts the median
    // in place, with no greater centroid before it; it does not sort.
    const std::uint32_t half = ACount / 2;
    std::nth_element(FOrder.begin() + AFirst, FOrder.begin() + AFirst + half, FOrder.begin() + AFirst + ACount,
                     [&](std::uint32_t a, std::uint32_t b) { return Axis(ACentroids[a], axis) < Axis(ACentroids[b], axis); });
    const std::uint32_t left = Build(AFirst, half, ACentroids);
    const std::uint32_t right = Build(AFirst + half, ACount - half, ACentroids);
    FNodes[nodeIndex].Left = left; // FNodes may have grown: index, never hold a reference across Build
    FNodes[nodeIndex].Right = right;
    return nodeIndex;
}

TBoundingBox TMeshBVH::Bounds() const {
    if (FNodes.empty()) return {};
    return {FNodes[0].Min, FNodes[0].Max};
}

std::optional<TRayHit> TMeshBVH::RayCast(const TPoint3D& AOrigin, const TPoint3D& ADirection, float AMaxDistance) const {
    // A zero direction would make every inverse component infinite and the triangle test
    // meaningless, so it returns no hit.
    if (FNodes.empty() || ADirection.IsZero()) return std::nullopt;
    const TPoint3D invDir(1.0f / ADirection.X, 1.0f / ADirection.Y, 1.0f / ADirection.Z);
    std::optional<TRayHit> best;
    float bestT = AMaxDistance;
    std::vector<std::uint32_t> stack;
    stack.reserve(64);
    stack.push_back(0);
    while (!stack.empty()) {
        const Node& node = FNodes[stack.back()];
        stack.pop_back();
        // The negated comparison also rejects an infinite or NaN entry distance.
        if (!(HitBox(node.Min, node.Max, AOrigin, invDir, bestT) <= bestT)) continue;
        if (node.Count == 0) {
            // Right is pushed last, so it is popped and visited first.
            stack.push_back(node.Left);
            stack.push_back(node.Right);
            continue;
        }
        for (std::uint32_t i = node.First; i < node.First + node.Count; ++i) {
            const Triangle& t = FTriangles[FOrder[i]];
            const TPoint3D e1 = t.P1 - t.P0, e2 = t.P2 - t.P0;
            const TPoint3D p = ADirection.CrossProduct(e2);
            const float det = e1.DotProduct(p);
            if (std::fabs(det) < 1e-12f) continue; // parallel or degenerate
            const float inv = 1.0f / det;
            const TPoint3D s = AOrigin - t.P0;
            // Example: for the triangle (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25, 0.25, 1)
            // along (0, 0, -1), det is 1, u and v are both 0.25 and dist is 1, giving a hit at
            // (0.25, 0.25, 0).
            const float u = s.DotProduct(p) * inv;
            if (u < 0.0f || u > 1.0f) continue;
            const TPoint3D q = s.CrossProduct(e1);
            const float v = ADirection.DotProduct(q) * inv;
            if (v < 0.0f || u + v > 1.0f) continue;
            const float dist = e2.DotProduct(q) * inv;
            // Hits behind the origin are dropped, and a hit at exactly bestT still replaces the
            // stored one. Shrinking bestT also narrows the box tests for the rest of the walk.
            if (dist < 0.0f || dist > bestT) continue;
            bestT = dist;
            TPoint3D n = e1.CrossProduct(e2).Normalize();
            // Flipping makes the reported normal face the ray's origin. In the example above, e1 ×
            // e2 is (0, 0, 1) and its dot with the direction is -1, so it stays as it is.
            if (n.DotProduct(ADirection) > 0.0f) n = -n;
            best = TRayHit{dist, AOrigin + ADirection * dist, n, FOrder[i]};
        }
    }
    return best;
}

} // namespace velodra
