#pragma once
// Helpers of the UI tests: a timer-service clock the test steps by hand, installed for the test's
// lifetime, and a record of the mouse events a control received.
#include "platform/sys/MainThread.hpp"
#include "platform/sys/TimerService.hpp"
#include "platform/ui/Control.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace velodra::test {

class TManualClock final : public ITimerService {
public:
    TManualClock() { TPlatformServices::SetTimerService(this); }
    ~TManualClock() override { TPlatformServices::SetTimerService(nullptr); }
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;

    double GetTick() const override { return FNow; }
    void AdvanceMs(double AMilliseconds) { FNow += AMilliseconds / 1000.0; }

private:
    double FNow = 1000.0;
};

// The test thread is the main thread and the queue starts and ends empty.
class UiTest : public testing::Test {
protected:
    void SetUp() override {
        TMainThread::SetId(std::this_thread::get_id());
        TMainThread::DiscardPending();
    }
    void TearDown() override {
        TMainThread::DiscardPending();
        TMainThread::SetExceptionHandler(nullptr);
    }
    TManualClock Clock;
};

struct TMouseRecord {
    std::string Kind; // "down", "move", "up", "wheel"
    TShiftState Shift;
    float X = 0.0f;
    float Y = 0.0f;
    int WheelDelta = 0;
};

// Records every mouse event of AControl into AEvents.
inline void RecordMouse(TControl& AControl, std::vector<TMouseRecord>& AEvents) {
    AControl.OnMouseDown = [&AEvents](TObject*, TMouseButton, TShiftState s, float x, float y) {
        AEvents.push_back({"down", s, x, y, 0});
    };
    AControl.OnMouseMove = [&AEvents](TObject*, TShiftState s, float x, float y) { AEvents.push_back({"move", s, x, y, 0}); };
    AControl.OnMouseUp = [&AEvents](TObject*, TMouseButton, TShiftState s, float x, float y) {
        AEvents.push_back({"up", s, x, y, 0});
    };
    AControl.OnMouseWheel = [&AEvents](TObject*, TShiftState s, int delta, bool& handled) {
        AEvents.push_back({"wheel", s, 0, 0, delta});
        handled = true;
    };
}

} // namespace velodra::test
