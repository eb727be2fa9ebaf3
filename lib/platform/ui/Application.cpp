/*
 * Runs the application object's message loop: each pass handles window events, runs procedures
 * posted to the main thread, fires due timers and repaints dirty forms. Any exception those
 * handlers raise goes to HandleException. Construction makes the object the process's current
 * instance and remembers the previous one, which destruction restores. CreateForm hands each new
 * form to FormCreated, which makes the first one the main form. Run loops until that form closes
 * or is removed, or until Terminate is called.
 */
#include "platform/ui/Application.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Log.hpp"
#include "platform/sys/MainThread.hpp"
#include "platform/sys/TimerService.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/TimerQueue.hpp"
#include "platform/ui/WindowSystem.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TApplication, "Platform.Forms")

namespace {

// A function-local static, so the pointer exists before any application is constructed.
TApplication*& Current() {
    static TApplication* current = nullptr;
    return current;
}

// How long Run waits at most when nothing is due, so that Terminate from a handler that did not
// post anything is still seen.
constexpr double IdleWaitSeconds = 0.25;

} // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FPrevious(Current()) { Current() = this; }

TApplication::~TApplication() {
    // Only the current instance restores its predecessor and drops the exception handler, whose
    // lambda captures this.
    if (Current() == this) {
        Current() = FPrevious;
        TMainThread::SetExceptionHandler(nullptr);
    }
    Destroying();
    DestroyComponents();
}

TApplication* TApplication::Instance() { return Current(); }

void TApplication::Initialize() {
    TMainThread::SetExceptionHandler([this](std::exception_ptr AError) { HandleException(AError); });
}

void TApplication::FormCreated(TForm* AForm) {
    if (!FMainForm) FMainForm = AForm;
    if (AForm->OnCreate) {
        // An exception in OnCreate is reported rather than thrown, so CreateForm still returns the
        // form.
        try {
            AForm->OnCreate(AForm);
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
}

void TApplication::Notification(TComponent* AComponent, TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    // Clearing the pointer when the main form is removed ends Run's loop at its next check.
    if (AOperation == TOperation::opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::Run() {
    // A main form closed before the loop started ends it at once.
    if (FMainForm && !FMainForm->Closed()) FMainForm->Show();
    while (!FTerminated && FMainForm && !FMainForm->Closed()) HandleMessage(IdleWaitSeconds);
}

bool TApplication::ProcessMessages() { return HandleMessage(0.0); }

bool TApplication::HandleMessage(double AMaxWaitSeconds) {
    TWindowSystem::HandleEvents(WaitTime(AMaxWaitSeconds));
    bool worked = TMainThread::CheckSynchronize() > 0;
    const double now = TPlatformServices::TimerService()->GetTick();
    // Each step sits left of the ||, so it runs even when an earlier step already did work.
    // Painting comes last, so changes made by this pass's handlers reach the screen.
    worked = TTimerQueue::FireDue(now, [this](std::exception_ptr AError) { HandleException(AError); }) > 0 || worked;
    return PaintForms() || worked;
}

double TApplication::WaitTime(double AMax) const {
    // Zero keeps the event wait from blocking while posts or repaints are waiting. Example: AMax
    // 0.25, a timer due at tick 10.1 and now 10.0 gives 0.1; an overdue timer clamps to 0.
    if (AMax <= 0.0 || TMainThread::Pending() > 0) return 0.0;
    for (TComponent* component : ComponentList()) {
        auto* form = dynamic_cast<TForm*>(component);
        if (form && form->NeedsPaint()) return 0.0;
    }
    const std::optional<double> due = TTimerQueue::NextDueTick();
    if (!due) return AMax;
    return std::clamp(*due - TPlatformServices::TimerService()->GetTick(), 0.0, AMax);
}

bool TApplication::PaintForms() {
    bool painted = false;
    for (TComponent* component : ComponentList()) {
        auto* form = dynamic_cast<TForm*>(component);
        if (!form) continue;
        try {
            painted = form->PaintRects() || painted;
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
    return painted;
}

void TApplication::HandleException(std::exception_ptr AError) {
    // A handler set in OnException replaces the default handling entirely, EAbort included.
    if (OnException) {
        OnException(AError);
        return;
    }
    try {
        std::rethrow_exception(AError);
    } catch (const EAbort&) {
        // silent by definition
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, std::string("[Exception] ") + e.what());
    } catch (...) {
        DebugLog(TLogLevel::Error, "[Exception] unknown exception");
    }
}

} // namespace velodra
