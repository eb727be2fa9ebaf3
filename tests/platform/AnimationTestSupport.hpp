#pragma once
// Helpers of the animation tests: a root that stands for a form, an animation that writes down what
// it is asked to do, and a fixture whose clock the test steps by hand with a fresh global timer.
#include "TestSupport.hpp"
#include "UiTestSupport.hpp"

#include "platform/anim/Animation.hpp"
#include "platform/anim/AnimationTimer.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace velodra::test {

// The top of a tree, as a form is.
class TTestRoot : public TSceneObject {
public:
    using TSceneObject::TSceneObject;
    bool IsRoot() const override { return true; }
};

// Notes "first" for each first frame and the normalized time (two decimals) of each process step.
class TRecordingAnimation : public TAnimation {
public:
    using TAnimation::TAnimation;

    void FirstFrame() override { Events.emplace_back("first"); }
    void ProcessAnimation() override {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(NormalizedTime()));
        Events.emplace_back(text);
    }
    void DoFinish() override {
        ++Finishes;
        TAnimation::DoFinish();
    }

    std::vector<std::string> Events;
    int Finishes = 0;
};

class AnimationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        TAnimationTimer::Release();
        TAnimationTimer::SetFrameRate(60);
    }

    // Advances the clock by AMilliseconds and runs one step of the global timer.
    void StepMs(double AMilliseconds) {
        Clock.AdvanceMs(AMilliseconds);
        TAnimationTimer::Global().Step();
    }

    // A recording animation of one second under the root.
    TRecordingAnimation* NewAnimation(double ADuration = 1.0) {
        auto* animation = new TRecordingAnimation(&Root);
        animation->SetParent(&Root);
        animation->SetDuration(ADuration);
        return animation;
    }

    TTestRoot Root{nullptr};
};

} // namespace velodra::test
