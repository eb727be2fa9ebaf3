/*
 * Tests the 3D math types against worked values: TMatrix3D treats points as row vectors, so p * (A
 * * B) applies A first; rotations are right-handed; Inverse returns the identity for a nearly
 * singular matrix; the camera matrices map the view volume to depth -1 to 1. Further tests cover
 * TVector3D's division by W, normalising TPoint3D at extreme magnitudes, TBoundingBox emptiness,
 * union, normalising and transforming, and conversion between packed and float colours with
 * clamping.
 */
#include "MathExpect.hpp"

#include "platform/math/Math3D.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velodra;
using velodra::test::MatrixNear;
using velodra::test::PointNear;

namespace {

TEST(Matrix3D, PointsAreRowVectorsAndProductsApplyTheLeftMatrixFirst) {
    const TMatrix3D scale = TMatrix3D::CreateScaling({2, 2, 2});
    const TMatrix3D move = TMatrix3D::CreateTranslation({10, 0, 0});
    // Translation sits in the fourth row (m41), not the fourth column, as row vectors require.
    EXPECT_EQ(move.m41(), 10.0f);
    EXPECT_EQ(move.m14(), 0.0f);

    const TPoint3D p{1, 2, 3};
    EXPECT_TRUE(PointNear(p * move, {11, 2, 3}));
    EXPECT_TRUE(PointNear(p * (scale * move), {12, 4, 6}));  // scaled, then moved
    EXPECT_TRUE(PointNear(p * (move * scale), {22, 4, 6}));  // moved, then scaled
    EXPECT_TRUE(PointNear((p * scale) * move, p * (scale * move)));
    EXPECT_TRUE(PointNear(TransformDirection(p, scale * move), {2, 4, 6})); // directions ignore translation
}

TEST(Matrix3D, RotationsAreRightHanded) {
    // 400 degrees checks that angles past a full turn behave as their sine and cosine do.
    for (float degrees : {30.0f, 90.0f, -45.0f, 180.0f, 400.0f}) {
        SCOPED_TRACE(degrees);
        const float a = DegToRad(degrees), c = std::cos(a), s = std::sin(a);
        // Rotating y about x by a gives (0, cos a, sin a): a positive angle turns y towards z.
        EXPECT_TRUE(PointNear(TPoint3D(0, 1, 0) * TMatrix3D::CreateRotationX(a), {0, c, s}));
        EXPECT_TRUE(PointNear(TPoint3D(1, 0, 0) * TMatrix3D::CreateRotationY(a), {c, 0, -s}));
        EXPECT_TRUE(PointNear(TPoint3D(1, 0, 0) * TMatrix3D::CreateRotationZ(a), {c, s, 0}));
        // Each axis turns the next one towards the one after: x -> y -> z -> x.
        EXPECT_TRUE(PointNear(TPoint3D(0, 0, 1) * TMatrix3D::CreateRotationY(a), {s, 0, c}));
        EXPECT_TRUE(PointNear(TPoint3D(0, 1, 0) * TMatrix3D::CreateRotationZ(a), {-s, c, 0}));

        // {0, 3, 0} and {0, 0, 0.5} give the same matrices as unit axes, so CreateRotation uses
        // only the axis's direction.
        EXPECT_TRUE(MatrixNear(TMatrix3D::CreateRotation({1, 0, 0}, a), TMatrix3D::CreateRotationX(a)));
        EXPECT_TRUE(MatrixNear(TMatrix3D::CreateRotation({0, 3, 0}, a), TMatrix3D::CreateRotationY(a)));
        EXPECT_TRUE(MatrixNear(TMatrix3D::CreateRotation({0, 0, 0.5f}, a), TMatrix3D::CreateRotationZ(a)));
    }
    // A third of a turn about the diagonal cycles the axes.
    const TMatrix3D diagonal = TMatrix3D::CreateRotation({1, 1, 1}, DegToRad(120.0f));
    EXPECT_TRUE(PointNear(TPoint3D(1, 0, 0) * diagonal, {0, 1, 0}));
    EXPECT_TRUE(PointNear(TPoint3D(0, 1, 0) * diagonal, {0, 0, 1}));
}

TEST(Matrix3D, InverseOfAGeneralAffineMatrix) {
    // The determinant is 2 * 3 * 0.5 = 3, since rotation and translation leave volume unchanged.
    const TMatrix3D m = TMatrix3D::CreateScaling({2, 3, 0.5f}) *
                        TMatrix3D::CreateRotation({1, 2, 3}, 0.7f) * TMatrix3D::CreateTranslation({4, -5, 6});
    EXPECT_NEAR(m.Determinant(), 3.0f, 1e-5f);
    EXPECT_TRUE(MatrixNear(m.Inverse() * m, TMatrix3D::Identity()));
    EXPECT_TRUE(MatrixNear(m * m.Inverse(), TMatrix3D::Identity()));
    const TPoint3D p{1, -2, 3};
    // A looser tolerance, as the round trip goes through two products of float matrices.
    EXPECT_TRUE(PointNear((p * m) * m.Inverse(), p, 1e-4f));
}

TEST(Matrix3D, InverseOfANearlySingularMatrixIsTheIdentity) {
    // Determinant 1E-42 is below the limit, 1E-39 above it: both lie below float's normal range.
    EXPECT_EQ(TMatrix3D::CreateScaling({1e-14f, 1e-14f, 1e-14f}).Inverse(), TMatrix3D::Identity());
    // A zero matrix, and flat, which collapses z, have determinant 0 and also come back as the
    // identity.
    EXPECT_EQ(TMatrix3D::Zero().Inverse(), TMatrix3D::Identity());
    const TMatrix3D flat = TMatrix3D::CreateScaling({1, 1, 0}) * TMatrix3D::CreateTranslation({1, 2, 3});
    EXPECT_EQ(flat.Inverse(), TMatrix3D::Identity());

    // Here the true inverse is returned: 1 / 1e-13 = 1e13 on the diagonal, allowing 1e7 for float
    // rounding.
    const TMatrix3D small = TMatrix3D::CreateScaling({1e-13f, 1e-13f, 1e-13f});
    EXPECT_NEAR(small.Inverse().m11(), 1e13f, 1e7f);
}

TEST(Matrix3D, CameraMatricesMapTheViewVolume) {
    // The camera looks from -5 on z at the origin; the target lies straight ahead (-z in view space).
    const TMatrix3D view = TMatrix3D::CreateLookAtRH({0, 0, -5}, {0, 0, 0}, {0, -1, 0});
    EXPECT_TRUE(PointNear(TPoint3D(0, 0, 0) * view, {0, 0, -5}));
    EXPECT_TRUE(PointNear(TPoint3D(0, -1, 0) * view, {0, 1, -5})); // world -Y is up on screen

    const TMatrix3D projection = TMatrix3D::CreatePerspectiveFovRH(DegToRad(45.0f), 1.5f, 1.0f, 100.0f);
    // The near plane at z = -1 maps to -1 and the far plane at z = -100 to +1.
    EXPECT_NEAR((TPoint3D(0, 0, -1) * projection).Z, -1.0f, 1e-5f);
    EXPECT_NEAR((TPoint3D(0, 0, -100) * projection).Z, 1.0f, 1e-4f);
    // tan of half the 45 degree field of view is the half-height at distance 1; x times the 1.5
    // aspect puts the point on the top right edge of the frustum, which maps to (1, 1).
    const float top = std::tan(DegToRad(22.5f));
    EXPECT_TRUE(PointNear(TPoint3D(1.5f * top, top, -1) * projection, {1, 1, -1}, 1e-5f));
}

TEST(Vector3D, TurnsIntoAPointDividedByWUnlessWIsNearZero) {
    const struct {
        float W;
        TPoint3D Expected;
    } cases[] = {{2.0f, {1, 2, 3}},         {-0.5f, {-4, -8, -12}}, {0.0002f, {10000, 20000, 30000}},
                 {0.0001f, {2, 4, 6}},       {-0.00005f, {2, 4, 6}}, {0.0f, {2, 4, 6}}};
    for (const auto& c : cases) {
        EXPECT_TRUE(PointNear(TVector3D(2, 4, 6, c.W).ToPoint3D(), c.Expected, 0.01f)) << "W = " << c.W;
    }
    EXPECT_EQ(TVector3D(TPoint3D(1, 2, 3)).W, 1.0f);

    TMatrix3D halve; // homogeneous W doubled: the point shrinks
    // Setting element (3, 3) to 2 makes the resulting W 2, so the point is divided by 2: (4, 6, 8)
    // becomes (2, 3, 4).
    halve(3, 3) = 2.0f;
    EXPECT_TRUE(PointNear(TPoint3D(4, 6, 8) * halve, {2, 3, 4}));
}

TEST(Point3D, NormalizeKeepsZeroAndCopesWithExtremeLengths) {
    // A zero vector normalises to zero rather than to NaN.
    EXPECT_EQ(TPoint3D().Normalize(), TPoint3D());
    EXPECT_TRUE(PointNear(TPoint3D(3, 0, 4).Normalize(), {0.6f, 0, 0.8f}));
    // Squares of these leave float's range; the direction must survive anyway.
    EXPECT_TRUE(PointNear(TPoint3D(1e-25f, 0, 0).Normalize(), {1, 0, 0}));
    EXPECT_TRUE(PointNear(TPoint3D(3e-22f, 4e-22f, 0).Normalize(), {0.6f, 0.8f, 0}));
    EXPECT_TRUE(PointNear(TPoint3D(1e20f, 1e20f, 0).Normalize(), {0.70710678f, 0.70710678f, 0}));
    // 3e30 and 4e30 give 5e30, the 3-4-5 triangle scaled up.
    EXPECT_FLOAT_EQ(TPoint3D(3e30f, 4e30f, 0).Length(), 5e30f);
}

TEST(BoundingBox, EmptyWhenSomeAxisIsThinnerThanTheTolerance) {
    // Per the cases, an axis 0.0001 thick or thinner counts as empty, 0.0002 does not, and a
    // maximum below its minimum is empty too.
    const struct {
        TBoundingBox Box;
        bool Empty;
    } cases[] = {
        {{0, 0, 0, 1, 1, 1}, false},
        {{0, 0, 0, 0, 0, 0}, true},
        {{0, 0, 0, 1, 1, 0.0001f}, true},
        {{0, 0, 0, 1, 1, 0.0002f}, false},
        {{0, 0, 0, 1, 0.00005f, 1}, true},
        {{0, 0, 0, -1, 1, 1}, true}, // maximum below minimum
        {{-5, -5, -5, -4, -4, -4}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Box.IsEmpty(), c.Empty) << c.Box.Left << " " << c.Box.Right << " " << c.Box.Far;
    }
}

TEST(BoundingBox, UnionNormalizeAndPoints) {
    const TBoundingBox a{0, 0, 0, 1, 1, 1}, b{-2, 0.5f, 0.5f, 0.5f, 3, 0.75f};
    EXPECT_EQ(a.Union(b), TBoundingBox(-2, 0, 0, 1, 3, 1));
    // Normalize swaps each axis whose minimum exceeds its maximum: x 1 and -1, y 5 and 2, z -1 and
    // -3 all swap.
    EXPECT_EQ(TBoundingBox(1, 5, -1, -1, 2, -3).Normalize(), TBoundingBox(-1, 2, -3, 1, 5, -1));

    const TPoint3D points[] = {{1, -1, 2}, {-3, 4, 0}, {0, 0, 5}};
    EXPECT_EQ(TBoundingBox::FromPoints(points), TBoundingBox(-3, -1, 0, 1, 4, 5));
    // No points give the default box.
    EXPECT_EQ(TBoundingBox::FromPoints({}), TBoundingBox());
    EXPECT_TRUE(PointNear(a.CenterPoint(), {0.5f, 0.5f, 0.5f}));
}

TEST(BoundingBox, TransformTakesTheBoxAroundAllEightCorners) {
    const TBoundingBox cube{-1, -1, -1, 1, 1, 1};
    // Turning 45 degrees about z puts the cube's corners sqrt(2) out along x and y, then the box
    // moves 10 along x; z stays -1 to 1.
    const TMatrix3D m = TMatrix3D::CreateRotationZ(DegToRad(45.0f)) * TMatrix3D::CreateTranslation({10, 0, 0});
    const TBoundingBox box = cube.Transform(m);
    const float r = std::sqrt(2.0f);
    EXPECT_NEAR(box.Left, 10 - r, 1e-5f);
    EXPECT_NEAR(box.Right, 10 + r, 1e-5f);
    EXPECT_NEAR(box.Top, -r, 1e-5f);
    EXPECT_NEAR(box.Bottom, r, 1e-5f);
    EXPECT_NEAR(box.Near, -1, 1e-5f);
    EXPECT_NEAR(box.Far, 1, 1e-5f);
    // A mirroring matrix turns minimum and maximum round; the result is still a proper box.
    EXPECT_EQ(TBoundingBox(1, 2, 3, 4, 5, 6).Transform(TMatrix3D::CreateScaling({-1, 1, 1})),
              TBoundingBox(-4, 2, 3, -1, 5, 6));
}

TEST(AlphaColor, ConvertsBetweenPackedAndFloatChannels) {
    // The packed value is read as A, R, G, B from the top byte down: 0x80 = 128, 0xFF = 255, 0x40
    // = 64, 0x00 = 0.
    const TAlphaColorF c = TAlphaColorF::FromAlphaColor(0x80FF4000u);
    EXPECT_FLOAT_EQ(c.A, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.R, 1.0f);
    EXPECT_FLOAT_EQ(c.G, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.B, 0.0f);

    // Every byte value survives the way there and back, in every channel.
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        // Each channel takes a different function of byte, so a swapped or shifted channel would
        // break the round trip for some value.
        const TAlphaColor packed = byte << 24 | (255 - byte) << 16 | byte << 8 | (byte ^ 0x5A);
        ASSERT_EQ(TAlphaColorF::FromAlphaColor(packed).ToAlphaColor(), packed) << byte;
    }
}

TEST(AlphaColor, PackingClampsAndMapsNotANumberToZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        TAlphaColorF Color;
        TAlphaColor Expected;
    } cases[] = {
        {{1, 0, 0, 1}, TAlphaColors::Red},
        {{2, -1, 0.5f, 1}, 0xFFFF0080u},
        {{0, 0, 0, 0}, TAlphaColors::Null},
        {{nan, 1, nan, nan}, 0x0000FF00u},
        {{1e30f, -1e30f, 1, 0.2f}, 0x33FF00FFu},
    };
    // Braces list R, G, B, A: values clamp to 0..255 and NaN becomes 0, even in alpha; 0.2 alpha
    // packs as 0x33 = 51, and 0.5 blue as 0x80 = 128, so 127.5 rounds up.
    for (const auto& c : cases) EXPECT_EQ(c.Color.ToAlphaColor(), c.Expected) << std::hex << c.Expected;
    // SwapRedBlue exchanges the R and B bytes, 0x22 and 0x44, leaving A and G in place.
    EXPECT_EQ(SwapRedBlue(0x11223344u), 0x11443322u);
}

} // namespace
