/*
 * Runs one time-based animation. Start resets the state and either plays the end frame at once or
 * registers the object with TAnimationTimer, which then calls ProcessTick. ProcessTick counts down
 * the delay, then Advance moves FTime forward or backward through auto-reverse and looping. The
 * OnProcess and OnFinish handlers run after each step and at the end. The destructor unregisters,
 * so the timer keeps no freed animation.
 */
#include "platform/anim/Animation.hpp"

#include "platform/anim/AnimationTimer.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/scene/Control3D.hpp"
#include "platform/ui/Control.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TAnimation, "Platform.Animation")

void TAnimation::RegisterProperties(TPropertyRegistrar<TAnimation>& R) {
    R.Add("Enabled", &TAnimation::Enabled, &TAnimation::SetEnabled);
    R.Add("Duration", &TAnimation::Duration, &TAnimation::SetDuration);
    R.Add("Delay", &TAnimation::Delay, &TAnimation::SetDelay);
    R.Add("Loop", &TAnimation::Loop, &TAnimation::SetLoop);
    R.Add("AutoReverse", &TAnimation::AutoReverse, &TAnimation::SetAutoReverse);
    R.Add("Inverse", &TAnimation::Inverse, &TAnimation::SetInverse);
    R.Add("Pause", &TAnimation::Pause, &TAnimation::SetPause);
    // The two enumerations are stored as ordinals and turned back through EnumFromOrdinal.
    R.Add("Interpolation", [](TAnimation& a) { return static_cast<std::int32_t>(a.Interpolation()); },
          [](TAnimation& a, std::int32_t v) {
              a.SetInterpolation(EnumFromOrdinal(v, TInterpolationType::Bounce, "interpolation type"));
          });
    R.Add("AnimationType", [](TAnimation& a) { return static_cast<std::int32_t>(a.AnimationType()); },
          [](TAnimation& a, std::int32_t v) {
              a.SetAnimationType(EnumFromOrdinal(v, TAnimationType::InOut, "animation type"));
          });
    R.Add("Trigger", [](TAnimation& a) { return a.Trigger; }, [](TAnimation& a, std::string v) { a.Trigger = std::move(v); });
    R.Add("TriggerInverse", [](TAnimation& a) { return a.TriggerInverse; },
          [](TAnimation& a, std::string v) { a.TriggerInverse = std::move(v); });
}

TAnimation::TAnimation(TComponent* AOwner) : TSceneObject(AOwner) {}

TAnimation::~TAnimation() { TAnimationTimer::Unregister(this); }

void TAnimation::SetEnabled(bool AValue) {
    if (AValue == FEnabled) return;
    FEnabled = AValue;
    const TComponentState& state = ComponentState();
    // While loading, reading or designing, only the flag changes; Loaded starts an enabled
    // animation later, except at design time.
    if (state.Contains(TComponentStateFlag::csLoading) || state.Contains(TComponentStateFlag::csReading) ||
        state.Contains(TComponentStateFlag::csDesigning)) {
        return;
    }
    if (AValue) Start();
    else Stop();
}

void TAnimation::Loaded() {
    TSceneObject::Loaded();
    if (FEnabled && !ComponentState().Contains(TComponentStateFlag::csDesigning)) Start();
}

bool TAnimation::ParentHidden() const {
    if (const auto* control = dynamic_cast<const TControl3D*>(Parent())) return !control->Visible();
    if (const auto* control = dynamic_cast<const TControl*>(Parent())) return !control->Visible();
    return false;
}

void TAnimation::Start() {
    TAnimationTimer::CheckMainThread();
    // While destroying or with a hidden parent, Start does nothing. A running animation is taken
    // off the timer and started over from scratch.
    if (IsDestroying() || ParentHidden()) return;
    if (FRunning) {
        FRunning = false;
        TAnimationTimer::Unregister(this);
    }
    FPause = false;
    FTickCount = 0;
    FBackwards = FInverse;
    FTurned = false;
    // With no root or a duration of zero or less, no ticks are needed: the end frame plays at once
    // (time 0 when inverse).
    if (!Root() || FDuration <= 0.0) {
        ProcessAtEnd(FInverse ? 0.0 : FDuration);
        return;
    }
    FTime = FInverse ? FDuration : 0.0;
    // A negative delay counts as none.
    FDelayTime = std::max(FDelay, 0.0);
    FRunning = true;
    // On the timer before anything runs, so that a handler that stops it takes it off again.
    TAnimationTimer::Register(this);
    if (FDelayTime <= 0.0) {
        FirstFrame();
        ProcessAnimation();
        DoProcess();
    }
}

// Plays one final frame at AEndTime with FAtEnd set, so NormalizedTime reports the end. FirstFrame
// runs only when the animation was not yet running. If a handler throws, the animation is still
// finished before the exception passes on.
void TAnimation::ProcessAtEnd(double AEndTime) {
    const bool starting = !FRunning;
    FRunning = true;
    FDelayTime = 0.0;
    FTime = AEndTime;
    FAtEnd = true;
    try {
        if (starting) FirstFrame();
        ProcessAnimation();
        DoProcess();
    } catch (...) {
        FAtEnd = false;
        if (FRunning) Finish();
        throw;
    }
    FAtEnd = false;
    // A handler may have stopped it already.
    if (FRunning) Finish();
}

void TAnimation::Stop() {
    if (!FRunning) return;
    Finish();
}

void TAnimation::StopAtEnd() {
    if (!FRunning) return;
    ProcessAtEnd(FBackwards ? 0.0 : FDuration);
}

void TAnimation::Finish() {
    FRunning = false;
    FPause = false;
    TAnimationTimer::Unregister(this);
    DoFinish();
}

// Returns 0 during the delay. For example, FTime 0.5 of duration 2 maps to InterpolateValue(0.25,
// ...).
float TAnimation::NormalizedTime() const {
    if (FDelayTime > 0.0) return 0.0f;
    if (FDuration <= 0.0) return FAtEnd && !FBackwards ? 1.0f : 0.0f;
    return static_cast<float>(InterpolateValue(FTime / FDuration, FInterpolation, FAnimationType));
}

void TAnimation::ProcessTick(double /*ATime*/, double ADeltaTime) {
    if (!FRunning || FPause) return;
    ++FTickCount;
    // Negative deltas count as no time.
    double delta = ADeltaTime > 0.0 ? ADeltaTime : 0.0;
    if (FDelayTime > 0.0) {
        FDelayTime -= delta;
        if (FDelayTime > 0.0) return;
        // The seconds past the end of the delay already count.
        delta = -FDelayTime;
        FDelayTime = 0.0;
        FTime = FInverse ? FDuration : 0.0;
        FirstFrame();
    }
    const bool ended = Advance(delta);
    // Unregistered before the handlers run, so a handler that calls Start registers it anew, and
    // DoFinish is then skipped.
    if (ended) TAnimationTimer::Unregister(this);
    ProcessAnimation();
    DoProcess();
    // A handler may have started it again.
    if (ended && !FRunning) DoFinish();
}

bool TAnimation::Advance(double ADeltaTime) {
    // Auto-reverse turns at every end while looping, otherwise only once.
    const bool mayTurn = FAutoReverse && (FLoop || !FTurned);
    if (!FBackwards) {
        FTime += ADeltaTime;
        if (FTime < FDuration) return false;
        if (mayTurn) {
            FTime = FDuration;
            FBackwards = true;
            FTurned = true;
            return false;
        }
        if (FLoop) {
            // A loop without reversing drops the time past the end and restarts at 0. Example:
            // duration 1, time 0.9, delta 0.3 gives 0, not 0.2. Exactly reaching the end keeps the
            // time at the end for one tick.
            if (FTime > FDuration) FTime = 0.0;
            return false;
        }
        FTime = FDuration;
    } else {
        FTime -= ADeltaTime;
        if (FTime > 0.0) return false;
        if (mayTurn) {
            FTime = 0.0;
            FBackwards = false;
            FTurned = true;
            return false;
        }
        if (FLoop) {
            if (FTime < 0.0) FTime = FDuration;
            return false;
        }
        FTime = 0.0;
    }
    // The last frame is clamped to the end. Clearing FRunning here lets ProcessTick tell an end
    // from a restart.
    FRunning = false;
    return true;
}

void TAnimation::DoProcess() {
    if (OnProcess) OnProcess(this);
}

void TAnimation::DoFinish() {
    if (OnFinish) OnFinish(this);
}

// Delegates to the timer.
bool TAnimation::ForceStep(double AMinDeltaTime) { return TAnimationTimer::ForceStep(AMinDeltaTime); }

} // namespace velodra
