/*
 * Computes axis-aligned boxes from points and from other boxes. FromPoints gives the tightest box
 * around a set, and Transform reuses it on the eight corners mapped through a matrix. Normalize,
 * Union and Contains read Left, Top, Near as minima and Right, Bottom, Far as maxima without
 * reordering them first.
 */
#include "platform/math/BoundingBox.hpp"

#include <algorithm>

namespace velodra {

TBoundingBox TBoundingBox::FromPoints(std::span<const TPoint3D> APoints) {
    if (APoints.empty()) return {};
    TPoint3D lo = APoints[0], hi = APoints[0];
    // The first point seeds both corners, so a single point yields a box of zero size, which
    // IsEmpty reports as empty.
    for (const TPoint3D& p : APoints.subspan(1)) {
        lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
        hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
    }
    return {lo, hi};
}

bool TBoundingBox::IsEmpty() const {
    // An axis thinner than 0.0001 also counts: Left 1 and Right 1.00005 give an empty box.
    auto emptyAxis = [](float lo, float hi) { return hi < lo || hi - lo <= 0.0001f; };
    return emptyAxis(Left, Right) || emptyAxis(Top, Bottom) || emptyAxis(Near, Far);
}

TBoundingBox TBoundingBox::Normalize() const {
    return {std::min(Left, Right), std::min(Top, Bottom), std::min(Near, Far),
            std::max(Left, Right), std::max(Top, Bottom), std::max(Near, Far)};
}

TBoundingBox TBoundingBox::Union(const TBoundingBox& B) const {
    return {std::min(Left, B.Left), std::min(Top, B.Top), std::min(Near, B.Near),
            std::max(Right, B.Right), std::max(Bottom, B.Bottom), std::max(Far, B.Far)};
}

TBoundingBox TBoundingBox::Transform(const TMatrix3D& AMatrix) const {
    const TPoint3D corners[8] = {
        TPoint3D(Left, Top, Near) * AMatrix,  TPoint3D(Right, Top, Near) * AMatrix,
        TPoint3D(Left, Bottom, Near) * AMatrix, TPoint3D(Right, Bottom, Near) * AMatrix,
        TPoint3D(Left, Top, Far) * AMatrix,   TPoint3D(Right, Top, Far) * AMatrix,
        TPoint3D(Left, Bottom, Far) * AMatrix, TPoint3D(Right, Bottom, Far) * AMatrix};
    return FromPoints(corners);
}

bool TBoundingBox::Contains(const TPoint3D& P) const {
    // Bounds are inclusive, so a point on a face is contained.
    return P.X >= Left && P.X <= Right && P.Y >= Top && P.Y <= Bottom && P.Z >= Near && P.Z <= Far;
}

} // namespace velodra
