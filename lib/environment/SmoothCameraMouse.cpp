// The smooth camera controller's side of the viewport's mouse events: hooking, unhooking and the
// four handlers.
#include "environment/SmoothCameraController.hpp"

#include "platform/ui/Control.hpp"

#include <utility>

namespace velodra {

namespace {

using TController = TVelodraSmoothCameraController;

constexpr float WheelZoomWithShift = 2.0f;
constexpr float WheelZoom = 0.15f;

// The controller's own handler of one event. A type of its own per event, so that unhooking can
// recognise it in the viewport's event (std::function::target) and tell it from anyone else's.
template <auto Method> struct TOwnHandler {
    TController* Controller;
    template <class... A> void operator()(A&&... AArgs) const { (Controller->*Method)(std::forward<A>(AArgs)...); }
};

using TOwnMouseDown = TOwnHandler<&TController::InternalMouseDown>;
using TOwnMouseUp = TOwnHandler<&TController::InternalMouseUp>;
using TOwnMouseMove = TOwnHandler<&TController::InternalMouseMove>;
using TOwnMouseWheel = TOwnHandler<&TController::InternalMouseWheel>;

// Puts AStored back into AEvent when AEvent still holds AController's own handler, then clears
// AStored.
template <class Own, class E> void Restore(E& AEvent, E& AStored, const TController* AController) {
    const Own* own = AEvent.template target<Own>();
    if (own && own->Controller == AController) AEvent = std::move(AStored);
    AStored = nullptr;
}

// Calls the handler the viewport had, through a copy: it may unhook the controller while it runs.
template <class E, class... A> void CallStored(const E& AStored, A&&... AArgs) {
    if (!AStored) return;
    const E handler = AStored;
    handler(std::forward<A>(AArgs)...);
}

} // namespace

void TController::HookViewport() {
    FStoredMouseDown = std::move(FViewport->OnMouseDown);
    FStoredMouseUp = std::move(FViewport->OnMouseUp);
    FStoredMouseMove = std::move(FViewport->OnMouseMove);
    FStoredMouseWheel = std::move(FViewport->OnMouseWheel);
    FViewport->OnMouseDown = TOwnMouseDown{this};
    FViewport->OnMouseUp = TOwnMouseUp{this};
    FViewport->OnMouseMove = TOwnMouseMove{this};
    FViewport->OnMouseWheel = TOwnMouseWheel{this};
}

void TController::UnhookViewport() {
    if (!FViewport) return;
    Restore<TOwnMouseDown>(FViewport->OnMouseDown, FStoredMouseDown, this);
    Restore<TOwnMouseUp>(FViewport->OnMouseUp, FStoredMouseUp, this);
    Restore<TOwnMouseMove>(FViewport->OnMouseMove, FStoredMouseMove, this);
    Restore<TOwnMouseWheel>(FViewport->OnMouseWheel, FStoredMouseWheel, this);
}

void TController::ForgetViewport() {
    FViewport = nullptr;
    FStoredMouseDown = nullptr;
    FStoredMouseUp = nullptr;
    FStoredMouseMove = nullptr;
    FStoredMouseWheel = nullptr;
}

void TController::InternalMouseDown(TObject* ASender, TMouseButton AButton, TShiftState AShift, float AX, float AY) {
    FMouseMove = true;
    FLastMousePos = {AX, AY};
    CallStored(FStoredMouseDown, ASender, AButton, AShift, AX, AY);
}

void TController::InternalMouseUp(TObject* ASender, TMouseButton AButton, TShiftState AShift, float AX, float AY) {
    FMouseMove = false;
    CallStored(FStoredMouseUp, ASender, AButton, AShift, AX, AY);
}

void TController::InternalMouseMove(TObject* ASender, TShiftState AShift, float AX, float AY) {
    if (FMouseMove) {
        const TPointF delta = TPointF(AX, AY) - FLastMousePos;
        const bool left = AShift.Contains(TShiftStateFlag::ssLeft);
        const bool right = AShift.Contains(TShiftStateFlag::ssRight);
        if (left) AddImpulse(delta); // the left button wins when both are held
        else if (right && AShift.Contains(TShiftStateFlag::ssShift)) Shift({delta.X, delta.Y, 0.0f});
        else if (right) Shift({delta.X, 0.0f, -delta.Y});
    }
    FLastMousePos = {AX, AY};
    CallStored(FStoredMouseMove, ASender, AShift, AX, AY);
}

void TController::InternalMouseWheel(TObject* ASender, TShiftState AShift, int AWheelDelta, bool& AHandled) {
    const bool fast = AShift.Contains(TShiftStateFlag::ssShift);
    Zoom(static_cast<float>(AWheelDelta) * (fast ? WheelZoomWithShift : WheelZoom));
    AHandled = true;
    CallStored(FStoredMouseWheel, ASender, AShift, AWheelDelta, AHandled);
}

} // namespace velodra
