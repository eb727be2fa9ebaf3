/*
 * Runs every started animation from one clock. The global instance is created by the first
 * registration and lives as a bare pointer until Release, and its TTimer calls Step only while the
 * list is not empty. Add stamps an animation's tick and appends it once. Remove erases it, and
 * during a step it also blanks its slot in the copy that Step walks. Step gives each animation the
 * seconds since its own stamp, and ForceStep calls Step directly once enough time has passed since
 * the last forced step.
 */
#include "platform/anim/AnimationTimer.hpp"

#include "platform/anim/Animation.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/sys/MainThread.hpp"
#include "platform/sys/TimerService.hpp"
#include "platform/ui/Timer.hpp"

#include <algorithm>
#include <exception>

namespace velodra {

namespace {

// A plain pointer, never freed at exit: the timer's TTimer must not outlive the timer list it sits
// in, which static destruction would not guarantee. Release frees it.
TAnimationTimer*& Instance() {
    static TAnimationTimer* instance = nullptr;
    return instance;
}

int& Rate() {
    static int rate = 60;
    return rate;
}

double Now() { return TPlatformServices::TimerService()->GetTick(); }

} // namespace

TAnimationTimer::TAnimationTimer() : FTimer(std::make_unique<TTimer>(nullptr)) {
    FTimer->SetEnabled(false);
    FTimer->SetInterval(Interval());
    FTimer->SetOnTimer([this](TObject*) { Step(); });
}

TAnimationTimer::~TAnimationTimer() = default;

TAnimationTimer& TAnimationTimer::Global() {
    TAnimationTimer*& instance = Instance();
    if (!instance) instance = new TAnimationTimer();
    return *instance;
}

bool TAnimationTimer::Exists() { return Instance() != nullptr; }

void TAnimationTimer::Release() {
    TAnimationTimer*& instance = Instance();
    if (!instance) return;
    if (!instance->FAnimations.empty() || instance->FStepping) {
        throw Exception(Format("the animation timer cannot be released while %d animations are registered or "
                               "while it steps",
                               static_cast<int>(instance->FAnimations.size())));
    }
    delete instance;
    instance = nullptr;
}

int TAnimationTimer::FrameRate() { return Rate(); }

void TAnimationTimer::SetFrameRate(int AValue) {
    Rate() = std::clamp(AValue, 5, 100);
    if (TAnimationTimer* instance = Instance()) instance->FTimer->SetInterval(Interval());
}

// Integer division makes the interval move in 10 ms units: rate 60 gives 100 / 60 = 1, so 10 ms;
// rate 30 gives 3, so 30 ms; rate 5 gives 20, so 200 ms.
std::uint32_t TAnimationTimer::Interval() { return std::max<std::uint32_t>(10u * static_cast<std::uint32_t>(100 / Rate()), 1u); }

void TAnimationTimer::CheckMainThread() {
    // The list and its TTimer belong to the main thread; another thread would corrupt them quietly.
    if (!TMainThread::IsCurrent()) throw Exception("animations start on the main thread only");
}

void TAnimationTimer::Register(TAnimation* AAnimation) {
    CheckMainThread();
    Global().Add(AAnimation);
}

void TAnimationTimer::Unregister(TAnimation* AAnimation) {
    if (TAnimationTimer* instance = Instance()) instance->Remove(AAnimation);
}

void TAnimationTimer::Add(TAnimation* AAnimation) {
    // The stamp is set even for an animation already in the list, so registering again makes its
    // next delta count from now and not from its previous step.
    AAnimation->FTimerTick = Now();
    if (std::find(FAnimations.begin(), FAnimations.end(), AAnimation) != FAnimations.end()) return;
    FAnimations.push_back(AAnimation);
    FTimer->SetEnabled(true);
}

void TAnimationTimer::Remove(TAnimation* AAnimation) {
    const auto it = std::find(FAnimations.begin(), FAnimations.end(), AAnimation);
    if (it == FAnimations.end()) return;
    FAnimations.erase(it);
    // The copy being walked still holds the pointer, and blanking it keeps Step from calling into
    // an animation that stopped or was deleted during the step.
    if (FStepping) std::replace(FStepList.begin(), FStepList.end(), AAnimation, static_cast<TAnimation*>(nullptr));
    if (FAnimations.empty()) FTimer->SetEnabled(false);
}

void TAnimationTimer::Step() {
    // A handler that pumps messages can let the TTimer fire again inside this step, and that
    // nested call returns at once.
    if (FStepping) return;
    FStepping = true;
    const double now = Now();
    FStepList.assign(FAnimations.begin(), FAnimations.end());
    std::exception_ptr firstError;
    for (TAnimation*& animation : FStepList) {
        if (!animation) continue;
        const double delta = now - animation->FTimerTick;
        animation->FTimerTick = now;
        try {
            animation->ProcessTick(now, delta);
        } catch (...) {
            // The first exception is kept and rethrown once every animation has been stepped;
            // later ones are only logged.
            if (!firstError) {
                firstError = std::current_exception();
                continue;
            }
            try {
                throw;
            } catch (const std::exception& e) {
                DebugLog(TLogLevel::Error, std::string("<ERROR> animation step: ") + e.what());
            } catch (...) {
                DebugLog(TLogLevel::Error, "<ERROR> animation step: unknown exception");
            }
        }
    }
    // The list is cleared and the flag reset before rethrowing, so the next step runs normally
    // after an exception.
    FStepList.clear();
    FStepping = false;
    if (firstError) std::rethrow_exception(firstError);
}

bool TAnimationTimer::ForceStep(double AMinDeltaTime) {
    TAnimationTimer* instance = Instance();
    if (!instance) return true;
    const double now = Now();
    if (instance->FLastForcedStep) {
        const double elapsed = now - *instance->FLastForcedStep;
        // A negative elapsed time (the clock went back) skips the limit. Example: with
        // AMinDeltaTime 0.016 and the previous forced step at 1.000, a call at 1.010 returns false
        // and a call at 1.020 steps.
        if (elapsed >= 0.0 && elapsed < AMinDeltaTime) return false;
    }
    instance->FLastForcedStep = now;
    instance->Step();
    return true;
}

} // namespace velodra
