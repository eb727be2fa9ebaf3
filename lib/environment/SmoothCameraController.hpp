#pragma once
// TVelodraSmoothCameraController: an invisible pivot that parents one camera, hooks the mouse events
// of one viewport and turns drags and wheel turns into impulses. Its timer spends each impulse over
// several ticks (SmoothCameraMotion.hpp), so the camera keeps moving for a while after the mouse
// stops: it orbits the pivot (rotation about the pivot's Y axis), rises and sinks (the camera's
// local Y), zooms (the camera's local Z) and moves the pivot itself (shift).
//
// Mouse: a left drag adds (dx, -dy) to Impulse (X: rotation, Y: up and down); a right drag shifts
// the pivot sideways and along the view (with Shift: sideways and up); the wheel zooms. The
// controller's handlers run before the handlers the viewport had, which they call on.
#include "environment/SmoothCameraMotion.hpp"
#include "environment/SmoothCameraViewport.hpp"
#include "platform/scene/Camera.hpp"
#include "platform/scene/Dummy.hpp"
#include "platform/ui/Input.hpp"

#include <cstdint>
#include <functional>

namespace velodra {

class TControl;
class TTimer;

enum class TVelodraSmoothCameraControlType : std::uint8_t {
    scctRotateY,
    scctMoveY,
    scctZoom,
    scctShiftX,
    scctShiftY,
    scctShiftZ,
};

// A set of control types, stored as one byte (bit n for value n).
class TVelodraSmoothCameraControlTypes {
public:
    static constexpr std::uint8_t AllBits = 63;

    constexpr TVelodraSmoothCameraControlTypes() = default;
    constexpr explicit TVelodraSmoothCameraControlTypes(std::uint8_t ABits) : FBits(ABits) {}
    constexpr bool Contains(TVelodraSmoothCameraControlType AType) const { return (FBits & Bit(AType)) != 0; }
    constexpr void Include(TVelodraSmoothCameraControlType AType) {
        FBits = static_cast<std::uint8_t>(FBits | Bit(AType));
    }
    constexpr void Exclude(TVelodraSmoothCameraControlType AType) {
        FBits = static_cast<std::uint8_t>(FBits & ~Bit(AType));
    }
    constexpr std::uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const TVelodraSmoothCameraControlTypes&) const = default;

private:
    static constexpr std::uint8_t Bit(TVelodraSmoothCameraControlType AType) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(AType));
    }
    std::uint8_t FBits = 0;
};

// Called around each motion step with the value before (OnBeforeModify) or after it
// (OnAfterModify); the handler may change AValue.
using TOnCameraControllerEvent =
    std::function<void(TObject* ASender, TVelodraSmoothCameraControlType AType, float& AValue)>;

// Milliseconds on a monotonic clock whose origin does not matter; the controller measures the time
// between ticks with it.
using TMillisecondClock = std::function<std::int64_t()>;

class TVelodraSmoothCameraController : public TDummy {
    VELODRA_CLASS(TVelodraSmoothCameraController, TDummy)
public:
    // The defaults below; a timer of 33 ms, enabled, owned by the controller; the stopwatch runs.
    explicit TVelodraSmoothCameraController(TComponent* AOwner);
    // Unhooks the viewport, forgets the camera, stops and frees the timer.
    ~TVelodraSmoothCameraController() override;

    // Registered: Types (byte); ImpulseLimitRotate, ImpulseLimitUpAndDown, ImpulseLimitZoom,
    // IntensityRotate, IntensityUpAndDown, IntensityZoom, DampingRotate, DampingUpAndDown,
    // DampingZoom, LimitRotationMin/Max, LimitUpAndDownMin/Max, LimitZoomMin/Max, ShiftImpulseLimit,
    // ShiftDamping, ShiftIntensity (floats); Camera, Viewport (objects); ShowController, Enabled
    // (booleans); Interval (integer); Impulse, ShiftImpulse (points).
    static void RegisterProperties(TPropertyRegistrar<TVelodraSmoothCameraController>& R);

    // The settings, read and written as they are (the step mends values it cannot work with).
    TVelodraSmoothCameraControlTypes Types{TVelodraSmoothCameraControlTypes::AllBits};
    TPoint3D Impulse{0.0f, 0.0f, 0.0f};         // X: rotation, Y: up and down, Z: zoom
    TPoint3D ImpulseLimit{75.0f, 50.0f, 50.0f}; // largest magnitude of each component
    TPoint3D Intensity{15.0f, 1.0f, 1.0f};      // speed factor of each motion
    TPoint3D Damping{1.5f, 1.5f, 1.0f};         // decay factor of each component
    TPointF LimitX{0.0f, 360.0f};               // pivot's rotation about Y, degrees (min, max)
    TPointF LimitY{-10.0f, 10.0f};              // camera's local Y
    TPointF LimitZ{-100.0f, -1.0f};             // camera's local Z: 1 to 100 units before the pivot
    // The pivot's own movement along the camera's left, up and view axes.
    TPoint3D ShiftImpulse{0.0f, 0.0f, 0.0f};
    float ShiftImpulseLimit = 65.0f;
    float ShiftDamping = 1.5f;
    float ShiftIntensity = 0.5f;
    // Asks for the pivot marker (two wire cubes) at run time. The framework's context has no cube
    // or colour drawing yet, so the controller draws nothing for now.
    bool ShowController = false;
    TOnCameraControllerEvent OnBeforeModify;
    TOnCameraControllerEvent OnAfterModify;

    // The camera moved by the controller; not owned. Setting one parents it to the controller and
    // aims it at it; a camera at the origin (each component within 1e-7) is moved to (0, -10, -25).
    // A camera stays parented here when another one is set.
    TCamera* Camera() const { return FCamera; }
    virtual void SetCamera(TCamera* AValue);

    // The hooked viewport: a control that implements ISmoothCameraViewport, or nullptr. Anything else
    // is ignored; the same viewport again changes nothing. Hooking saves the viewport's four mouse
    // handlers and puts the controller's in their place; unhooking puts a saved handler back only
    // where the viewport still holds the controller's own (a handler installed afterwards stays).
    // Named apart from the 3D control's own Viewport (the viewport that shows it, a different link);
    // the registered property is "Viewport".
    TControl* HookedViewport() const { return FViewport; }
    virtual void SetHookedViewport(TControl* AValue);

    // The timer's interval in milliseconds (0 without timer).
    virtual std::uint32_t Interval() const;
    virtual void SetInterval(std::uint32_t AValue);
    // The timer's state (false without timer). Writing true also restarts the stopwatch, so that
    // the first tick after enabling does not see the idle time.
    virtual bool Enabled() const;
    virtual void SetEnabled(bool AValue);

    // Impulses: AddImpulse adds AOfs.X to the rotation and takes AOfs.Y off the up-and-down impulse.
    virtual void AddImpulse(const TPointF& AOfs);
    virtual void AddXImpulse(float AAngle);
    virtual void AddYImpulse(float AAngle);
    virtual void Zoom(float AStrength);
    virtual void Shift(const TPoint3D& AOfs);

    // One tick: spends the impulses (shift, rotation, up and down, zoom, in this order) inside the
    // update brackets of the viewport and the controller. Does nothing without a camera or while a
    // tick runs already. An exception still closes both brackets and then reaches the caller.
    virtual void DoTimer();

    // The stopwatch's clock; the platform's monotonic clock by default. Setting one restarts the
    // stopwatch on it.
    void SetClock(TMillisecondClock AClock);

    // Drag state: a button went down on the viewport and has not come up; the last mouse position.
    bool MouseMove() const { return FMouseMove; }
    const TPointF& LastMousePos() const { return FLastMousePos; }

    // The controller's own mouse handlers (what hooking puts into the viewport). Each does its own
    // work, then calls the handler the viewport had.
    void InternalMouseDown(TObject* ASender, TMouseButton AButton, TShiftState AShift, float AX, float AY);
    void InternalMouseUp(TObject* ASender, TMouseButton AButton, TShiftState AShift, float AX, float AY);
    void InternalMouseMove(TObject* ASender, TShiftState AShift, float AX, float AY);
    void InternalMouseWheel(TObject* ASender, TShiftState AShift, int AWheelDelta, bool& AHandled);

    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    // With ShowController: two wire cubes at the pivot, an eighth of the size in white and a quarter
    // in red. A failure to draw them is swallowed: the marker is a help, not part of the scene.
    void Render() override;

private:
    void HookViewport();
    void UnhookViewport();
    void ForgetViewport();
    void EndTick();
    void RestartStopwatch();
    std::int64_t ElapsedMilliseconds() const;
    // Whether any motion still has an impulse above its threshold (NaN impulses are dropped).
    bool MotionDue();
    float ShiftThreshold() const;
    float RotateThreshold() const;
    static float MoveThreshold(float ADamping);
    // Steps 1-10 of one motion: the before-hook, the step, the after-hook.
    float RunStep(TVelodraSmoothCameraControlType AType, float& AImpulse, const TImpulseMotion& AMotion,
                  float ACurrent);
    void ShiftPivot(float ASeconds);
    void RotatePivot(float ASeconds);
    // Up and down (Y) and zoom (Z): the camera moves along one of its local axes.
    void MoveCamera(TVelodraSmoothCameraControlType AType, float TPoint3D::*AAxis, const TPointF& ARange,
                    float ASeconds);

    TCamera* FCamera = nullptr;
    TControl* FViewport = nullptr;
    // The viewport whose update bracket the running tick opened; cleared if it is deleted meanwhile.
    TControl* FBracketViewport = nullptr;
    TTimer* FTimer = nullptr; // owned (as a component)
    TMillisecondClock FClock;
    std::int64_t FStopwatchStart = 0;
    bool FIsUpdating = false;
    bool FMouseMove = false;
    TPointF FLastMousePos;
    TMouseEvent FStoredMouseDown;
    TMouseEvent FStoredMouseUp;
    TMouseMoveEvent FStoredMouseMove;
    TMouseWheelEvent FStoredMouseWheel;
};

} // namespace velodra
