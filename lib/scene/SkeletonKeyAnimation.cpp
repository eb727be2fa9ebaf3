/*
 * Drives the key animations of one animation from a single clock. AddInterpolator lists each track
 * once, with a parallel failure flag and a free notification, so Notification can drop it from
 * both lists when it goes. Start clears the failure flags. FirstFrame, ProcessAnimation and
 * ProcessAnimationRemote pass their step through ForEachInterpolator, which brackets the parent
 * model's updates and marks a track that raises. Reset and Transform reach every track, failed or
 * not.
 */
#include "scene/SkeletonKeyAnimation.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/scene/Control3D.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TSkeletonKeyAnimation, "Velodra.Animation")

void TSkeletonKeyAnimation::RegisterProperties(TPropertyRegistrar<TSkeletonKeyAnimation>& R) {
    R.Add("AutoRepaint", &TSkeletonKeyAnimation::AutoRepaint, &TSkeletonKeyAnimation::SetAutoRepaint);
}

TSkeletonKeyAnimation::TSkeletonKeyAnimation(TComponent* AOwner)
    : TPropertyKeyAnimation(AOwner, &TKeys::ItemClassOf<TKey>) {
    SetLoop(true);
    SetDuration(2.0);
    SetPropertyName("Vertices");
}

void TSkeletonKeyAnimation::AddInterpolator(TPropertyKeyAnimation* AInterpolator) {
    // Null, itself and a track already listed are ignored, so the two lists stay the same length
    // and no track is stepped twice per frame.
    if (!AInterpolator || AInterpolator == this ||
        std::find(FInterpolators.begin(), FInterpolators.end(), AInterpolator) != FInterpolators.end())
        return;
    FInterpolators.push_back(AInterpolator);
    FFailed.push_back(false);
    // Asks for an opRemove notification when the track is destroyed, which Notification uses to
    // drop it.
    AInterpolator->FreeNotification(this);
}

void TSkeletonKeyAnimation::Notification(TComponent* AComponent, TOperation AOperation) {
    if (AOperation == TOperation::opRemove) {
        // Walks backwards so erasing entry i does not shift entries still to be checked; FFailed
        // is erased at the same index to stay parallel.
        for (std::size_t i = FInterpolators.size(); i-- > 0;) {
            if (FInterpolators[i] != AComponent) continue;
            FInterpolators.erase(FInterpolators.begin() + static_cast<std::ptrdiff_t>(i));
            FFailed.erase(FFailed.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    TPropertyKeyAnimation::Notification(AComponent, AOperation);
}

template <class F> void TSkeletonKeyAnimation::ForEachInterpolator(F&& AStep) {
    auto* model = dynamic_cast<TControl3D*>(Parent());
    // One BeginUpdate/EndUpdate pair covers all tracks, so the model sees a single update per
    // step.
    if (model) model->BeginUpdate();
    // By index: a key animation may go while another plays.
    for (std::size_t i = 0; i < FInterpolators.size(); ++i) {
        if (FFailed[i]) continue;
        TPropertyKeyAnimation* interpolator = FInterpolators[i];
        std::string failure;
        try {
            AStep(*interpolator);
            continue;
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        // The step may have removed tracks through Notification, so the flag is set only if index
        // i still holds the same track.
        if (i < FInterpolators.size() && FInterpolators[i] == interpolator) FFailed[i] = true;
        DebugLog(TLogLevel::Error, Format("<ERROR> key animation %s left out until the animation starts again - %s",
                        interpolator->Name(), failure));
    }
    if (model) {
        model->EndUpdate();
        if (FAutoRepaint) model->Repaint();
    }
}

void TSkeletonKeyAnimation::Start() {
    if (const auto* control = dynamic_cast<const TControl3D*>(Parent()); control && !control->Visible()) {
        DebugLog("animation not started, because parent control not visible");
        return;
    }
    // The negated comparison also refuses NaN, which compares false; isfinite refuses infinity.
    if (!(Duration() > 0.0) || !std::isfinite(Duration())) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> animation %s not started - its length %n is not a positive number",
                        Owner() ? Owner()->Name() : Name(), Duration()));
        return;
    }
    // Every track left out after raising gets another chance from this start on.
    std::fill(FFailed.begin(), FFailed.end(), false);
    TPropertyKeyAnimation::Start();
}

void TSkeletonKeyAnimation::FirstFrame() {
    TPropertyKeyAnimation::FirstFrame();
    ForEachInterpolator([](TPropertyKeyAnimation& AInterpolator) { AInterpolator.FirstFrame(); });
}

void TSkeletonKeyAnimation::ProcessAnimation() {
    // The transition time is updated even without tracks; FPosed becomes true only when there are
    // tracks to pose.
    SetTransitionTime(NormalizedTime());
    if (FInterpolators.empty()) return;
    FPosed = true;
    ForEachInterpolator([this](TPropertyKeyAnimation& AInterpolator) {
        // The master's tick counter, delay and current time are copied before each track's step,
        // so each track derives its normalized time from this clock and its own Duration.
        AInterpolator.SetTickCount(TickCount());
        AInterpolator.SetDelayTime(DelayTime());
        AInterpolator.SetCurrentTime(CurrentTime());
        AInterpolator.ProcessAnimation();
    });
}

void TSkeletonKeyAnimation::Reset() {
    // A zero-length tick reaches every track, failed ones included, before the master's caching
    // state returns to time 0.
    for (std::size_t i = 0; i < FInterpolators.size(); ++i) FInterpolators[i]->ProcessTick(0.0, 0.0);
    ResetCaching();
    FPosed = false;
}

void TSkeletonKeyAnimation::ProcessAnimationRemote(double ADeltaTime, double ATime) {
    const double duration = Duration();
    // A negative delta never moves the clock back. Example: Duration 2, time 1.5, delta 0.7 gives
    // 2.2; with Loop that wraps to 0 (not 0.2), without it stays at 2. Landing exactly on 2 stays
    // at 2 even with Loop.
    double time = CurrentTime() + (ADeltaTime > 0.0 ? ADeltaTime : 0.0);
    if (time >= duration) time = Loop() && time > duration ? 0.0 : duration;
    SetCurrentTime(time);
    SetTransitionTime(NormalizedTime());
    FPosed = true;
    // Each track receives the raw delta and time for its own caching tick, not the master's
    // clamped clock.
    ForEachInterpolator([&](TPropertyKeyAnimation& AInterpolator) { AInterpolator.ProcessCachingTick(ADeltaTime, ATime); });
}

void TSkeletonKeyAnimation::Transform(const TMatrix3D& AMatrix) {
    // Every track's keys are transformed, including tracks left out after raising.
    for (std::size_t i = 0; i < FInterpolators.size(); ++i) FInterpolators[i]->Transform(AMatrix);
}

} // namespace velodra
