#include "ModelCapture.hpp"

#include "MainForm.hpp"
#include "ModelProgram.hpp"

#include "platform/anim/AnimationTimer.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/WindowSystem.hpp"
#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Model.hpp"
#include "viewport/Viewport.hpp"

#include <cmath>

#include <fstream>
#include <unistd.h>

namespace velodra {

TModelCapture::TModelCapture(int AWidth, int AHeight, TModelView AView) {
    TModelProgram::RegisterClasses();
    TWindowSystem::SetHeadless(true);
    TPlatformServices::SetTimerService(&FClock);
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
    FForm = TModelProgram::CreateMainForm(*FApplication, true, std::move(AView));
    FApplication->OnException = nullptr;
    if (!failure.empty()) {
        // No destructor runs for an object whose constructor raised: the clock goes here.
        FApplication.reset();
        TPlatformServices::SetTimerService(nullptr);
        throw Exception(failure);
    }
    FForm->SetClientSize(AWidth, AHeight);
    FForm->FrameModel();
    FForm->Show();
}

TModelCapture::~TModelCapture() {
    FApplication.reset();
    TPlatformServices::SetTimerService(nullptr);
}

TVelodraAnimation* TModelCapture::PlayingAnimation() const {
    return FForm->FModel && FForm->FModel->AnimationManager() ? FForm->FModel->AnimationManager()->Current() : nullptr;
}

double TModelCapture::AnimationLength() const {
    const TVelodraAnimation* animation = PlayingAnimation();
    return animation && animation->Duration > 0 ? animation->Duration : 0.0;
}

const TBitmap& TModelCapture::RenderAt(double ASeconds) {
    // The clock moves by what takes the animation to ASeconds modulo its length: a step across the
    // end of a loop would restart at 0 and drop the rest of the step, so a new loop starts from its
    // beginning and moves on from there.
    double step = ASeconds - FShown;
    TVelodraAnimation* animation = PlayingAnimation();
    if (animation && animation->Duration > 0) {
        const double target = std::fmod(ASeconds, animation->Duration);
        const double now = std::fmod(FShown, animation->Duration);
        const bool newLoop = std::floor(ASeconds / animation->Duration) != std::floor(FShown / animation->Duration);
        if (newLoop || target < now) {
            animation->Reset();
            step = target;
        } else {
            step = target - now;
        }
    }
    FShown = ASeconds;
    FClock.Now += step;
    TAnimationTimer::Global().Step();
    FForm->VelodraViewport1->TimerTick();
    return static_cast<const TBitmapCanvas&>(FForm->Canvas()).Bitmap();
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace velodra
