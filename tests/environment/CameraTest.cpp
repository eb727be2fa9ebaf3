/*
 * Tests a camera's loading from a camera definition, its updates and its copying from another
 * camera. Loading takes the definition's name, angle of view, placement and a target looked up
 * among global components. A missing definition is reported as an error. Moving or turning the
 * camera marks it as needing an update, and the reflected property reports the same. AssignFrom
 * copies a source camera's absolute view and ignores anything that is not a camera.
 */
#include "environment/Camera.hpp"

#include "defs/SceneObjectDefs.hpp"
#include "platform/TestSupport.hpp"
#include "platform/comp/Property.hpp"
#include "platform/scene/Dummy.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

// Each test gets a global dummy as the target and a global component with no 3D control. The
// definition names that dummy as its target and places the camera by turning it 90 degrees about Y
// and then moving it by (1, 2, 3).
class VelodraCameraLoad : public testing::Test {
protected:
    VelodraCameraLoad() {
        Target.SetName("CameraLoadTarget");
        NotAControl.SetName("CameraLoadNotAControl");
        Def.Id = "main camera";
        Def.FOV = 60.0f;
        Def.Target = "CameraLoadTarget";
        // The rotation comes before the translation, so the expected position stays (1, 2, 3) and
        // the view direction lies along the X axis.
        Def.Transform = TMatrix3D::CreateRotationY(DegToRad(90.0f)) * TMatrix3D::CreateTranslation({1, 2, 3});
    }
    TDummy Target{nullptr};            // named without owner: a global component
    TComponent NotAControl{nullptr};   // global, but no 3D control
    TCameraDef Def;
    TVelodraCamera Camera{nullptr};
};

TEST_F(VelodraCameraLoad, TakesNameTargetAngleAndPlacement) {
    // The camera's own definition is read before loading, so the test can check that loading
    // points Def at the given definition and leaves SelfDef as it was.
    TCameraDef* self = Camera.SelfDef();
    Camera.LoadFromDefinition(&Def);
    EXPECT_EQ(Camera.Def(), &Def);
    EXPECT_EQ(Camera.SelfDef(), self);
    // The id "main camera" is expected back with its space turned into an underscore.
    EXPECT_EQ(Camera.Name(), "main_camera");
    EXPECT_EQ(Camera.Target(), &Target);
    EXPECT_EQ(Camera.AngleOfView(), 60.0f);
    EXPECT_EQ(Camera.Position().Point(), TPoint3D(1, 2, 3));
    EXPECT_TRUE(SamePoint(Camera.AbsoluteMatrix().Row(3), TPoint3D(1, 2, 3), 1e-6f));
    // Either sign along X is accepted, so the test does not fix which way a camera looks along its
    // turned axis.
    EXPECT_TRUE(SamePoint(Camera.AbsoluteDirection(), TPoint3D(1, 0, 0), 1e-5f) ||
                SamePoint(Camera.AbsoluteDirection(), TPoint3D(-1, 0, 0), 1e-5f));
}

TEST_F(VelodraCameraLoad, ATargetThatIsNoSceneControlGivesNone) {
    // The three names are a component without a 3D control, a name no component has, and the empty
    // string. The target is set again before each load, so the load itself must clear it.
    for (const char* name : {"CameraLoadNotAControl", "NoSuchComponent", ""}) {
        Camera.SetTarget(&Target);
        Def.Target = name;
        Camera.LoadFromDefinition(&Def);
        EXPECT_EQ(Camera.Target(), nullptr) << name;
    }
}

// A name given before loading must not be replaced by the definition's id.
TEST_F(VelodraCameraLoad, ANamedCameraKeepsItsName) {
    Camera.SetName("Kept");
    Camera.LoadFromDefinition(&Def);
    EXPECT_EQ(Camera.Name(), "Kept");
}

TEST_F(VelodraCameraLoad, NoDefinitionIsAnError) {
    // MessageOf returns the message of what the call throws. After the failed load, Def still
    // points at the camera's own definition.
    EXPECT_EQ(test::MessageOf([&] { Camera.LoadFromDefinition(nullptr); }), "camera definition not assigned");
    EXPECT_EQ(Camera.Def(), Camera.SelfDef());
}

TEST(VelodraCamera, PlacementChangesSetUpdateNeeded) {
    TVelodraCamera camera(nullptr);
    // A newly made camera starts with no update pending.
    EXPECT_FALSE(camera.UpdateNeeded());
    camera.Position().SetX(1.0f);
    EXPECT_TRUE(camera.UpdateNeeded());
    TVelodraCamera turned(nullptr);
    turned.RotationAngle().SetY(30.0f);
    EXPECT_TRUE(turned.UpdateNeeded());
    // The reflected UpdateNeeded property must agree with the accessor.
    EXPECT_TRUE(turned.ClassType().FindProperty("UpdateNeeded")->GetValue(turned).AsType<bool>());
}

TEST(VelodraCamera, PerspectiveMatrixHasNoComputation) {
    TVelodraCamera camera(nullptr);
    // An empty message means the direct accessor throws nothing, while reading the same value
    // through the reflected property must throw.
    EXPECT_EQ(test::MessageOf([&] { (void)camera.PerspectiveMatrix(); }), "");
    EXPECT_THROW((void)camera.ClassType().FindProperty("PerspectiveMatrix")->GetValue(camera), Exception);
}

TEST(VelodraCamera, AssignFromTakesAnotherCamerasView) {
    TDummy pivot(nullptr);
    pivot.Position().SetPoint({10, 0, 0});
    TDummy target(nullptr);
    TCamera source(nullptr);
    source.SetParent(&pivot);
    source.RotationAngle().SetPoint({0, 45, 0});
    source.SetTarget(&target);
    source.SetAngleOfView(30.0f);

    TVelodraCamera camera(nullptr);
    camera.RotationAngle().SetPoint({20, 0, 0});
    camera.AssignFrom(&source);
    // The camera takes the source's absolute position: the pivot's 10 in X together with the Z of
    // -5 that a new camera has.
    EXPECT_EQ(camera.Position().Point(), TPoint3D(10, 0, -5));
    EXPECT_EQ(camera.RotationAngle().Point(), TPoint3D(0, 45, 0));
    // Turned from no rotation, not from the 20 degrees about X it had.
    EXPECT_TRUE(SamePoint(camera.AbsoluteUp(), TPoint3D(0, 1, 0), 1e-5f));
    EXPECT_EQ(camera.Target(), &target);
    EXPECT_EQ(camera.AngleOfView(), 30.0f);
    EXPECT_TRUE(camera.UpdateNeeded());
    source.SetParent(nullptr);
}

TEST(VelodraCamera, AssignFromAnythingElseChangesNothing) {
    TVelodraCamera camera(nullptr);
    TDummy dummy(nullptr);
    dummy.Position().SetPoint({1, 1, 1});
    camera.AssignFrom(&dummy);
    camera.AssignFrom(nullptr);
    // Neither the dummy nor null is copied, so the camera keeps its default position and has no
    // pending update.
    EXPECT_EQ(camera.Position().Point(), TPoint3D(0, 0, -5));
    EXPECT_FALSE(camera.UpdateNeeded());
}

} // namespace
} // namespace velodra
