#include "MathExpect.hpp"

#include "platform/math/Math3D.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace velodra;
using velodra::test::MatrixNear;
using velodra::test::PointNear;

namespace {

struct AxisAngle {
    TPoint3D Axis;
    float Degrees;
};

// Axes and angles that reach every branch of the matrix-to-quaternion conversion: small angles (positive
// trace) and half turns about each axis, where the largest diagonal element decides.
const AxisAngle Rotations[] = {
    {{1, 0, 0}, 0},    {{1, 0, 0}, 30},   {{0, 1, 0}, -75},    {{0, 0, 1}, 90},    {{1, 2, 3}, 50},
    {{1, 0, 0}, 180},  {{0, 1, 0}, 180},  {{0, 0, 1}, 180},    {{1, 1, 0}, 170},   {{0, 1, 1}, 179},
    {{1, 0, 1}, -160}, {{-1, 2, -3}, 135}, {{0.2f, 0.1f, 1}, 200},
};

testing::AssertionResult SameRotation(const TQuaternion3D& A, const TQuaternion3D& B, float AEps = 1e-5f) {
    // q and -q are the same rotation.
    const float dot = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
    if (std::fabs(std::fabs(dot) - 1.0f) <= AEps) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << A.X << ", " << A.Y << ", " << A.Z << ", " << A.W << ") vs ("
                                       << B.X << ", " << B.Y << ", " << B.Z << ", " << B.W << ")";
}

TEST(Quaternion3D, AxisAngleGivesTheSameMatrixAsTheMatrixBuilders) {
    for (const auto& r : Rotations) {
        SCOPED_TRACE(r.Degrees);
        const float a = DegToRad(r.Degrees);
        EXPECT_TRUE(
            MatrixNear(TQuaternion3D::FromAxisAngle(r.Axis, a).ToMatrix(), TMatrix3D::CreateRotation(r.Axis, a)));
    }
    const float a = DegToRad(33.0f);
    EXPECT_TRUE(MatrixNear(TQuaternion3D::FromAxisAngle({1, 0, 0}, a).ToMatrix(), TMatrix3D::CreateRotationX(a)));
    EXPECT_TRUE(MatrixNear(TQuaternion3D::FromAxisAngle({0, 1, 0}, a).ToMatrix(), TMatrix3D::CreateRotationY(a)));
    EXPECT_TRUE(MatrixNear(TQuaternion3D::FromAxisAngle({0, 0, 1}, a).ToMatrix(), TMatrix3D::CreateRotationZ(a)));
}

TEST(Quaternion3D, FromMatrixRoundTripsInEveryBranch) {
    for (const auto& r : Rotations) {
        SCOPED_TRACE(r.Degrees);
        const TQuaternion3D q = TQuaternion3D::FromAxisAngle(r.Axis, DegToRad(r.Degrees));
        const TQuaternion3D back = TQuaternion3D::FromMatrix(q.ToMatrix());
        EXPECT_TRUE(SameRotation(back, q));
        EXPECT_NEAR(back.Length(), 1.0f, 1e-6f);
        EXPECT_TRUE(MatrixNear(back.ToMatrix(), q.ToMatrix()));
    }
    // The rotation part of a matrix that also moves: the translation row is ignored.
    const TMatrix3D moved = TMatrix3D::CreateRotationY(0.4f) * TMatrix3D::CreateTranslation({7, 8, 9});
    EXPECT_TRUE(SameRotation(TQuaternion3D::FromMatrix(moved), TQuaternion3D::FromAxisAngle({0, 1, 0}, 0.4f)));
}

TEST(Quaternion3D, IsNormalisedBeforeItBecomesAMatrix) {
    const TQuaternion3D q = TQuaternion3D::FromAxisAngle({1, 2, 3}, 0.8f);
    const TQuaternion3D scaled{q.X * 3, q.Y * 3, q.Z * 3, q.W * 3};
    EXPECT_TRUE(MatrixNear(scaled.ToMatrix(), q.ToMatrix()));
    EXPECT_EQ(TQuaternion3D(0, 0, 0, 0).ToMatrix(), TMatrix3D::Identity());
    EXPECT_EQ(TQuaternion3D().ToMatrix(), TMatrix3D::Identity());
}

TEST(Quaternion3D, HamiltonProduct) {
    const TQuaternion3D i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0};
    EXPECT_EQ(i * j, k);
    EXPECT_EQ(j * i, TQuaternion3D(0, 0, -1, 0));
    EXPECT_EQ(j * k, i);
    EXPECT_EQ(i * i, TQuaternion3D(0, 0, 0, -1));
    EXPECT_EQ(TQuaternion3D(1, 2, 3, 4) * TQuaternion3D(5, 6, 7, 8), TQuaternion3D(24, 48, 48, -6));
}

TEST(Quaternion3D, MatrixProductMatchesTheReversedQuaternionProduct) {
    // Row-vector matrices apply the left one first; quaternions apply the right one first.
    const TQuaternion3D q1 = TQuaternion3D::FromAxisAngle({1, 0, 0}, DegToRad(90.0f));
    const TQuaternion3D q2 = TQuaternion3D::FromAxisAngle({0, 0, 1}, DegToRad(90.0f));
    EXPECT_TRUE(MatrixNear(q1.ToMatrix() * q2.ToMatrix(), (q2 * q1).ToMatrix()));
    // y turns to z about x, then z stays about z.
    EXPECT_TRUE(PointNear(TPoint3D(0, 1, 0) * (q2 * q1).ToMatrix(), {0, 0, 1}));

    const TQuaternion3D a = TQuaternion3D::FromAxisAngle({1, 2, 3}, 0.3f);
    const TQuaternion3D b = TQuaternion3D::FromAxisAngle({-2, 1, 0.5f}, 1.9f);
    EXPECT_TRUE(MatrixNear(a.ToMatrix() * b.ToMatrix(), (b * a).ToMatrix()));
}

TQuaternion3D AboutZ(float ADegrees) { return TQuaternion3D::FromAxisAngle({0, 0, 1}, DegToRad(ADegrees)); }

TEST(Quaternion3D, SlerpFollowsTheShorterArc) {
    const TQuaternion3D from = TQuaternion3D::Identity();
    const TQuaternion3D to = AboutZ(90.0f);
    EXPECT_TRUE(SameRotation(TQuaternion3D::Slerp(from, to, 0.0f), from));
    EXPECT_TRUE(SameRotation(TQuaternion3D::Slerp(from, to, 1.0f), to));
    EXPECT_TRUE(SameRotation(TQuaternion3D::Slerp(from, to, 0.5f), AboutZ(45.0f)));
    EXPECT_TRUE(SameRotation(TQuaternion3D::Slerp(from, to, 0.25f), AboutZ(22.5f)));
    // -to is the same orientation: the way there must not go round the long side.
    const TQuaternion3D negated{-to.X, -to.Y, -to.Z, -to.W};
    EXPECT_TRUE(SameRotation(TQuaternion3D::Slerp(from, negated, 0.5f), AboutZ(45.0f)));
    // Nearly equal ends fall back to a straight blend without dividing by a vanishing sine.
    const TQuaternion3D near = TQuaternion3D::FromAxisAngle({0, 0, 1}, 1e-5f);
    const TQuaternion3D mid = TQuaternion3D::Slerp(from, near, 0.5f);
    EXPECT_TRUE(std::isfinite(mid.W));
    EXPECT_TRUE(SameRotation(mid, TQuaternion3D::FromAxisAngle({0, 0, 1}, 0.5e-5f)));
}

} // namespace
