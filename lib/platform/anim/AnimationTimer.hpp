#pragma once
// The global animation timer: the one clock of every running TAnimation. Started animations
// register themselves; each step gives every registered animation, in registration order,
// ProcessTick with the seconds since its own previous step (or its start), read from the platform
// timer service (TPlatformServices::TimerService). Install a clock of your own there and step by
// hand: advancing it by T and stepping leaves every animation exactly in its state of time T.
//
// The timer is created with the first registration and steps from the message loop through a main
// thread TTimer that runs only while animations are registered. A stopped or finished animation
// leaves the list and costs nothing; a step works on a reusable copy of the list (animations may
// start, stop or delete others while it runs) and allocates nothing itself.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velodra {

class TAnimation;
class TTimer;

class TAnimationTimer {
public:
    ~TAnimationTimer();
    TAnimationTimer(const TAnimationTimer&) = delete;
    TAnimationTimer& operator=(const TAnimationTimer&) = delete;

    // The global timer; created on first use.
    static TAnimationTimer& Global();
    // Whether the global timer exists: an animation was started since the program began or since
    // the last Release.
    static bool Exists();
    // Frees the global timer and its TTimer (at shutdown, before the window system goes, or for a
    // clean slate); the next Start makes a new one. Raises Exception while animations are
    // registered or from inside a step.
    static void Release();

    // Steps per second: 60 by default, clamped to 5 .. 100. A step comes every 10 ms x
    // trunc(100 / rate); every step passes the real time elapsed, so speed does not depend on it.
    static int FrameRate();
    static void SetFrameRate(int AValue);
    // The interval of the steps in milliseconds.
    static std::uint32_t Interval();

    // TAnimation registers itself when it starts and leaves when it stops, finishes or goes. A
    // registered animation registering again counts its time from now. Register raises Exception
    // off the main thread.
    static void Register(TAnimation* AAnimation);
    static void CheckMainThread();
    static void Unregister(TAnimation* AAnimation);

    // The registered animations in registration order.
    const std::vector<TAnimation*>& Animations() const { return FAnimations; }

    // Runs one step now. A step started from inside a step (a handler that pumps messages) does
    // nothing. When handlers throw, the other animations are still stepped, the first exception is
    // raised afterwards and the others are logged.
    void Step();

    // See TAnimation::ForceStep. A clock that went back (another clock was installed) counts as
    // enough time passed.
    static bool ForceStep(double AMinDeltaTime);

private:
    TAnimationTimer();
    void Add(TAnimation* AAnimation);
    void Remove(TAnimation* AAnimation);

    std::vector<TAnimation*> FAnimations;
    // The copy a step walks; an animation removed during the step becomes nullptr there.
    std::vector<TAnimation*> FStepList;
    bool FStepping = false;
    std::optional<double> FLastForcedStep;
    std::unique_ptr<TTimer> FTimer;
};

} // namespace velodra
