/*
 * Tests a 3D transform control's local matrix. It covers how the matrix is rebuilt from position,
 * scale and rotation, and how a loaded matrix is split back into those parts. It also checks how
 * the "Rotation", "Angles" and "TransformMatrix" properties reach the control through the property
 * registry. Finally it checks how TTransformDef definitions load into a control and store from it.
 * Matrices are built from the helpers below and the Rx/Ry/Rz rotations, and most are compared with
 * a tolerance, since the rotations pass through quaternions and Euler angles.
 */
#include "SceneTestClasses.hpp"

#include "defs/TransformDef.hpp"
#include "platform/MathExpect.hpp"
#include "platform/TestSupport.hpp"
#include "platform/comp/PropertyPath.hpp"
#include "scene/EulerAngles.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velodra {
namespace {

using test::MatrixNear;
using test::MessageOf;
using test::PointNear;
using test::TTestTransform;

using test::Rx;
using test::Ry;
using test::Rz;
// Products of these helpers read left to right: the leftmost factor acts first on a point. For
// example, a child at (0, 0, 1) under Ry(90) * T(5, 0, 0) ends at (6, 0, 0).
TMatrix3D S(float AX, float AY, float AZ) { return TMatrix3D::CreateScaling({AX, AY, AZ}); }
TMatrix3D T(float AX, float AY, float AZ) { return TMatrix3D::CreateTranslation({AX, AY, AZ}); }

// Packs the quaternion as X, Y, Z, W into the vector form that SetRotation and the "Rotation"
// property take.
TVector3D AsVector(const TQuaternion3D& Q) { return {Q.X, Q.Y, Q.Z, Q.W}; }

// The cases bracket the rebuild's cut-offs. A scale deviation of 0.00005 is dropped but 0.0002 is
// kept. A position deviation of 0.0009 is dropped but 0.0011 is kept.
TEST(TransformRebuild, SmallScaleAndPositionDeviationsAreIgnoredAndTheCentreIsNot) {
    const struct {
        TPoint3D Scale, Position;
        TMatrix3D Expected;
    } cases[] = {
        {{1.00005f, 1, 1}, {0, 0, 0}, TMatrix3D::Identity()},
        {{1.0002f, 1, 1}, {0, 0, 0}, S(1.0002f, 1, 1)},
        {{1, 1, 1}, {0.0009f, 0, 0}, TMatrix3D::Identity()},
        {{1, 1, 1}, {0, 0, -0.0011f}, T(0, 0, -0.0011f)},
    };
    for (const auto& c : cases) {
        TTestTransform control(nullptr);
        // The NoChange setters raise no change event, so the only rebuild comes from SetRotation
        // below, and it reads these values.
        control.Scale().SetPointNoChange(c.Scale);
        control.Position().SetPointNoChange(c.Position);
        control.SetRotation(AsVector(TQuaternion3D::Identity()));
        // The tight 1e-7 tolerance is what separates a kept 1.0002 scale from identity.
        EXPECT_TRUE(MatrixNear(control.LocalMatrix(), c.Expected, 1e-7f));
    }

    // The engine's rebuild turns about the origin even when a rotation centre is set.
    TTestTransform pivoted(nullptr);
    pivoted.RotationCenter().SetPointNoChange({1, 0, 0});
    pivoted.SetRotation(AsVector(TQuaternion3D::FromMatrix(Rz(90))));
    EXPECT_TRUE(MatrixNear(pivoted.LocalMatrix(), Rz(90)));
}

TEST(TransformLocalMatrix, TakesPositionScaleAndRotationApartWithoutChangeEvents) {
    const struct {
        TMatrix3D Matrix;
        TPoint3D Position, Scale;
        TMatrix3D Rotation;
        TPoint3D Angles;
    } cases[] = {
        {T(0, -1, 0), {0, -1, 0}, {1, 1, 1}, TMatrix3D::Identity(), {0, 0, 0}},
        {S(2, 3, 4) * Rz(30) * T(1, 2, 3), {1, 2, 3}, {2, 3, 4}, Rz(30), {0, 0, 30}},
        // The angles are the second conversion's reading of the rotation.
        {Rx(30), {0, 0, 0}, {1, 1, 1}, Rx(30), {0, 30, 0}},
    };
    for (const auto& c : cases) {
        TTestTransform control(nullptr);
        // Angles of (5, 5, 5) are set first to show that loading a matrix overwrites them; the
        // pure-translation case expects (0, 0, 0).
        control.RotationAngle().SetPoint({5, 5, 5});
        control.SetLocalTransformMatrix(c.Matrix);
        // Exact equality: the matrix is kept as given rather than recomposed from the parts, which
        // would add rounding.
        EXPECT_EQ(control.LocalMatrix(), c.Matrix); // no change event rebuilt it
        EXPECT_TRUE(PointNear(control.Position().Point(), c.Position));
        EXPECT_TRUE(PointNear(control.Scale().Point(), c.Scale));
        EXPECT_TRUE(MatrixNear(control.Quaternion().ToMatrix(), c.Rotation));
        EXPECT_TRUE(PointNear(control.RotationAngle().Point(), c.Angles, 1e-3f));
        // The saved angle is reset to zero whatever angles were set before.
        EXPECT_EQ(control.SavedRotationAngle(), TPoint3D(0, 0, 0));
    }
    TTestTransform translated(nullptr);
    translated.SetLocalTransformMatrix(T(0, -1, 0));
    // A pure translation yields exactly the identity quaternion, with no floating-point residue.
    EXPECT_EQ(translated.Quaternion(), TQuaternion3D::Identity());
}

TEST(TransformLocalMatrix, ALaterAngleChangeTurnsTheLoadedOrientationFurther) {
    TTestTransform parent(nullptr), child(nullptr);
    child.SetParent(&parent);
    child.Position().SetPoint({0, 0, 1});
    EXPECT_TRUE(PointNear(child.AbsolutePosition(), {0, 0, 1}));

    // The child's (0, 0, 1) is turned by Ry(90) to (1, 0, 0), then moved by 5 along X.
    parent.SetLocalTransformMatrix(Ry(90) * T(5, 0, 0));
    EXPECT_TRUE(PointNear(child.AbsolutePosition(), {6, 0, 0}));
    parent.RotationAngle().SetPoint({30, 0, 0});
    // The new angle is laid on top of the loaded Ry(90), not in place of it, and the loaded
    // translation survives.
    EXPECT_TRUE(MatrixNear(parent.LocalMatrix(), Rx(30) * Ry(90) * T(5, 0, 0)));
    // Unhooks the child from the parent before both go out of scope.
    child.SetParent(nullptr);
}

TEST(TransformLocalMatrix, FromDefTakesWhatItIsAskedFor) {
    const TMatrix3D m = S(2, 2, 2) * Rz(90) * T(1, 2, 3);
    const struct {
        bool Position, Scale, Rotation;
        TPoint3D ExpectedPosition, ExpectedScale;
        TMatrix3D ExpectedRotation;
    } cases[] = {
        {true, true, true, {1, 2, 3}, {2, 2, 2}, Rz(90)},
        {false, false, false, {9, 9, 9}, {3, 3, 3}, TMatrix3D::Identity()},
        {true, false, true, {1, 2, 3}, {3, 3, 3}, Rz(90)}, // the matrix's own scale is taken off
    };
    for (const auto& c : cases) {
        TTestTransform control(nullptr);
        control.Position().SetPoint({9, 9, 9});
        control.Scale().SetPoint({3, 3, 3});
        control.RotationAngle().SetPoint({10, 0, 0});
        // The three flags pick which parts of m reach position, scale and rotation.
        control.SetLocalMatrixFromDef(m, c.Position, c.Scale, c.Rotation, false);
        // Whatever the flags, the local matrix becomes m itself.
        EXPECT_EQ(control.LocalMatrix(), m);
        EXPECT_TRUE(PointNear(control.Position().Point(), c.ExpectedPosition));
        EXPECT_TRUE(PointNear(control.Scale().Point(), c.ExpectedScale));
        EXPECT_TRUE(MatrixNear(control.Quaternion().ToMatrix(), c.ExpectedRotation));
        // When rotation is not taken, the angles end at zero, not at the (10, 0, 0) set before,
        // and the quaternion is identity.
        const TPoint3D angles = c.Rotation ? TPoint3D(0, 0, 90) : TPoint3D(0, 0, 0);
        EXPECT_TRUE(PointNear(control.RotationAngle().Point(), angles, 1e-3f));
        EXPECT_EQ(control.SavedRotationAngle(), TPoint3D(0, 0, 0));
    }

    TTestTransform dying(nullptr);
    dying.Destroying();
    // After Destroying the call does nothing, so the matrix stays at its identity start.
    dying.SetLocalMatrixFromDef(m, true, true, true, true);
    EXPECT_EQ(dying.LocalMatrix(), TMatrix3D::Identity());
}

TEST(TransformProperties, RotationAnglesAndMatrixGoThroughTheRegistry) {
    TTestTransform control(nullptr);
    control.RotationCenter().SetPointNoChange({1, 0, 0});
    // The rotation centre (1, 0, 0) again has no effect: the result is the bare Rz(90).
    SetPropertyValue(control, "Rotation", TValue(AsVector(TQuaternion3D::FromMatrix(Rz(90)))));
    EXPECT_TRUE(MatrixNear(control.LocalMatrix(), Rz(90)));
    // Rz(90) is read into the angles as (0, 0, 90).
    EXPECT_TRUE(PointNear(control.RotationAngle().Point(), {0, 0, 90}, 1e-3f));
    EXPECT_EQ(control.SavedRotationAngle(), TPoint3D(0, 0, 0));
    // Reading converts the angles back the other way: (0, 0, 90) is a quarter turn about Y.
    const TVector3D read = GetPropertyValue(control, "Rotation").AsType<TVector3D>();
    EXPECT_TRUE(MatrixNear(TQuaternion3D(read.X, read.Y, read.Z, read.W).ToMatrix(), Ry(90)));

    TTestTransform turned(nullptr);
    SetPropertyValue(turned, "Angles", TValue(TPoint3D(10, 0, 0)));
    // The second write replaces the first rather than adding to it, giving Rx(25), not Rx(35).
    SetPropertyValue(turned, "Angles", TValue(TPoint3D(25, 0, 0)));
    EXPECT_TRUE(MatrixNear(turned.LocalMatrix(), Rx(25)));
    EXPECT_EQ(GetPropertyValue(turned, "Angles").AsType<TPoint3D>(), TPoint3D(25, 0, 0));

    // Setting the matrix property splits it like SetLocalTransformMatrix, so the translation lands
    // exactly in Position.
    SetPropertyValue(turned, "TransformMatrix", TValue(T(0, -1, 0)));
    EXPECT_EQ(turned.Position().Point(), TPoint3D(0, -1, 0));
    EXPECT_EQ(GetPropertyValue(turned, "TransformMatrix").AsType<TMatrix3D>(), T(0, -1, 0));
}

TEST(TransformDefinition, OnlyTransformDefinitionsLoad) {
    TTestTransform control(nullptr);
    TCustomDef other;
    // A null pointer and a definition of the base type fail alike, with the same message.
    for (TCustomDef* def : {static_cast<TCustomDef*>(nullptr), &other}) {
        EXPECT_EQ(MessageOf([&] { control.LoadFromDefinition(def); }),
                  "unexpected definition - no transformdef submitted");
    }
    // A rejected definition is not remembered.
    EXPECT_EQ(control.Def, nullptr);
    control.StoreToDefinition(&other); // ignored

    // Without properties only the matrix is taken.
    TTransformDef def;
    def.Transform = S(2, 2, 2) * T(0, 4, 0);
    control.LoadFromDefinition(&def);
    EXPECT_EQ(control.Def, &def);
    EXPECT_EQ(control.LocalMatrix(), def.Transform);
    // With no properties, opacity, visibility and hit testing keep their defaults.
    EXPECT_EQ(control.Opacity(), 1.0f);
    EXPECT_TRUE(control.Visible());
    EXPECT_FALSE(control.HitTest());
}

TEST(TransformDefinition, PropertiesAreAppliedThroughTheSettersInTheirOrder) {
    using TCheck = std::function<bool(const TTestTransform&)>;
    const struct {
        const char* Key;
        TValue Value;
        TCheck Applied;
    } keys[] = {
        {"FrustumCullingCheck", TValue(false), [](const TTestTransform& c) { return !c.FrustumCullingCheck(); }},
        {"HitTest", TValue(true), [](const TTestTransform& c) { return c.HitTest(); }},
        {"Locked", TValue(true), [](const TTestTransform& c) { return c.Locked(); }},
        {"Opaque", TValue(false), [](const TTestTransform& c) { return !c.Opaque(); }},
        {"Opacity", TValue(0.5), [](const TTestTransform& c) { return c.Opacity() == 0.5f; }},
        {"VisibleContextMenu", TValue(false), [](const TTestTransform& c) { return !c.VisibleContextMenu(); }},
        {"TwoSide", TValue(true), [](const TTestTransform& c) { return c.TwoSide(); }},
        {"Visible", TValue(false), [](const TTestTransform& c) { return !c.Visible(); }},
        {"ZWrite", TValue(false), [](const TTestTransform& c) { return !c.ZWrite(); }},
        {"Projection", TValue(1), [](const TTestTransform& c) { return c.Projection() == TProjection::pjScreen; }},
        {"Cursor", TValue(-3), [](const TTestTransform& c) { return c.Cursor() == -3; }},
        {"DragMode", TValue(1), [](const TTestTransform& c) { return c.DragMode() == TDragMode::dmAutomatic; }},
        {"Position", TValue(TPoint3D(1, 2, 3)),
         [](const TTestTransform& c) { return c.Position().Point() == TPoint3D(1, 2, 3); }},
        {"Scale", TValue(TPoint3D(2, 2, 2)),
         [](const TTestTransform& c) { return c.Scale().Point() == TPoint3D(2, 2, 2); }},
        {"Width", TValue(4.0), [](const TTestTransform& c) { return c.Width() == 4.0f; }},
        {"Height", TValue(5), [](const TTestTransform& c) { return c.Height() == 5.0f; }},
        {"Depth", TValue(6.0f), [](const TTestTransform& c) { return c.Depth() == 6.0f; }},
    };
    TTransformDef def;
    for (const auto& k : keys) def.Properties.Set(k.Key, k.Value);
    TTestTransform control(nullptr);
    control.LoadFromDefinition(&def);
    // The key is streamed so that a failure names the property.
    for (const auto& k : keys) EXPECT_TRUE(k.Applied(control)) << k.Key;
    // Position (1, 2, 3) and Scale (2, 2, 2) each raise a change event, and the rebuilt matrix is
    // S(2, 2, 2) * T(1, 2, 3).
    EXPECT_EQ(control.LocalMatrix(), S(2, 2, 2) * T(1, 2, 3)); // the change events rebuilt it

    // A value of the wrong kind stops loading; what came before it stays applied.
    TTransformDef bad;
    bad.Properties.Set("Width", TValue(3.0)); // applied after Position, so never reached
    bad.Properties.Set("Opacity", TValue(0.5));
    // A string where a point is expected throws EInvalidCast.
    bad.Properties.Set("Position", TValue("1, 2, 3"));
    TTestTransform partly(nullptr);
    EXPECT_THROW(partly.LoadFromDefinition(&bad), EInvalidCast);
    // Opacity is applied before Position, so it is set, while Width keeps its default of 1.
    EXPECT_EQ(partly.Opacity(), 0.5f);
    EXPECT_EQ(partly.Width(), 1.0f);

    TTransformDef outOfRange;
    outOfRange.Properties.Set("Projection", TValue(7));
    // Projection 7 has no matching value and throws; this path calls ApplyDefProperties directly.
    EXPECT_THROW(partly.ApplyDefProperties(&outOfRange), EArgumentOutOfRangeException);
}

TEST(TransformDefinition, AHandMadeRotationAngleTurnsTheMatrixOrientationFurther) {
    TTransformDef def;
    def.Transform = Ry(90);
    def.Properties.Set("RotationAngle", TValue(TPoint3D(30, 0, 0)));
    TTestTransform control(nullptr);
    control.LoadFromDefinition(&def);
    // The stored angle turns the Ry(90) from the matrix further, the same way an angle change does
    // after SetLocalTransformMatrix.
    EXPECT_TRUE(MatrixNear(control.LocalMatrix(), Rx(30) * Ry(90)));
}

TEST(TransformDefinition, StoringAndLoadingRestoresTheControlExactly) {
    TTestTransform original(nullptr);
    original.Position().SetPoint({1, -2, 3});
    original.Scale().SetPoint({2, 1, 0.5f});
    original.RotationAngle().SetPoint({10, 20, 30});
    // The angles are set twice, and only the last value, (40, 20, 30), is stored.
    original.RotationAngle().SetPoint({40, 20, 30});
    original.SetOpacity(0.25f);
    original.SetVisible(false);
    original.SetWidth(3);
    original.SetCursor(4);

    TTransformDef def;
    // A key already in the definition survives storing.
    def.Properties.Set("Custom", TValue(7));
    original.StoreToDefinition(&def);
    EXPECT_EQ(def.Transform, original.LocalMatrix());
    const TProperties& stored = def.Properties;
    EXPECT_EQ(stored.Get("Custom"), TValue(7));
    // The stored class name is the test class's registered name.
    EXPECT_EQ(stored.Get("ExtendedClassName"), TValue("SceneTests.TTestTransform"));
    EXPECT_EQ(stored.Get("RotationAngle"), TValue(TPoint3D(40, 20, 30)));
    EXPECT_EQ(stored.Get("Position"), TValue(TPoint3D(1, -2, 3)));
    EXPECT_EQ(stored.Get("Opacity"), TValue(0.25f));
    EXPECT_EQ(stored.Get("Width"), TValue(3.0f));
    EXPECT_EQ(stored.Get("Visible"), TValue(false));
    EXPECT_EQ(stored.Get("Projection"), TValue(0));
    EXPECT_EQ(stored.Get("Cursor"), TValue(4));
    EXPECT_EQ(stored.Count(), 20); // "Custom", "ExtendedClassName" and the eighteen settings

    TTestTransform loaded(nullptr);
    loaded.LoadFromDefinition(&def);
    // Matrices are compared with a tolerance because loading recomposes them, but the angles come
    // back exactly.
    EXPECT_TRUE(MatrixNear(loaded.LocalMatrix(), original.LocalMatrix()));
    EXPECT_EQ(loaded.RotationAngle().Point(), original.RotationAngle().Point());
    EXPECT_EQ(loaded.Opacity(), 0.25f);
    EXPECT_FALSE(loaded.Visible());

    // Both turn alike from here on, and store the same.
    original.RotationAngle().SetPoint({40, 20, 75});
    loaded.RotationAngle().SetPoint({40, 20, 75});
    EXPECT_TRUE(MatrixNear(loaded.LocalMatrix(), original.LocalMatrix()));
    TTransformDef again;
    loaded.StoreToDefinition(&again);
    original.StoreToDefinition(&def);
    EXPECT_TRUE(MatrixNear(again.Transform, def.Transform));
    // After the same further turn, both controls store the same angles.
    EXPECT_EQ(again.Properties.Get("RotationAngle"), def.Properties.Get("RotationAngle"));
}

} // namespace
} // namespace velodra
