/*
 * Drives a camera from impulses: callers add rotate, up-and-down, zoom and shift impulses. Each
 * timer tick spends them, scaled by the seconds since the last tick, on the controller's Y
 * rotation, the camera's Y and Z position and the controller's own position. The camera is
 * parented to and aimed at the controller, so moving or rotating the controller carries the
 * camera. Each tick brackets its changes between BeginUpdate and EndUpdate, on the hooked viewport
 * too. Before and after handlers see every step, and Notification drops pointers to components
 * being deleted.
 */
#include "environment/SmoothCameraController.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/sys/Stopwatch.hpp"
#include "platform/ui/Control.hpp"
#include "platform/ui/Timer.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraSmoothCameraController, "Velodra.Camera")

namespace {

using TController = TVelodraSmoothCameraController;
using TType = TVelodraSmoothCameraControlType;

// Milliseconds between ticks until SetInterval changes it, about 30 ticks a second.
constexpr std::uint32_t DefaultInterval = 33;
// Above the damping by this much an impulse component still moves something.
constexpr float ThresholdMargin = 0.01f;
// Shift steps get plus or minus this as their bounds, since each step starts from 0 and is added
// to the pivot's position.
constexpr float ShiftRange = 1000.0f;

// The default clock: the stopwatch's time stamp turned into milliseconds.
std::int64_t SteadyMilliseconds() { return TStopwatch::GetTimeStamp() / TStopwatch::TicksPerMillisecond; }

// Registers one component of a point field as a float property.
template <class P>
void AddComponent(TPropertyRegistrar<TController>& R, const char* AName, P TController::*AField, float P::*AAxis) {
    // The getter and setter capture both member pointers and reach the component as
    // c.*AField.*AAxis, so one template serves every axis of every point field.
    R.Add(AName, [AField, AAxis](TController& c) { return c.*AField.*AAxis; },
          [AField, AAxis](TController& c, float v) { c.*AField.*AAxis = v; });
}

} // namespace

// The point fields hold rotate in X, up-and-down in Y and zoom in Z. The limit pairs hold the
// minimum in X and the maximum in Y, the order in which the motion steps pass them on.
void TController::RegisterProperties(TPropertyRegistrar<TController>& R) {
    R.Add("Types", [](TController& c) { return c.Types.Bits(); },
          [](TController& c, std::uint8_t v) { c.Types = TVelodraSmoothCameraControlTypes(v); });
    AddComponent(R, "ImpulseLimitRotate", &TController::ImpulseLimit, &TPoint3D::X);
    AddComponent(R, "ImpulseLimitUpAndDown", &TController::ImpulseLimit, &TPoint3D::Y);
    AddComponent(R, "ImpulseLimitZoom", &TController::ImpulseLimit, &TPoint3D::Z);
    AddComponent(R, "IntensityRotate", &TController::Intensity, &TPoint3D::X);
    AddComponent(R, "IntensityUpAndDown", &TController::Intensity, &TPoint3D::Y);
    AddComponent(R, "IntensityZoom", &TController::Intensity, &TPoint3D::Z);
    AddComponent(R, "DampingRotate", &TController::Damping, &TPoint3D::X);
    AddComponent(R, "DampingUpAndDown", &TController::Damping, &TPoint3D::Y);
    AddComponent(R, "DampingZoom", &TController::Damping, &TPoint3D::Z);
    AddComponent(R, "LimitRotationMin", &TController::LimitX, &TPointF::X);
    AddComponent(R, "LimitRotationMax", &TController::LimitX, &TPointF::Y);
    AddComponent(R, "LimitUpAndDownMin", &TController::LimitY, &TPointF::X);
    AddComponent(R, "LimitUpAndDownMax", &TController::LimitY, &TPointF::Y);
    AddComponent(R, "LimitZoomMin", &TController::LimitZ, &TPointF::X);
    AddComponent(R, "LimitZoomMax", &TController::LimitZ, &TPointF::Y);
    R.Add("ShiftImpulseLimit", [](TController& c) { return c.ShiftImpulseLimit; },
          [](TController& c, float v) { c.ShiftImpulseLimit = v; });
    R.Add("ShiftDamping", [](TController& c) { return c.ShiftDamping; },
          [](TController& c, float v) { c.ShiftDamping = v; });
    R.Add("ShiftIntensity", [](TController& c) { return c.ShiftIntensity; },
          [](TController& c, float v) { c.ShiftIntensity = v; });
    R.Add("Camera", &TController::Camera, &TController::SetCamera);
    R.Add("Viewport", &TController::HookedViewport, &TController::SetHookedViewport);
    R.Add("ShowController", [](TController& c) { return c.ShowController; },
          [](TController& c, bool v) { c.ShowController = v; });
    R.Add("Interval", &TController::Interval, &TController::SetInterval);
    R.Add("Enabled", &TController::Enabled, &TController::SetEnabled);
    R.Add("Impulse", [](TController& c) { return c.Impulse; },
          [](TController& c, const TPoint3D& v) { c.Impulse = v; });
    R.Add("ShiftImpulse", [](TController& c) { return c.ShiftImpulse; },
          [](TController& c, const TPoint3D& v) { c.ShiftImpulse = v; });
}

// The timer is owned by this controller and enabled at once. The stopwatch is restarted so the
// first tick measures from construction.
TController::TVelodraSmoothCameraController(TComponent* AOwner) : TDummy(AOwner), FClock(SteadyMilliseconds) {
    FTimer = new TTimer(this);
    FTimer->SetInterval(DefaultInterval);
    FTimer->SetOnTimer([this](TObject*) { DoTimer(); });
    FTimer->SetEnabled(true);
    RestartStopwatch();
}

TController::~TVelodraSmoothCameraController() {
    // Unhooks while FViewport still names the viewport; the timer is stopped before it is deleted.
    UnhookViewport();
    FViewport = nullptr;
    FCamera = nullptr;
    if (FTimer) {
        FTimer->SetEnabled(false);
        delete FTimer;
        FTimer = nullptr;
    }
}

void TController::SetCamera(TCamera* AValue) {
    if (AValue) {
        // First, so that a camera that cannot hang here (an ancestor of the controller) changes nothing.
        AValue->SetParent(this);
        // Kept for good: the camera may stay parented and aimed here after another one is set.
        FreeNotification(AValue);
    }
    // A null value only clears the pointer: the old camera keeps its parent and target.
    FCamera = AValue;
    if (!AValue) return;
    AValue->SetTarget(this);
    // A camera left at the origin gets a default offset of (0, -10, -25) from the controller; any
    // other position is kept.
    if (AValue->Position().Point().IsZero(1e-7f)) AValue->Position().SetPoint({0.0f, -10.0f, -25.0f});
}

void TController::SetHookedViewport(TControl* AValue) {
    // A control that is not an ISmoothCameraViewport is ignored and the current hook stays.
    // Setting the same one again does nothing, so it is never hooked twice.
    if (AValue && !dynamic_cast<ISmoothCameraViewport*>(AValue)) return;
    if (AValue == FViewport) return;
    UnhookViewport();
    FViewport = AValue;
    if (AValue) {
        FreeNotification(AValue);
        HookViewport();
    }
}

// Returns 0 when there is no timer.
std::uint32_t TController::Interval() const { return FTimer ? FTimer->Interval() : 0; }

void TController::SetInterval(std::uint32_t AValue) {
    if (FTimer) FTimer->SetInterval(AValue);
}

bool TController::Enabled() const { return FTimer && FTimer->Enabled(); }

void TController::SetEnabled(bool AValue) {
    if (FTimer && FTimer->Enabled() != AValue) FTimer->SetEnabled(AValue);
    // Enabling always restarts the stopwatch, even if the timer was already on, so the time spent
    // disabled is not spent in one large step.
    if (AValue) RestartStopwatch();
}

void TController::AddImpulse(const TPointF& AOfs) {
    Impulse.X += AOfs.X;
    // Y enters with the opposite sign: an offset of (3, 2) adds 3 to Impulse.X and takes 2 from
    // Impulse.Y, as AddYImpulse does.
    Impulse.Y -= AOfs.Y;
}

void TController::AddXImpulse(float AAngle) { Impulse.X += AAngle; }

void TController::AddYImpulse(float AAngle) { Impulse.Y -= AAngle; }

void TController::Zoom(float AStrength) { Impulse.Z += AStrength; }

void TController::Shift(const TPoint3D& AOfs) { ShiftImpulse += AOfs; }

void TController::SetClock(TMillisecondClock AClock) {
    // An empty clock falls back to the steady one. The stopwatch restarts because the old start
    // was read from the previous clock.
    FClock = AClock ? std::move(AClock) : TMillisecondClock(SteadyMilliseconds);
    RestartStopwatch();
}

// A shift component counts as moving only when ImpulseDue passes it against the effective shift
// damping plus 0.01.
float TController::ShiftThreshold() const { return EffectiveDamping(ShiftDamping) + ThresholdMargin; }

// Twice the damping, unlike the other motions.
float TController::RotateThreshold() const { return 2.0f * EffectiveDamping(Damping.X) + ThresholdMargin; }

float TController::MoveThreshold(float ADamping) { return EffectiveDamping(ADamping) + ThresholdMargin; }

void TController::RestartStopwatch() { FStopwatchStart = FClock(); }

// Can be negative with a clock that steps back; DoTimer clamps it to 0.
std::int64_t TController::ElapsedMilliseconds() const { return FClock() - FStopwatchStart; }

// True when any enabled component's impulse passes its threshold. The three shift axes share one
// threshold and are checked first.
bool TController::MotionDue() {
    const float shift = ShiftThreshold();
    if ((Types.Contains(TType::scctShiftX) && ImpulseDue(ShiftImpulse.X, shift)) ||
        (Types.Contains(TType::scctShiftY) && ImpulseDue(ShiftImpulse.Y, shift)) ||
        (Types.Contains(TType::scctShiftZ) && ImpulseDue(ShiftImpulse.Z, shift)))
        return true;
    return (Types.Contains(TType::scctRotateY) && ImpulseDue(Impulse.X, RotateThreshold())) ||
           (Types.Contains(TType::scctMoveY) && ImpulseDue(Impulse.Y, MoveThreshold(Damping.Y))) ||
           (Types.Contains(TType::scctZoom) && ImpulseDue(Impulse.Z, MoveThreshold(Damping.Z)));
}

void TController::DoTimer() {
    if (!FCamera || FIsUpdating) return;
    // At rest a tick changes nothing: it leaves the scene and the viewport alone, so that a viewport
    // that idles while nothing changes is not woken by the controller's timer.
    if (!MotionDue()) {
        RestartStopwatch();
        return;
    }
    // The viewport is kept in FBracketViewport, so EndTick closes the bracket on the same one even
    // if FViewport changes during the tick's handlers.
    if (auto* viewport = dynamic_cast<ISmoothCameraViewport*>(FViewport)) {
        viewport->BeginUpdate();
        FBracketViewport = FViewport;
    }
    BeginUpdate();
    // Set so that a tick reached from inside a handler returns at once.
    FIsUpdating = true;
    try {
        // A clock that steps back gives no motion rather than a reversed one.
        const float seconds = static_cast<float>(std::max<std::int64_t>(ElapsedMilliseconds(), 0)) / 1000.0f;
        // Restarted right after reading, so the next tick measures from here. With a 33 ms
        // interval, each intensity is scaled by about 0.033.
        RestartStopwatch();
        // This order: the shift uses the camera's axes as they were before this tick's rotation.
        ShiftPivot(seconds);
        RotatePivot(seconds);
        MoveCamera(TType::scctMoveY, &TPoint3D::Y, LimitY, seconds);
        MoveCamera(TType::scctZoom, &TPoint3D::Z, LimitZ, seconds);
    } catch (...) {
        // Closes the brackets and clears FIsUpdating before the exception leaves, so later ticks
        // still run.
        EndTick();
        throw;
    }
    EndTick();
}

void TController::EndTick() {
    FIsUpdating = false;
    EndUpdate();
    TControl* viewport = FBracketViewport;
    // Cleared before its EndUpdate is called. If a viewport was freed during the tick,
    // Notification has already nulled this and the call is skipped.
    FBracketViewport = nullptr;
    if (auto* bracket = dynamic_cast<ISmoothCameraViewport*>(viewport)) bracket->EndUpdate();
}

// The before handler gets the current value and the after handler the new one. SpendImpulse takes
// its share out of AImpulse in place.
float TController::RunStep(TType AType, float& AImpulse, const TImpulseMotion& AMotion, float ACurrent) {
    // Copies: a handler may replace itself while it runs.
    if (const TOnCameraControllerEvent before = OnBeforeModify) before(this, AType, ACurrent);
    float result = SpendImpulse(AImpulse, AMotion, ACurrent);
    if (const TOnCameraControllerEvent after = OnAfterModify) after(this, AType, result);
    return result;
}

void TController::ShiftPivot(float ASeconds) {
    // Each shift step is an offset, not a position: it starts from 0 with ±1000 as bounds. The
    // three offsets move the controller along the camera's absolute left, up and direction axes,
    // and the camera follows as its child.
    const TImpulseMotion motion{ShiftImpulseLimit, ShiftDamping, ShiftIntensity * ASeconds,
                                -ShiftRange, ShiftRange, false};
    const float threshold = ShiftThreshold();
    const auto step = [&](TType AType, float& AImpulse) {
        return Types.Contains(AType) && ImpulseDue(AImpulse, threshold) ? RunStep(AType, AImpulse, motion, 0.0f) : 0.0f;
    };
    const float sx = step(TType::scctShiftX, ShiftImpulse.X);
    const float sy = step(TType::scctShiftY, ShiftImpulse.Y);
    const float sz = step(TType::scctShiftZ, ShiftImpulse.Z);
    if (!FCamera) return; // a handler freed it
    Position().SetPoint(Position().Point() + FCamera->AbsoluteLeft() * sx + FCamera->AbsoluteDirection() * sz +
                        FCamera->AbsoluteUp() * sy);
}

void TController::RotatePivot(float ASeconds) {
    if (!Types.Contains(TType::scctRotateY) || !ImpulseDue(Impulse.X, RotateThreshold())) return;
    // Spends Impulse.X on the controller's Y rotation angle, starting from its current value and
    // bounded by LimitX's minimum and maximum.
    const TImpulseMotion motion{ImpulseLimit.X, Damping.X, Intensity.X * ASeconds, LimitX.X, LimitX.Y, true};
    RotationAngle().SetY(RunStep(TType::scctRotateY, Impulse.X, motion, RotationAngle().Y()));
}

void TController::MoveCamera(TType AType, float TPoint3D::*AAxis, const TPointF& ARange, float ASeconds) {
    const float damping = Damping.*AAxis;
    if (!FCamera || !Types.Contains(AType) || !ImpulseDue(Impulse.*AAxis, MoveThreshold(damping))) return;
    // The result is an absolute coordinate: the motion starts from the camera's current value on
    // AAxis, with ARange as its bounds. Y and Z share this path, each with its own damping,
    // impulse limit and intensity.
    const TImpulseMotion motion{ImpulseLimit.*AAxis, damping, Intensity.*AAxis * ASeconds, ARange.X, ARange.Y, false};
    const float value = RunStep(AType, Impulse.*AAxis, motion, FCamera->Position().Point().*AAxis);
    if (!FCamera) return; // a handler freed it
    TPoint3D position = FCamera->Position().Point();
    position.*AAxis = value;
    FCamera->Position().SetPoint(position);
}

void TController::Notification(TComponent* AComponent, TOperation AOperation) {
    TDummy::Notification(AComponent, AOperation);
    // Only removals matter here; other operations end with TDummy's handling.
    if (AOperation != TOperation::opRemove) return;
    // Pointers are only compared: the component is being deleted.
    if (AComponent == FCamera) FCamera = nullptr;
    if (AComponent == FBracketViewport) FBracketViewport = nullptr;
    // Its events go with it, so there is nothing to restore.
    if (AComponent == FViewport) ForgetViewport();
}

} // namespace velodra
