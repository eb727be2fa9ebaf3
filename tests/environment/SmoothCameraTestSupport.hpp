#pragma once
// Fixtures of the smooth camera controller's tests: a viewport stand-in (a framework control with
// the controller's viewport contract, counting its update brackets), a clock stepped by hand and a
// controller with a camera at (0, 0, -5) on that clock.
#include "environment/SmoothCameraController.hpp"
#include "platform/ui/Control.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace velodra::test {

class TBracketViewport : public TControl, public ISmoothCameraViewport {
public:
    using TControl::TControl;
    void BeginUpdate() override { ++Open; }
    void EndUpdate() override {
        --Open;
        ++Closed;
    }
    int Open = 0;   // brackets open now
    int Closed = 0; // brackets closed so far
};

class TStepClock {
public:
    std::int64_t Now = 1000;
    TMillisecondClock Function() {
        return [this] { return Now; };
    }
};

class SmoothCameraTest : public testing::Test {
protected:
    static constexpr std::int64_t TickMs = 33;

    SmoothCameraTest() {
        Controller.SetClock(Clock.Function());
        Camera->Position().SetPoint({0.0f, 0.0f, -5.0f});
        Controller.SetCamera(Camera);
    }
    // ACount timer ticks of TickMs each.
    void Tick(int ACount = 1) {
        for (int i = 0; i < ACount; ++i) {
            Clock.Now += TickMs;
            Controller.DoTimer();
        }
    }

    TStepClock Clock;
    TVelodraSmoothCameraController Controller{nullptr};
    TCamera* Camera = new TCamera(&Controller);
};

} // namespace velodra::test
