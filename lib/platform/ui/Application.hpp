#pragma once
// TApplication: the program's application object and its message loop. Each pass of the loop
// handles the window events (input, resize, close, refresh), runs what other threads posted to
// the main-thread queue, fires the due interval timers and repaints the forms that are dirty. Run
// repeats it, waiting for the next event, post or timer in between, until the main form closes or
// Terminate is called; ProcessMessages does one pass without waiting and may be called from inside
// a handler (a frame tick does).
//
// Exceptions that escape a handler run by the loop (timer, queued procedure, input, paint) go to
// HandleException and the loop goes on: OnException when set, else the debug log ("[Exception] "
// and the message); EAbort is silent.
#include "platform/comp/Component.hpp"

#include <exception>
#include <functional>

namespace velodra {

class TForm;

class TApplication : public TComponent {
    VELODRA_CLASS(TApplication, TComponent)
public:
    explicit TApplication(TComponent* AOwner = nullptr);
    ~TApplication() override;

    // The application object of the process (the last one created that still exists), or nullptr.
    static TApplication* Instance();

    // Takes over the main-thread queue's exception reports.
    void Initialize();
    // Creates a form owned by the application with AMake (the form's own constructor), fires its
    // OnCreate and returns it; the first form created is the main form.
    template <class F> F* CreateForm(const std::function<F*(TComponent*)>& AMake) {
        F* form = AMake(this);
        FormCreated(form);
        return form;
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and runs the loop until it closes or Terminate is called.
    void Run();
    // One pass of the loop without waiting. Returns whether anything was done.
    bool ProcessMessages();
    // One pass, waiting at most AMaxWaitSeconds for something to do first.
    bool HandleMessage(double AMaxWaitSeconds);
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }

    using TExceptionEvent = std::function<void(std::exception_ptr)>;
    TExceptionEvent OnException;
    void HandleException(std::exception_ptr AError);

    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    void FormCreated(TForm* AForm);
    // Seconds until the next timer is due (0 when one is due now), at most AMax.
    double WaitTime(double AMax) const;
    bool PaintForms();

    TForm* FMainForm = nullptr;
    TApplication* FPrevious = nullptr;
    bool FTerminated = false;
};

} // namespace velodra
