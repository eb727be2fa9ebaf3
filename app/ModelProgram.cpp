#include "DemoProgram.hpp"

#include "MainForm.hpp"

#include "context/ContextGLESWindows.hpp"
#include "platform/anim/AnimationTimer.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Files.hpp"
#include "platform/ui/Application.hpp"
#include "velodra.hpp"
#include "viewport/Renderer.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velodra {

namespace {

std::string ReadText(const std::filesystem::path& APath) {
    std::ifstream file = OpenFileForReading(APath.string());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TDemoProgram::TDemoProgram() {
    // The OpenGL context class is registered by the viewport the form makes.
    RegisterClasses();
}

void TDemoProgram::RegisterClasses() {
    RegisterRenderers();
    RegisterEngineClasses();
}

TDemoProgram::~TDemoProgram() {
    try {
        TAnimationTimer::Release();
    } catch (const std::exception&) {
        // An animation still registered keeps the timer; the process ends anyway.
    }
    UnregisterContextOpenGLWindows();
}

std::string TDemoProgram::FormDescriptionText() {
    std::error_code error;
    const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "Form1.json";
    if (!error && std::filesystem::exists(beside)) return ReadText(beside);
    return ReadText(VELODRA_FORM1_SOURCE);
}

TForm1* TDemoProgram::CreateMainForm(TApplication& AApplication, bool AHeadless) {
    return AApplication.CreateForm<TForm1>([AHeadless](TComponent* AOwner) {
        auto form = std::make_unique<TForm1>(AOwner, AHeadless);
        form->LoadDescription(FormDescriptionText());
        return form.release();
    });
}

} // namespace velodra
