/*
 * Derives a view frustum from a perspective projection and a view matrix, and tests points,
 * spheres and boxes against it. BuildFrustum reads the field of view, aspect ratio and near and
 * far distances back from the projection. It builds a right, up and direction basis, places the
 * eight corners, and makes each of the six planes from three corners. The containment tests
 * compare signed distances to those planes.
 */
#include "viewport/Frustum.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace velodra {

namespace {

constexpr float DegreesPerRadian = 180.0f / std::numbers::pi_v<float>;
// Up on the screen is world -Y.
constexpr TPoint3D WorldUp{0.0f, -1.0f, 0.0f};
// Crossed with the view direction instead of WorldUp when the camera looks straight up or down.
constexpr TPoint3D FallbackAxis{0.0f, 0.0f, 1.0f};

// Near or far, top or bottom, left or right: BuildFrustum places top corners with up sign +1 and
// left corners with right sign -1.
enum TCorner { NTL, NTR, NBL, NBR, FTL, FTR, FBL, FBR };

// The plane passes through A with unit normal (B - A) x (C - A), so the order of the three points
// decides which side gets positive distances.
TPlaneF PlaneThrough(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C) {
    const TPoint3D n = (B - A).CrossProduct(C - A).Normalize();
    return {n.X, n.Y, n.Z, -n.DotProduct(A)};
}

float SignedDistance(const TPlaneF& APlane, const TPoint3D& APoint) {
    return APlane.NX * APoint.X + APlane.NY * APoint.Y + APlane.NZ * APoint.Z + APlane.D;
}

} // namespace

// Row 3 holds the translation and rows 0 to 2 the rotation; each eye coordinate is minus a
// rotation row dotted with the translation. An identity rotation with translation (0, 0, -5) gives
// eye (0, 0, 5).
TPoint3D EyeFromViewMatrix(const TMatrix3D& AView) {
    const TPoint3D t{AView(3, 0), AView(3, 1), AView(3, 2)};
    TPoint3D eye;
    float* out[3] = {&eye.X, &eye.Y, &eye.Z};
    for (int i = 0; i < 3; ++i) *out[i] = -(AView(i, 0) * t.X + AView(i, 1) * t.Y + AView(i, 2) * t.Z);
    return eye;
}

TVelodraFrustum BuildFrustum(const TMatrix3D& AProjection, const TMatrix3D& AView, const TPoint3D& AEye) {
    TVelodraFrustum f;
    // m22 is cot(fov/2), so m22 = 1 gives 90 degrees, and m22 over m11 is the aspect ratio. With
    // m33 = (f+n)/(n-f) and m43 = 2fn/(n-f), m43/(m33-1) reduces to n and m43/(m33+1) to f.
    f.FFOV = 2.0f * std::atan(1.0f / AProjection.m22()) * DegreesPerRadian;
    f.FRatio = AProjection.m22() / AProjection.m11();
    f.FNearD = AProjection.m43() / (AProjection.m33() - 1.0f);
    f.FFarD = AProjection.m43() / (AProjection.m33() + 1.0f);
    f.FPos = AEye;
    // The camera looks along minus its third axis.
    f.FDir = -TPoint3D{AView.m13(), AView.m23(), AView.m33()}.Normalize();
    TPoint3D right = f.FDir.CrossProduct(WorldUp);
    // Looking straight along world Y makes the cross product vanish.
    if (right.Length() < 1e-6f) right = f.FDir.CrossProduct(FallbackAxis);
    f.FRight = right.Normalize();
    f.FUp = f.FRight.CrossProduct(f.FDir).Normalize();

    // Full height at unit distance: 90 degrees gives 2, so the near rectangle is twice the near
    // distance tall.
    const float tangent = 2.0f * std::tan(f.FFOV / DegreesPerRadian / 2.0f);
    f.FNearH = tangent * f.FNearD;
    f.FNearW = f.FNearH * f.FRatio;
    f.FFarH = tangent * f.FFarD;
    f.FFarW = f.FFarH * f.FRatio;

    const TPoint3D nearCentre = AEye + f.FDir * f.FNearD;
    const TPoint3D farCentre = AEye + f.FDir * f.FFarD;
    const auto corner = [&](const TPoint3D& ACentre, float AH, float AW, float AUp, float ARight) {
        return ACentre + f.FUp * (AUp * AH / 2.0f) + f.FRight * (ARight * AW / 2.0f);
    };
    auto& c = f.FCorners;
    c[NTL] = corner(nearCentre, f.FNearH, f.FNearW, 1, -1);
    c[NTR] = corner(nearCentre, f.FNearH, f.FNearW, 1, 1);
    c[NBL] = corner(nearCentre, f.FNearH, f.FNearW, -1, -1);
    c[NBR] = corner(nearCentre, f.FNearH, f.FNearW, -1, 1);
    c[FTL] = corner(farCentre, f.FFarH, f.FFarW, 1, -1);
    c[FTR] = corner(farCentre, f.FFarH, f.FFarW, 1, 1);
    c[FBL] = corner(farCentre, f.FFarH, f.FFarW, -1, -1);
    c[FBR] = corner(farCentre, f.FFarH, f.FFarW, -1, 1);

    // Top, bottom, left, right, near and far, each with its points ordered so that the normal
    // faces inward.
    f.FPlanes = {PlaneThrough(c[NTR], c[NTL], c[FTL]), PlaneThrough(c[NBL], c[NBR], c[FBR]),
                 PlaneThrough(c[NTL], c[NBL], c[FBL]), PlaneThrough(c[NBR], c[NTR], c[FBR]),
                 PlaneThrough(c[NTL], c[NTR], c[NBR]), PlaneThrough(c[FTR], c[FTL], c[FBL])};
    return f;
}

// Only corners strictly in front of a plane count. A box with all eight corners in front of every
// plane ends as inside.
bool FrustumContainsBox(const TVelodraFrustum& AFrustum, const TBoundingBox& ABox) {
    const std::array<TPoint3D, 8> corners{{{ABox.Left, ABox.Top, ABox.Near},
                                           {ABox.Right, ABox.Top, ABox.Near},
                                           {ABox.Left, ABox.Bottom, ABox.Near},
                                           {ABox.Right, ABox.Bottom, ABox.Near},
                                           {ABox.Left, ABox.Top, ABox.Far},
                                           {ABox.Right, ABox.Top, ABox.Far},
                                           {ABox.Left, ABox.Bottom, ABox.Far},
                                           {ABox.Right, ABox.Bottom, ABox.Far}}};
    for (const TPlaneF& plane : AFrustum.FPlanes) {
        int inFront = 0;
        for (const TPoint3D& corner : corners)
            if (SignedDistance(plane, corner) > 0.0f) ++inFront;
        // Corners on both sides of a plane: counted as visible without looking at the others.
        if (inFront > 0 && inFront < 8) return true;
        if (inFront == 0) return false;
    }
    return true;
}

// A point lying exactly on a plane counts as inside.
bool FrustumContainsPoint(const TVelodraFrustum& AFrustum, const TPoint3D& APoint) {
    for (const TPlaneF& plane : AFrustum.FPlanes)
        if (SignedDistance(plane, APoint) < 0.0f) return false;
    return true;
}

// The sphere is rejected only when its centre lies more than ARadius behind some plane, so a
// sphere cutting a plane still counts as visible.
bool FrustumContainsSphere(const TVelodraFrustum& AFrustum, const TPoint3D& ACenter, float ARadius) {
    for (const TPlaneF& plane : AFrustum.FPlanes)
        if (SignedDistance(plane, ACenter) < -ARadius) return false;
    return true;
}

bool FrustumContainsCube(const TVelodraFrustum& AFrustum, const TPoint3D& ACenter, float ASize) {
    // Half the edge on each axis: size 2 around the origin gives the box from (-1, -1, -1) to (1,
    // 1, 1).
    const TPoint3D half{ASize / 2.0f, ASize / 2.0f, ASize / 2.0f};
    return FrustumContainsBox(AFrustum, TBoundingBox(ACenter - half, ACenter + half));
}

} // namespace velodra
