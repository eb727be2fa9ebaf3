#pragma once
// TAnimation: an animation driven by time. It is a scene object so that it hangs under the control
// it animates. Start puts it on the global animation timer (AnimationTimer.hpp), whose steps move
// its current time by the seconds elapsed and run its process step: ProcessAnimation (the work of
// the subclass) and then OnProcess.
//
// Timeline, for a Duration D above 0:
//  - Start: time := 0 (D when Inverse) and the delay begins. Without delay the first frame runs and
//    the animation is processed at once, so its starting values show before the first step.
//  - A pending delay counts down first. The step in which it runs out starts the animation (time
//    reset, first frame) and goes on with the rest of that step's seconds.
//  - Forward past D: a looping animation restarts at 0 (the step at the wrap shows time 0; D itself
//    shows only when a step lands exactly on it); with AutoReverse it turns back at D instead
//    (once without Loop, for ever with it); otherwise it ends at D. Backward (Inverse, or after a
//    turn) is the mirror image at 0.
//  - Ending by itself: Running becomes false, the animation leaves the timer and OnFinish fires.
//
// Stop freezes the animation where it is: it leaves the timer, nothing more is processed, the
// values of its current time stay, and OnFinish fires. (A driver that stops its animations wants
// the poses to stay.) Stop is virtual; StopAtEnd shows the end first.
//
// Start does nothing while the parent is a control that is not visible. An animation that is not
// inside a form (no Root), or whose Duration is not above 0, cannot run: Start processes it once at
// its end (normalized time 1; 0 with Inverse) and it finishes at once.
//
// The state (current time, pending delay, tick counter) is public: a driver may run animations from
// a clock of its own by writing it and calling the process steps itself.
//
// Main thread only.
#include "platform/anim/Interpolation.hpp"
#include "platform/comp/Events.hpp"
#include "platform/comp/SceneObject.hpp"

#include <cstdint>
#include <string>

namespace velodra {

class TAnimationTimer;

class TAnimation : public TSceneObject {
    VELODRA_CLASS(TAnimation, TSceneObject)
public:
    explicit TAnimation(TComponent* AOwner);
    ~TAnimation() override;

    // Registered: Enabled, Loop, AutoReverse, Inverse, Pause (booleans); Duration, Delay (floats);
    // Interpolation, AnimationType (ordinals); Trigger, TriggerInverse (strings).
    static void RegisterProperties(TPropertyRegistrar<TAnimation>& R);

    // Setting Enabled starts (true) or stops (false) the animation. Setting the value it already has
    // does nothing, so an animation that ended by itself while enabled starts again only after
    // Enabled was false. While the component is being loaded, read or designed only the value is
    // kept; Loaded starts an enabled animation.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);

    // Seconds; 0.2 by default.
    double Duration() const { return FDuration; }
    void SetDuration(double AValue) { FDuration = AValue; }
    // Seconds before the animation starts moving; 0 by default, negative counts as 0.
    double Delay() const { return FDelay; }
    void SetDelay(double AValue) { FDelay = AValue; }
    bool Loop() const { return FLoop; }
    void SetLoop(bool AValue) { FLoop = AValue; }
    bool AutoReverse() const { return FAutoReverse; }
    void SetAutoReverse(bool AValue) { FAutoReverse = AValue; }
    // Runs from D back to 0. The turns of AutoReverse do not change it.
    bool Inverse() const { return FInverse; }
    void SetInverse(bool AValue) { FInverse = AValue; }
    TInterpolationType Interpolation() const { return FInterpolation; }
    void SetInterpolation(TInterpolationType AValue) { FInterpolation = AValue; }
    TAnimationType AnimationType() const { return FAnimationType; }
    void SetAnimationType(TAnimationType AValue) { FAnimationType = AValue; }
    // Kept for stored descriptions; not evaluated.
    std::string Trigger;
    std::string TriggerInverse;

    // Raised after each process step, and when the animation stops running (by itself or by Stop).
    TNotifyEvent OnProcess;
    TNotifyEvent OnFinish;

    // Starts the animation from its beginning (see the top of this file); a running one starts over.
    // Exception off the main thread (nothing is processed then).
    virtual void Start();
    // Freezes a running animation where it is; nothing for one that is not running.
    virtual void Stop();
    // Stops a running animation at the end it is heading for (D forward, 0 backward), processing
    // that end once first.
    void StopAtEnd();

    bool Running() const { return FRunning; }
    // A paused animation stays on the timer but its steps do nothing; resuming goes on from where
    // it was (the paused time does not count).
    bool Pause() const { return FPause; }
    void SetPause(bool AValue) { FPause = AValue; }

    // Seconds from the start of the timeline (0 .. D).
    double CurrentTime() const { return FTime; }
    void SetCurrentTime(double AValue) { FTime = AValue; }
    // Seconds of delay still pending.
    double DelayTime() const { return FDelayTime; }
    void SetDelayTime(double AValue) { FDelayTime = AValue; }
    // Steps processed since the last Start.
    std::int64_t TickCount() const { return FTickCount; }
    void SetTickCount(std::int64_t AValue) { FTickCount = AValue; }
    // The interpolated fraction of the timeline: CurrentTime / Duration through Interpolation (not
    // clamped); 0 while a delay is pending or when Duration is not above 0.
    float NormalizedTime() const;

    // One timer step: ADeltaTime seconds passed (ATime is the clock's tick). Nothing unless running
    // and not paused; a negative or undefined ADeltaTime counts as 0.
    virtual void ProcessTick(double ATime, double ADeltaTime);

    // The steps of processing, for the timer and for drivers of their own.
    // Runs when the animation starts moving (after Start or the delay): nothing here.
    virtual void FirstFrame() {}
    // Applies the current time: nothing here.
    virtual void ProcessAnimation() {}
    // Raises OnProcess / OnFinish.
    virtual void DoProcess();
    virtual void DoFinish();

    // Runs one step of the global animation timer now, for a caller that cannot wait for it: true
    // without effect when no animation was ever started (there is no timer); false when less than
    // AMinDeltaTime seconds passed since the previous forced step; else true after the step.
    static bool ForceStep(double AMinDeltaTime);

    void Loaded() override;

private:
    friend class TAnimationTimer;

    bool ParentHidden() const;
    // Processes the end once and finishes without running on the timer.
    void ProcessAtEnd(double AEndTime);
    // Moves the time by ADeltaTime along the timeline; true when the animation ended.
    bool Advance(double ADeltaTime);
    void Finish();

    bool FEnabled = false;
    double FDuration = 0.2;
    double FDelay = 0.0;
    bool FLoop = false;
    bool FAutoReverse = false;
    bool FInverse = false;
    TInterpolationType FInterpolation = TInterpolationType::Linear;
    TAnimationType FAnimationType = TAnimationType::In;

    bool FRunning = false;
    bool FPause = false;
    double FTime = 0.0;
    double FDelayTime = 0.0;
    std::int64_t FTickCount = 0;
    // Direction of the current pass, and whether AutoReverse has turned since Start.
    bool FBackwards = false;
    bool FTurned = false;
    // Set while ProcessAtEnd processes an animation of no length, whose end is still normalized 1.
    bool FAtEnd = false;
    // The clock tick of the animation's previous timer step (or of its start).
    double FTimerTick = 0.0;
};

} // namespace velodra
