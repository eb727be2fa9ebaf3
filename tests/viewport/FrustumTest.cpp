// The frustum the viewport culls with: read back from the camera's matrices, planes facing inwards,
// and the box test's shortcut for a box across a plane.
#include "viewport/Frustum.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace velodra {
namespace {

// The default camera: at (0, 0, -5), looking at the origin, up on the screen is world -Y.
struct DefaultView {
    TMatrix3D View = TMatrix3D::CreateLookAtRH({0, 0, -5}, {0, 0, 0}, {0, -1, 0});
    TMatrix3D Projection = TMatrix3D::CreatePerspectiveFovRH(45.0f * std::numbers::pi_v<float> / 180.0f, 4.0f / 3.0f, 0.1f, 100.0f);
    TVelodraFrustum Frustum = BuildFrustum(Projection, View, EyeFromViewMatrix(View));
};

TEST(Frustum, ReadsTheCameraBackFromItsMatrices) {
    const DefaultView v;
    const TVelodraFrustum& f = v.Frustum;
    EXPECT_NEAR(f.FFOV, 45.0f, 1e-3f);
    EXPECT_NEAR(f.FRatio, 4.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(f.FNearD, 0.1f, 1e-4f);
    EXPECT_NEAR(f.FFarD, 100.0f, 0.05f);
    EXPECT_NEAR(f.FPos.Z, -5.0f, 1e-5f);
    EXPECT_NEAR(f.FDir.Z, 1.0f, 1e-6f);
    EXPECT_NEAR(f.FRight.X, 1.0f, 1e-6f) << "+X is to the right";
    EXPECT_NEAR(f.FUp.Y, -1.0f, 1e-6f) << "world -Y is up";
    // Near top-left is up and to the left of the view axis.
    EXPECT_LT(f.FCorners[0].X, 0.0f);
    EXPECT_LT(f.FCorners[0].Y, 0.0f);
    const TBoundingBox box = f.BoundingBox();
    EXPECT_NEAR(box.Far, 95.0f, 0.05f);
}

TEST(Frustum, ThePlanesFaceInwards) {
    const DefaultView v;
    EXPECT_TRUE(FrustumContainsPoint(v.Frustum, {0, 0, 0}));
    const TPoint3D outside[] = {{0, -100, 0}, {0, 100, 0}, {-100, 0, 0}, {100, 0, 0}, {0, 0, -5.05f}, {0, 0, 96}};
    for (int plane = 0; plane < 6; ++plane) {
        EXPECT_FALSE(FrustumContainsPoint(v.Frustum, outside[plane])) << "beyond plane " << plane;
        const TPlaneF& p = v.Frustum.FPlanes[plane];
        EXPECT_LT(p.NX * outside[plane].X + p.NY * outside[plane].Y + p.NZ * outside[plane].Z + p.D, 0.0f)
            << "plane " << plane << " is the one the point is beyond";
    }
    EXPECT_TRUE(FrustumContainsSphere(v.Frustum, {0, -100, 0}, 200.0f));
    EXPECT_FALSE(FrustumContainsSphere(v.Frustum, {0, 0, -20}, 1.0f));
    EXPECT_TRUE(FrustumContainsCube(v.Frustum, {0, 0, 0}, 1.0f));
}

TEST(Frustum, ABoxCountsAsVisibleAsSoonAsOnePlaneCutsIt) {
    const DefaultView v;
    EXPECT_TRUE(FrustumContainsBox(v.Frustum, TBoundingBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f)));
    EXPECT_FALSE(FrustumContainsBox(v.Frustum, TBoundingBox(-1, -1, -30, 1, 1, -20))) << "behind the camera";
    EXPECT_FALSE(FrustumContainsBox(v.Frustum, TBoundingBox(50, -1, 0, 60, 1, 1))) << "off to the right";
    // Across the top plane (the first tested) but wholly beyond the far plane: counted visible.
    EXPECT_TRUE(FrustumContainsBox(v.Frustum, TBoundingBox(-1, -500, 200, 1, 0, 210)));
}

} // namespace
} // namespace velodra
