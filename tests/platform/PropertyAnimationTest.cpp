/*
 * Tests TFloatAnimation writing a float property that it finds by a dotted path from its parent:
 * through a control's Position, through a named child, and as the objects on that path go away.
 * Each test builds a TWatchedControl under the fixture's Root and adds animations with a
 * one-second duration. StepMs advances the animation clock, so 250 ms is a quarter of the run.
 * Properties are set either through the animation's setters or, in the last test, by name through
 * the property registry.
 */
#include "AnimationTestSupport.hpp"

#include "platform/anim/PropertyAnimation.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/scene/Control3D.hpp"

#include <vector>

using namespace velodra;
using namespace velodra::test;

namespace {

// Counts the local-matrix rebuilds that Position's change event runs.
class TWatchedControl : public TControl3D {
public:
    using TControl3D::TControl3D;
    // Counts each rebuild, then calls the base so the local matrix is still rebuilt, which the
    // first test checks through LocalMatrix.
    void MatrixChanged() override {
        ++MatrixChanges;
        TControl3D::MatrixChanged();
    }
    int MatrixChanges = 0;
};

class PropertyAnimationTest : public AnimationTest {
protected:
    PropertyAnimationTest() {
        Control = new TWatchedControl(&Root);
        // The root owns the control as well as being set as its parent.
        Control->SetParent(&Root);
    }

    TFloatAnimation* NewFloatAnimation(TSceneObject* AParent, const std::string& APath, double AStart, double AStop) {
        auto* animation = new TFloatAnimation(&Root);
        animation->SetParent(AParent);
        animation->SetPropertyName(APath);
        animation->SetDuration(1.0);
        animation->SetStartValue(AStart);
        animation->SetStopValue(AStop);
        return animation;
    }

    TWatchedControl* Control;
};

// Start overwrites the 9 with the start value 0. After 250 ms, x is 0 + 4 * 0.25 = 1. After
// another 1000 ms, it stops at 4 and the animation ends. That gives three matrix rebuilds: at
// start, at 250 ms and at the end.
TEST_F(PropertyAnimationTest, MovesPositionXThroughTheRealSetter) {
    auto* animation = NewFloatAnimation(Control, "Position.X", 0.0, 4.0);
    ASSERT_TRUE(animation->PropertyTarget());
    EXPECT_EQ(animation->PropertyTarget().Instance, &Control->Position());
    Control->Position().SetX(9.0f);
    const int before = Control->MatrixChanges;
    animation->Start();
    EXPECT_EQ(Control->Position().X(), 0.0f) << "the start value shows at once";
    StepMs(250);
    EXPECT_EQ(Control->Position().X(), 1.0f);
    EXPECT_EQ(Control->LocalMatrix().m41(), 1.0f) << "the change event rebuilt the local matrix";
    StepMs(1000);
    EXPECT_EQ(Control->Position().X(), 4.0f);
    EXPECT_EQ(Control->MatrixChanges - before, 3);
    EXPECT_FALSE(animation->Running());
}

TEST_F(PropertyAnimationTest, APathThroughANamedChildAndStartFromCurrent) {
    auto* bone = new TWatchedControl(Control);
    bone->SetParent(Control);
    bone->SetName("Bone1");
    bone->Position().SetY(2.0f);
    // The lower-case "bone1" still finds the child named "Bone1". Starting from the current value
    // turns the start value into 2, so after 500 ms y = 2 + (4 - 2) * 0.5 = 3.
    auto* animation = NewFloatAnimation(Control, "bone1.Position.Y", 0.0, 4.0);
    animation->SetStartFromCurrent(true);
    animation->Start();
    StepMs(500);
    EXPECT_EQ(bone->Position().Y(), 3.0f);
    EXPECT_EQ(animation->StartValue(), 2.0);
    EXPECT_EQ(Control->Position().Y(), 0.0f);
}

TEST_F(PropertyAnimationTest, APathThatNamesNoWritableFloatWritesNothing) {
    // Unknown member or child, a property that is not a float ("Visible", the record
    // "Position.Point"), an empty path, and a trailing dot: the animation keeps running but
    // changes nothing.
    for (const char* path : {"Position.Nope", "Nope.X", "Visible", "Position.Point", "", "Position."}) {
        SCOPED_TRACE(path);
        auto* animation = NewFloatAnimation(Control, path, 0.0, 1.0);
        animation->Start();
        StepMs(500);
        EXPECT_TRUE(animation->Running());
        EXPECT_TRUE(Control->Visible());
        EXPECT_EQ(Control->Position().Point(), TPoint3D(0, 0, 0));
        delete animation;
    }
}

TEST_F(PropertyAnimationTest, ThePathFollowsTheParentAndObjectsThatGo) {
    auto* bone = new TWatchedControl(Control);
    bone->SetParent(Control);
    bone->SetName("Bone");
    // The target is found as soon as the path and parent are set, before Start.
    auto* animation = NewFloatAnimation(Control, "Bone.Position.Z", 0.0, 2.0);
    EXPECT_EQ(animation->PropertyTarget().Instance, &bone->Position());
    animation->Start();
    StepMs(250);
    EXPECT_EQ(bone->Position().Z(), 0.5f);
    // After the bone is gone, the animation keeps running with no target.
    delete bone; // on the path of a running animation
    StepMs(250);
    EXPECT_TRUE(animation->Running());

    auto* other = new TWatchedControl(&Root);
    other->SetParent(&Root);
    animation->SetPropertyName("Position.Z");
    animation->SetParent(other);
    EXPECT_EQ(animation->PropertyTarget().Instance, &other->Position());
    // 750 ms have passed in all, so Z = 2 * 0.75 = 1.5 on the new parent.
    StepMs(250);
    EXPECT_EQ(other->Position().Z(), 1.5f);
    // Deleting the parent clears both the target and the animation's Parent.
    delete other; // the parent itself
    EXPECT_FALSE(animation->PropertyTarget());
    EXPECT_EQ(animation->Parent(), nullptr);
}

TEST_F(PropertyAnimationTest, PropertiesAreRegisteredForStoredDescriptions) {
    auto* animation = new TFloatAnimation(&Root);
    animation->SetParent(Control);
    // Sets the path, stop value and duration by property name, as a stored description would.
    SetPropertyValue(*animation, "PropertyName", TValue("Position.Y"));
    SetPropertyValue(*animation, "StopValue", TValue(2.0));
    SetPropertyValue(*animation, "Duration", TValue(1.0));
    EXPECT_EQ(animation->PropertyTarget().Instance, &Control->Position());
    EXPECT_EQ(animation->StopValue(), 2.0);
    const TMetaClass* created = TMetaClass::FindClass("Platform.Animation.TFloatAnimation");
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->CanCreate());
    EXPECT_TRUE(created->InheritsFrom(TCustomPropertyAnimation::StaticClass()));
    // Enabled starts the animation. Halfway to a stop value of 2, the result is 1, so the start
    // value left unset counts as 0.
    SetPropertyValue(*animation, "Enabled", TValue(true));
    StepMs(500);
    EXPECT_EQ(Control->Position().Y(), 1.0f);
}

} // namespace
