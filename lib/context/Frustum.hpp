#pragma once
// The view frustum a context culls against. The viewport builds it from its camera; the context
// only stores it and the axis-aligned box around its corners.
#include "context/ContextTypes.hpp"
#include "platform/math/Math3D.hpp"

#include <algorithm>
#include <array>

namespace velodra {

struct TVelodraFrustum {
    float FFOV = 0;
    float FRatio = 0;
    float FNearD = 0;
    float FFarD = 0;
    TPoint3D FPos, FDir, FUp, FRight;
    float FNearH = 0, FNearW = 0, FFarH = 0, FFarW = 0;
    // Near top-left, near top-right, near bottom-left, near bottom-right, then the same four far.
    std::array<TPoint3D, 8> FCorners{};
    // Top, bottom, left, right, near, far; normals point inwards.
    std::array<TPlaneF, 6> FPlanes{};

    TBoundingBox BoundingBox() const;
};

inline TBoundingBox TVelodraFrustum::BoundingBox() const {
    TPoint3D lo = FCorners[0], hi = FCorners[0];
    for (const TPoint3D& c : FCorners) {
        lo = {std::min(lo.X, c.X), std::min(lo.Y, c.Y), std::min(lo.Z, c.Z)};
        hi = {std::max(hi.X, c.X), std::max(hi.Y, c.Y), std::max(hi.Z, c.Z)};
    }
    return TBoundingBox(lo.X, lo.Y, lo.Z, hi.X, hi.Y, hi.Z);
}

} // namespace velodra
