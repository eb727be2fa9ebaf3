/*
 * Checks the Euler-angle conversions against reference rotations built from the test helpers Rx,
 * Ry and Rz, composed as row-vector matrices. EulerAnglesToRotationMatrix and
 * EulerAnglesToQuaternion are compared with a hand-written product for each of the six orders.
 * QuaternionToEulerAngles is fed quaternions made from known products, including the exact and the
 * rounded limits of the middle angle, and its triple is compared. The cases show that writing and
 * reading pair the angles with different axes, and that orders outside 0 to 5 throw the same
 * message in both directions.
 */
#include "scene/EulerAngles.hpp"

#include "platform/MathExpect.hpp"
#include "platform/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace velodra {
namespace {

using test::MatrixNear;
using test::PointNear;

using test::Rx;
using test::Ry;
using test::Rz;

// Formats a point as "(x, y, z)" with std::to_string's six decimals, for streaming into failure
// messages.
std::string Text(const TPoint3D& P) {
    return "(" + std::to_string(P.X) + ", " + std::to_string(P.Y) + ", " + std::to_string(P.Z) + ")";
}

TEST(EulerAnglesToRotation, EachOrderBuildsItsMatrixFromTheAnglesInItsArrangement) {
    // The matrix of every order, written out: Ry(.) x Rx(.) x Rz(-.).
    const std::function<TMatrix3D(float, float, float)> expected[] = {
        [](float x, float y, float z) { return Ry(z) * Rx(y) * Rz(-x); },
        [](float x, float y, float z) { return Ry(z) * Rx(x) * Rz(-y); },
        [](float x, float y, float z) { return Ry(y) * Rx(x) * Rz(-z); },
        [](float x, float y, float z) { return Ry(x) * Rx(y) * Rz(-z); },
        [](float x, float y, float z) { return Ry(x) * Rx(z) * Rz(-y); },
        [](float x, float y, float z) { return Ry(y) * Rx(z) * Rz(-x); },
    };
    // The triples include negatives, values past 360 and 720.5, so every order is also checked
    // where the angles are not reduced to a single turn.
    const TPoint3D angles[] = {{10, 20, 30}, {-45, 400, 95}, {0, 0, 0}, {180, -90, 720.5f}};
    for (int order = 0; order < 6; ++order) {
        for (const TPoint3D& a : angles) {
            const TMatrix3D m = expected[order](a.X, a.Y, a.Z);
            // The direct matrix and the matrix of the quaternion must both match the same product
            // within 2e-5, so the two builders agree with each other as well as with the
            // reference.
            EXPECT_TRUE(MatrixNear(EulerAnglesToRotationMatrix(a, order), m, 2e-5f)) << "order " << order << Text(a);
            EXPECT_TRUE(MatrixNear(EulerAnglesToQuaternion(a, order).ToMatrix(), m, 2e-5f))
                << "order " << order << Text(a);
        }
    }
}

TEST(EulerAnglesToRotation, ZAloneTurnsAboutYAndXAloneTurnsBackwardsAboutZ) {
    // c and s are cos 30° and sin 30°, about 0.866 and 0.5; the point (1, 0, 0) is a row vector
    // multiplied on the left of the matrix.
    const float c = std::cos(DegToRad(30)), s = std::sin(DegToRad(30));
    const TMatrix3D fromZ = EulerAnglesToQuaternion({0, 0, 30}).ToMatrix();
    // With only Z set the result equals Ry(30), so the X axis swings toward -Z.
    EXPECT_TRUE(PointNear(TPoint3D(1, 0, 0) * fromZ, {c, 0, -s}));
    const TMatrix3D fromX = EulerAnglesToQuaternion({30, 0, 0}).ToMatrix();
    // With only X set the result equals Rz(-30), so the X axis tips toward -Y rather than +Y.
    EXPECT_TRUE(PointNear(TPoint3D(1, 0, 0) * fromX, {c, -s, 0}));
}

// Writing turns Z into a turn about Y and X into Rz(-X), while reading reports a Y turn as X and a
// Z turn as Z. So Z = 30 comes back as X = 30, X = 30 comes back as Z = -30, and only Y, carried
// by Rx both ways, survives the round trip.
TEST(EulerAnglesReadBack, TheConversionsAreNotInversesOfEachOther) {
    const struct {
        TPoint3D Written, ReadBack;
    } cases[] = {
        {{0, 0, 30}, {30, 0, 0}},
        {{30, 0, 0}, {0, 0, -30}},
        {{0, 30, 0}, {0, 30, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(PointNear(QuaternionToEulerAngles(EulerAnglesToQuaternion(c.Written)), c.ReadBack, 1e-4f))
            << Text(c.Written);
    }
}

// For a product Rx(a) * Ry(b) * Rz(c) the reader returns (b, a, c): the Ry angle lands in X and
// the Rx angle in Y, as the single-axis rows show.
TEST(QuaternionToEulerAngles, ReadsPitchRollAndYawOfTheRowVectorMatrix) {
    const struct {
        TMatrix3D Rotation;
        TPoint3D Expected;
    } cases[] = {
        {TMatrix3D::Identity(), {0, 0, 0}},
        {Rx(30), {0, 30, 0}},
        {Ry(30), {30, 0, 0}},
        {Rz(30), {0, 0, 30}},
        {Rx(20) * Ry(10) * Rz(40), {10, 20, 40}},
        {Rx(-100) * Ry(45) * Rz(60), {45, -100, 60}},
        // Of the two solutions the smaller one is kept: here the second, with pitch 180 - 30.
        {Rx(170) * Ry(30) * Rz(170), {150, -10, -10}},
        // ... and 180 - (-60) = 240 comes back wrapped into [-180, 180].
        {Rx(170) * Ry(-60) * Rz(170), {-120, -10, -10}},
    };
    for (const auto& c : cases) {
        // Each matrix goes through FromMatrix first, so the reader is exercised on quaternions;
        // the tolerance of 2e-3 degrees absorbs the float round trip.
        const TPoint3D angles = QuaternionToEulerAngles(TQuaternion3D::FromMatrix(c.Rotation));
        EXPECT_TRUE(PointNear(angles, c.Expected, 2e-3f)) << Text(angles);
    }
}

TEST(QuaternionToEulerAngles, PitchOfExactlyPlusOrMinus90UsesTheFixedForms) {
    // Quaternions whose matrices hold R13 = -1 and R13 = +1 exactly.
    EXPECT_TRUE(PointNear(QuaternionToEulerAngles({0.5f, 0.5f, -0.5f, 0.5f}), {0, 90, 90}, 1e-4f));
    // R13 = +1 reads back as Y = -90, the opposite sign to R13 = -1; both fixed forms put 90 in Z
    // and 0 in X.
    EXPECT_TRUE(PointNear(QuaternionToEulerAngles({0.5f, -0.5f, 0.5f, 0.5f}), {0, -90, 90}, 1e-4f));
}

TEST(QuaternionToEulerAngles, PitchAtTheLimitNeverGivesNaN) {
    // Quarter turns about Y; rounding leaves R13 of the first two a hair beyond -1 and +1.
    const TQuaternion3D quaternions[] = {
        TQuaternion3D(0, 0.707106411f, 0, 0.707106769f), TQuaternion3D(0, -0.707106411f, 0, 0.707106769f),
        TQuaternion3D::FromAxisAngle({0, 1, 0}, DegToRad(90)), EulerAnglesToQuaternion({0, 0, -90})};
    // FromAxisAngle and the Euler builder with Z = -90 reach quarter turns by other routes, so any
    // rounding they leave at the limit is covered as well.
    for (const TQuaternion3D& q : quaternions) {
        const TPoint3D angles = QuaternionToEulerAngles(q);
        // Only finiteness is checked here; the values at the limit are pinned by the fixed-form
        // test above.
        EXPECT_TRUE(std::isfinite(angles.X) && std::isfinite(angles.Y) && std::isfinite(angles.Z)) << Text(angles);
    }
}

TEST(QuaternionToEulerAngles, EachOrderPutsTheTripleBackByItsArrangement) {
    // The triple read from this rotation is (10, 20, 40).
    const TQuaternion3D q = TQuaternion3D::FromMatrix(Rx(20) * Ry(10) * Rz(40));
    // Each order returns the order-0 triple (10, 20, 40), rearranged the way that order's
    // reference product in the first test rearranges its arguments; order 1 swaps the first two
    // and gives (20, 10, 40).
    const TPoint3D expected[] = {{10, 20, 40}, {20, 10, 40}, {20, 40, 10}, {40, 20, 10}, {40, 10, 20}, {10, 40, 20}};
    for (int order = 0; order < 6; ++order) {
        EXPECT_TRUE(PointNear(QuaternionToEulerAngles(q, order), expected[order], 2e-3f)) << "order " << order;
    }
}

TEST(EulerAngles, UnknownOrdersAreRefused) {
    // Negative orders and orders of 6 or more fall outside the six arrangements; the builder and
    // the reader both refuse them with one message.
    for (const int order : {-1, 6, 100}) {
        EXPECT_EQ(test::MessageOf([&] { EulerAnglesToQuaternion({1, 2, 3}, order); }),
                  "unknown or spheric rotation is not supported");
        EXPECT_EQ(test::MessageOf([&] { QuaternionToEulerAngles({}, order); }),
                  "unknown or spheric rotation is not supported");
    }
}

} // namespace
} // namespace velodra
