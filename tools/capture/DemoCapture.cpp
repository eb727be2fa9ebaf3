/*
 * Runs the demonstration headless on a clock the caller sets. The constructor installs FClock as
 * the platform's timer service, builds the application and main form, and turns the first
 * exception raised during startup into a thrown Exception. RenderAt moves the clock to a time past
 * the start tick, steps the global animation timer, ticks the viewport, and returns the form's
 * canvas bitmap. ResidentBytes reads the process's resident memory from /proc.
 */
#include "DemoCapture.hpp"

#include "DemoProgram.hpp"
#include "MainForm.hpp"

#include "platform/anim/AnimationTimer.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/WindowSystem.hpp"
#include "viewport/Viewport.hpp"

#include <fstream>
#include <unistd.h>

namespace velodra {

TDemoCapture::TDemoCapture(int AWidth, int AHeight) {
    TDemoProgram::RegisterClasses();
    TWindowSystem::SetHeadless(true);
    TPlatformServices::SetTimerService(&FClock);
    FStartTick = FClock.Now;
    FApplication = std::make_unique<TApplication>();
    std::string failure;
    FApplication->OnException = [&failure](std::exception_ptr AError) {
        try {
            std::rethrow_exception(AError);
        } catch (const std::exception& e) {
            if (failure.empty()) failure = e.what();
        }
    };
    FApplication->Initialize();
    FForm = TDemoProgram::CreateMainForm(*FApplication, true);
    // The handler captures the local failure string by reference, so it must be removed before the
    // constructor returns.
    FApplication->OnException = nullptr;
    if (!failure.empty()) throw Exception(failure);
    FForm->SetClientSize(AWidth, AHeight);
    FForm->Show();
}

TDemoCapture::~TDemoCapture() {
    // The application goes while FClock is still the timer service, and only then is the service
    // cleared.
    FApplication.reset();
    TPlatformServices::SetTimerService(nullptr);
}

const TBitmap& TDemoCapture::RenderAt(double ASeconds) {
    // Times are relative to FStartTick, so RenderAt(0) shows the scene as it was when the capture
    // was built.
    FClock.Now = FStartTick + ASeconds;
    TAnimationTimer::Global().Step();
    FForm->VelodraViewport1->TimerTick();
    return static_cast<const TBitmapCanvas&>(FForm->Canvas()).Bitmap();
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    // Gives 0 when statm cannot be read; otherwise the second field counts resident pages, e.g.
    // 2000 pages of 4096 bytes give 8192000.
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace velodra
