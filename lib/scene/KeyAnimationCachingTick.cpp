// A key animation advanced on its own while frames are baked. Unlike a timer step, a caching tick
// never ends the animation: at its ends it stays, restarts or turns around.
#include "scene/PropertyKeyAnimation.hpp"

#include "platform/scene/Control3D.hpp"

namespace velodra {

void TPropertyKeyAnimation::ProcessCachingTick(double ADeltaTime, double /*ATime*/) {
    const TComponentState& state = ComponentState();
    if (state.Contains(TComponentStateFlag::csLoading) || IsDestroying()) return;
    if (const auto* control = dynamic_cast<const TControl3D*>(Parent()); control && !control->Visible()) {
        Stop();
        return;
    }
    if (TickCount() == 0) {
        FCachingBackwards = Inverse();
        FCachingTurned = false;
    }
    SetTickCount(TickCount() + 1);
    const double delta = ADeltaTime > 0.0 ? ADeltaTime : 0.0;
    const double duration = Duration();
    if (DelayTime() > 0.0) {
        SetDelayTime(DelayTime() - delta);
        if (DelayTime() > 0.0) return;
        SetDelayTime(0.0);
        SetCurrentTime(Inverse() ? duration : 0.0);
        FirstFrame();
        ProcessAnimation();
        DoProcess();
        return;
    }
    double time = CurrentTime() + (FCachingBackwards ? -delta : delta);
    bool ended = false;
    if (time >= duration) {
        time = duration;
        if (AutoReverse() && (Loop() || !FCachingTurned)) {
            FCachingBackwards = true;
            FCachingTurned = true;
        } else if (Loop()) {
            time = 0.0;
        } else {
            ended = CurrentTime() < duration; // finishes once, then stays
        }
    } else if (time <= 0.0 && FCachingBackwards) {
        time = 0.0;
        if (AutoReverse() && (Loop() || !FCachingTurned)) {
            FCachingBackwards = false;
            FCachingTurned = true;
        } else if (Loop()) {
            time = duration;
        } else {
            ended = CurrentTime() > 0.0;
        }
    }
    SetCurrentTime(time);
    ProcessAnimation();
    DoProcess();
    if (ended) DoFinish();
}

} // namespace velodra
