#pragma once
// The demonstration rendered headless (EGL, whether or not a display exists), its animation driven
// by a clock that only moves when told: the frame of animation time T is exactly the same on every
// run and machine.
#include "platform/sys/TimerService.hpp"

#include <memory>
#include <string>

namespace velodra {

class TApplication;
class TBitmap;
class TForm1;

class TDemoCapture {
public:
    // Builds the demonstration's form of AWidth x AHeight in the current folder (which must hold
    // brick-c.jpg); what goes wrong on the way raises with its reason.
    TDemoCapture(int AWidth, int AHeight);
    ~TDemoCapture();
    TDemoCapture(const TDemoCapture&) = delete;
    TDemoCapture& operator=(const TDemoCapture&) = delete;

    // The frame as the window shows it (skinned, FXAA applied) at animation time ASeconds (the
    // animation loops: ASeconds and ASeconds + its length show the same pose).
    const TBitmap& RenderAt(double ASeconds);
    TForm1& Form() const { return *FForm; }

private:
    class TStillClock final : public ITimerService {
    public:
        double GetTick() const override { return Now; }
        double Now = 1000.0;
    };

    TStillClock FClock;
    double FShown = 0.0; // the animation time of the last frame
    std::unique_ptr<TApplication> FApplication;
    TForm1* FForm = nullptr;
};

// Resident memory of this process in bytes (0 where the system does not tell).
std::size_t ResidentBytes();

} // namespace velodra
