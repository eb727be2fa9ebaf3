#pragma once
// The main form rendered headless (EGL, whether or not a display exists), its animation driven by a
// clock that only moves when told: the frame of animation time T is exactly the same on every run
// and machine.
#include "ModelView.hpp"

#include "platform/sys/TimerService.hpp"

#include <memory>
#include <string>

namespace velodra {

class TApplication;
class TBitmap;
class TForm1;
class TVelodraAnimation;

class TModelCapture {
public:
    // Builds the main form of AWidth x AHeight showing AView (the demonstration's reads brick-c.jpg
    // from the current folder); a framed view is framed for that size. What goes wrong on the way
    // raises with its reason.
    TModelCapture(int AWidth, int AHeight, TModelView AView = TModelView::Demonstration());
    ~TModelCapture();
    TModelCapture(const TModelCapture&) = delete;
    TModelCapture& operator=(const TModelCapture&) = delete;

    // The frame as the window shows it (skinned, FXAA applied) at animation time ASeconds (the
    // animation loops: ASeconds and ASeconds + its length show the same pose).
    const TBitmap& RenderAt(double ASeconds);
    TForm1& Form() const { return *FForm; }
    // The length in seconds of the animation that plays; 0 without one.
    double AnimationLength() const;

private:
    class TStillClock final : public ITimerService {
    public:
        double GetTick() const override { return Now; }
        double Now = 1000.0;
    };
    TVelodraAnimation* PlayingAnimation() const;

    TStillClock FClock;
    double FShown = 0.0; // the animation time of the last frame
    std::unique_ptr<TApplication> FApplication;
    TForm1* FForm = nullptr;
};

// Resident memory of this process in bytes (0 where the system does not tell).
std::size_t ResidentBytes();

} // namespace velodra
