/*
 * Tests how cameras and lights follow their 3D parents. A camera's view matrix aims at its target,
 * or along its own direction when it has none. A light joins or leaves a viewport's light list as
 * it or an ancestor is reparented or deleted. TLightListViewport records each AddLight and
 * RemoveLight call in order so the tests can read the list directly.
 */
#include "platform/scene/Camera.hpp"
#include "platform/scene/Dummy.hpp"
#include "platform/scene/Light.hpp"
#include "platform/scene/Viewport3D.hpp"
#include "platform/ui/Control.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace velodra;

namespace {

// A 2D control hosting 3D children, as a viewport does; it records its light list.
class TLightListViewport : public TControl, public IViewport3D {
public:
    using TControl::TControl;
    // Deleting children in this destructor body keeps the Lights member and the RemoveLight
    // override alive while dying lights leave.
    ~TLightListViewport() override { DeleteChildren(); }
    TContext3D* GetContext() const override { return nullptr; }
    void NeedRender() override {}
    void AddLight(TLight* ALight) override { Lights.push_back(ALight); }
    // std::erase removes every entry equal to ALight.
    void RemoveLight(TLight* ALight) override { std::erase(Lights, ALight); }
    std::vector<TLight*> Lights;
};

TEST(Camera, DefaultsAndTheViewMatrixLookAtTheTargetWithWorldMinusYUp) {
    TDummy pivot(nullptr);
    TCamera camera(nullptr);
    EXPECT_FLOAT_EQ(camera.AngleOfView(), 45.0f);
    EXPECT_EQ(camera.Position().Point(), TPoint3D(0, 0, -5));
    camera.SetParent(&pivot);
    camera.SetTarget(&pivot);
    const TMatrix3D view = camera.CameraMatrix();
    // Right-handed: the target lies ahead on the view's -Z axis, 5 units away.
    const TPoint3D target = TPoint3D(0, 0, 0) * view;
    EXPECT_NEAR(target.X, 0.0f, 1e-5f);
    EXPECT_NEAR(target.Y, 0.0f, 1e-5f);
    EXPECT_NEAR(target.Z, -5.0f, 1e-5f);
    // World -Y is up on the screen, +X is to the right.
    EXPECT_GT((TPoint3D(0, -1, 0) * view).Y, 0.0f);
    EXPECT_GT((TPoint3D(1, 0, 0) * view).X, 0.0f);
    // Moving the pivot moves the camera with it and keeps the target ahead.
    pivot.Position().SetPoint({3, 0, 0});
    const TPoint3D moved = TPoint3D(3, 0, 0) * camera.CameraMatrix();
    EXPECT_NEAR(moved.X, 0.0f, 1e-5f);
    EXPECT_NEAR(moved.Z, -5.0f, 1e-5f);
}

TEST(Camera, WithoutTargetItLooksAlongItsOwnAxisAndADeletedTargetIsForgotten) {
    TCamera camera(nullptr);
    camera.Position().SetPoint({0, 0, 0});
    // Whatever direction a quarter turn about Y gives, a point two units along it must sit two
    // units down the view's -Z axis.
    camera.RotationAngle().SetPoint({0, 90, 0});
    const TPoint3D ahead = camera.AbsoluteDirection() * 2.0f;
    EXPECT_NEAR((ahead * camera.CameraMatrix()).Z, -2.0f, 1e-5f);
    auto* target = new TDummy(nullptr);
    camera.SetTarget(target);
    // Deleting the target must reset the camera's Target to null.
    delete target;
    EXPECT_EQ(camera.Target(), nullptr);
}

TEST(Light, JoinsAndLeavesTheViewportsLightListInOrder) {
    TLightListViewport viewport(nullptr);
    TDummy* group = new TDummy(nullptr);
    auto* first = new TLight(nullptr);
    auto* second = new TLight(nullptr);
    first->SetParent(&viewport);
    // second's parent is not yet under the viewport, so second is listed only once group is
    // attached.
    second->SetParent(group);
    EXPECT_EQ(viewport.Lights, std::vector<TLight*>{first});
    group->SetParent(&viewport); // a light reaches the viewport through its 3D parent
    EXPECT_EQ(viewport.Lights, (std::vector<TLight*>{first, second}));
    first->SetParent(nullptr);
    EXPECT_EQ(viewport.Lights, std::vector<TLight*>{second});
    // Deleting a light removes it just as unparenting does.
    delete second;
    EXPECT_TRUE(viewport.Lights.empty());
    delete first;
    delete group;
}

TEST(Light, DescribesItselfInWorldSpace) {
    TDummy pivot(nullptr);
    pivot.Position().SetPoint({1, 2, 3});
    TLight light(nullptr);
    light.SetParent(&pivot);
    light.SetLightType(TLightType::Point);
    light.SetColor(TAlphaColors::Red);
    light.Position().SetPoint({0, 0, -5});
    light.RotationAngle().SetPoint({0, 90, 0});
    // World position is the pivot's (1, 2, 3) plus (0, 0, -5), giving (1, 2, -2). A point light
    // reports a spot cut-off of 180 degrees.
    const TLightDescription d = light.LightDescription();
    EXPECT_TRUE(d.Enabled);
    EXPECT_EQ(d.LightType, TLightType::Point);
    EXPECT_EQ(d.Color, TAlphaColors::Red);
    EXPECT_FLOAT_EQ(d.SpotCutOff, 180.0f);
    EXPECT_NEAR(d.Position.X, 1.0f, 1e-5f);
    EXPECT_NEAR(d.Position.Z, -2.0f, 1e-5f);
    EXPECT_NEAR(std::abs(d.Direction.X), 1.0f, 1e-5f) << "a quarter turn about Y points Z along X";
    EXPECT_NEAR(d.Direction.Length(), 1.0f, 1e-5f);
}

} // namespace
