/*
 * Checks how TControl3D builds its local and absolute matrices. LocalMatrix combines scale,
 * rotation about RotationCenter and position, and drops deviations too small to matter. Rotation
 * is held as a quaternion that each RotationAngle change turns by the difference from
 * SavedRotationAngle. Control3DTreeTest chains three controls to show that absolute matrices,
 * their inverses and point conversions follow changes to any ancestor, and stop at a parent that
 * is not a 3D control.
 */
#include "platform/scene/Control3D.hpp"

#include "MathExpect.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

using test::MatrixNear;
using test::PointNear;

using test::Rx;
using test::Ry;
using test::Rz;

TEST(Control3DLocalMatrix, SmallScaleAndPositionDeviationsAreIgnored) {
    struct Case {
        TPoint3D Scale;
        TPoint3D Position;
        TMatrix3D Expected;
    };
    // The cases bracket the cut-offs: a scale off by 0.00005 is dropped while one off by 0.0002 is
    // kept, and a position of 0.0009 is dropped while one of 0.0011 is kept.
    const Case cases[] = {
        {{1.00005f, 1, 1}, {0, 0, 0}, TMatrix3D::Identity()},
        {{1, 1, 0.99995f}, {0, 0, 0}, TMatrix3D::Identity()},
        {{1.0002f, 1, 1}, {0, 0, 0}, TMatrix3D::CreateScaling({1.0002f, 1, 1})},
        {{1, 1, 1}, {0.0009f, 0, 0}, TMatrix3D::Identity()},
        {{1, 1, 1}, {0, 0, -0.0011f}, TMatrix3D::CreateTranslation({0, 0, -0.0011f})},
        // Once one component counts, the whole position is taken.
        {{1, 1, 1}, {0.0009f, 2, 0}, TMatrix3D::CreateTranslation({0.0009f, 2, 0})},
    };
    for (const Case& c : cases) {
        TControl3D control(nullptr);
        control.Scale().SetPoint(c.Scale);
        control.Position().SetPoint(c.Position);
        // The tolerance is tight enough that a deviation only slightly too small to be dropped
        // would still fail against the identity.
        EXPECT_TRUE(MatrixNear(control.LocalMatrix(), c.Expected, 1e-7f))
            << "scale (" << c.Scale.X << ", " << c.Scale.Y << ", " << c.Scale.Z << ") position (" << c.Position.X
            << ", " << c.Position.Y << ", " << c.Position.Z << ")";
    }
}

TEST(Control3DLocalMatrix, ScaleThenRotationAboutTheCentreThenTranslation) {
    TControl3D control(nullptr);
    control.Scale().SetPoint({2, 2, 2});
    control.RotationAngle().SetPoint({0, 0, 90});
    control.Position().SetPoint({1, 0, 0});
    // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved to (1, 2, 0).
    EXPECT_TRUE(PointNear(TPoint3D(1, 0, 0) * control.LocalMatrix(), {1, 2, 0}));

    TControl3D pivoted(nullptr);
    // With the centre at (1, 0, 0), a 180-degree turn keeps the centre fixed and sends the origin
    // to (2, 0, 0). BuildLocalMatrix(false) leaves the centre out.
    pivoted.RotationCenter().SetPoint({1, 0, 0});
    pivoted.RotationAngle().SetPoint({0, 0, 180});
    EXPECT_TRUE(PointNear(TPoint3D(1, 0, 0) * pivoted.LocalMatrix(), {1, 0, 0})); // the centre stays
    EXPECT_TRUE(PointNear(TPoint3D(0, 0, 0) * pivoted.LocalMatrix(), {2, 0, 0}));
    EXPECT_TRUE(MatrixNear(pivoted.BuildLocalMatrix(false), Rz(180))); // the same rotation about the origin
}

TEST(Control3DRotation, AngleChangesTurnAboutTheControlsOwnAxesInXYZOrder) {
    TControl3D control(nullptr);
    control.RotationAngle().SetPoint({10, 20, 30});
    // Points are row vectors multiplied on the left of the matrix, so the Rx(10) factor written
    // last is the last turn applied.
    const TMatrix3D first = Rz(30) * Ry(20) * Rx(10);
    EXPECT_TRUE(MatrixNear(control.Quaternion().ToMatrix(), first));
    EXPECT_TRUE(MatrixNear(control.LocalMatrix(), first));
    // SavedRotationAngle keeps the angles last applied. The next change uses the difference from
    // them, so setting X to 55 turns by 55 - 10 = 45 degrees.
    EXPECT_EQ(control.SavedRotationAngle(), TPoint3D(10, 20, 30));

    // Only the difference is applied, on top of the current orientation.
    control.RotationAngle().SetX(55);
    // The difference is multiplied in front of the existing orientation, so it turns about the
    // control's own axes.
    EXPECT_TRUE(MatrixNear(control.LocalMatrix(), Rx(45) * first));
    control.RotationAngle().SetX(55); // the same value again: no further turn
    EXPECT_TRUE(MatrixNear(control.LocalMatrix(), Rx(45) * first));

    // All three within 0.0001 of zero: back to no rotation at all.
    control.RotationAngle().SetPoint({0.00005f, 0, -0.00005f});
    // Exact identity, not a near one: the quaternion is reset rather than rotated back.
    EXPECT_EQ(control.Quaternion(), TQuaternion3D::Identity());
    EXPECT_TRUE(MatrixNear(control.LocalMatrix(), TMatrix3D::Identity()));
}

TEST(Control3DRotation, AnOrientationSetDirectlyIsTurnedFurtherByTheNextAngleChange) {
    // What a loader does: quaternion from a matrix, angles set silently, saved angles zero.
    TControl3D control(nullptr);
    control.SetQuaternion(TQuaternion3D::FromMatrix(Ry(90)));
    control.RotationAngle().SetPointNoChange({0, 90, 0});
    control.SetSavedRotationAngle({0, 0, 0});
    control.MatrixChanged();
    EXPECT_TRUE(MatrixNear(control.LocalMatrix(), Ry(90)));

    control.RotationAngle().SetPoint({30, 90, 0}); // turns by (30, 90, 0) from the loaded orientation
    // With saved angles of zero, the whole new angle counts as the difference and is applied on
    // top of the loaded Ry(90).
    EXPECT_TRUE(MatrixNear(control.LocalMatrix(), Ry(90) * Rx(30) * Ry(90)));
}

// Grand -> Parent -> Child, each moved along one axis.
class Control3DTreeTest : public testing::Test {
protected:
    // The fields are destroyed in reverse order, Child first, so no control outlives its parent.
    Control3DTreeTest() {
        Parent.SetParent(&Grand);
        Child.SetParent(&Parent);
        Grand.Position().SetPoint({1, 0, 0});
        Parent.Position().SetPoint({0, 2, 0});
        Child.Position().SetPoint({0, 0, 3});
    }
    TControl3D Grand{nullptr};
    TControl3D Parent{nullptr};
    TControl3D Child{nullptr};
};

TEST_F(Control3DTreeTest, AbsoluteMatricesFollowEveryChangeAboveThem) {
    // The three translations add up to (1, 2, 3). After Grand moves to x = 10, the result is (10,
    // 2, 3).
    EXPECT_TRUE(PointNear(Child.AbsolutePosition(), {1, 2, 3}));
    Grand.Position().SetX(10);
    EXPECT_TRUE(PointNear(Child.AbsolutePosition(), {10, 2, 3}));
    Parent.Scale().SetPoint({2, 2, 2});
    // Parent's scale doubles Child's offset of 3 to 6. Parent's own translation of 2 is not
    // scaled.
    EXPECT_TRUE(PointNear(Child.AbsolutePosition(), {10, 2, 6}));
    EXPECT_TRUE(MatrixNear(Child.AbsoluteMatrix() * Child.InvAbsoluteMatrix(), TMatrix3D::Identity()));
    EXPECT_TRUE(PointNear(Child.AbsoluteToLocal(Child.LocalToAbsolute({1, 1, 1})), {1, 1, 1}));

    // Replacing the whole local matrix drops Parent's scale, so Child sits at (10, -5, 3) and its
    // inverse is the negated translation.
    Parent.SetLocalMatrix(TMatrix3D::CreateTranslation({0, -5, 0}));
    EXPECT_TRUE(PointNear(Child.AbsolutePosition(), {10, -5, 3}));
    EXPECT_TRUE(MatrixNear(Child.InvAbsoluteMatrix(), TMatrix3D::CreateTranslation({-10, 5, -3})));

    // Reparenting drops Parent's -5, so only Grand's x = 10 and Child's z = 3 remain.
    Child.SetParent(&Grand);
    EXPECT_TRUE(PointNear(Child.AbsolutePosition(), {10, 0, 3}));

    // A parent that is no 3D control breaks the chain.
    TSceneObject plain(nullptr);
    plain.SetParent(&Grand);
    Child.SetParent(&plain);
    EXPECT_TRUE(MatrixNear(Child.AbsoluteMatrix(), Child.LocalMatrix()));
    // Both links are cut before plain goes out of scope, ahead of the fixture's controls.
    Child.SetParent(nullptr);
    plain.SetParent(nullptr);
}

} // namespace
} // namespace velodra
