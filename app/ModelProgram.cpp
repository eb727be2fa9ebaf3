/*
 * Runs a window that shows a model. TModelProgram registers the renderers and engine classes when
 * made, and releases the animation timer and the OpenGL context class when destroyed. Between
 * those, an application with one TForm1, built from the form description, shows the view.
 * ParseWindowOptions turns the command line into TWindowOptions. RunModelWindow either runs the
 * application's loop until the window closes or, for a positive run time, pumps the loop for that
 * long and prints the frame rate; failures go to standard error with exit code 1.
 */
#include "ModelProgram.hpp"

#include "MainForm.hpp"

#include "context/ContextGLESWindows.hpp"
#include "platform/anim/AnimationTimer.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/WindowSystem.hpp"
#include "velodra.hpp"
#include "viewport/Renderer.hpp"
#include "viewport/Viewport.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace velodra {

// The form description text that every main form is built from.
extern const char* const Form1DescriptionText;

TModelProgram::TModelProgram() {
    // The OpenGL context class is registered by the viewport the form makes.
    RegisterClasses();
}

void TModelProgram::RegisterClasses() {
    RegisterRenderers();
    RegisterEngineClasses();
}

// The timer is released before the context class is unregistered. An exception from the release is
// swallowed because a destructor that throws would end the process.
TModelProgram::~TModelProgram() {
    try {
        TAnimationTimer::Release();
    } catch (const std::exception&) {
        // An animation still registered keeps the timer; the process ends anyway.
    }
    UnregisterContextOpenGLWindows();
}

std::string TModelProgram::FormDescriptionText() { return Form1DescriptionText; }

TForm1* TModelProgram::CreateMainForm(TApplication& AApplication, bool AHeadless, TModelView AView) {
    // The factory captures AView by reference and moves it into the form, so it must run before
    // CreateMainForm returns. LoadDescription then builds the components and runs FormCreate,
    // which can throw.
    return AApplication.CreateForm<TForm1>([AHeadless, &AView](TComponent* AOwner) {
        auto form = std::make_unique<TForm1>(AOwner, AHeadless, std::move(AView));
        form->LoadDescription(FormDescriptionText());
        return form.release();
    });
}

// Options may come in any order around the one file, and each option's value is the next argument.
// For example, --run-for 2.5 model.glb gives RunFor 2.5 and File model.glb. --run-for 2.5s fails
// because from_chars stops before the s, and --run-for 0 or nan fails as not positive and finite.
// A lone "-" is not an option and may be the file; a second file is unexpected.
std::optional<TWindowOptions> ParseWindowOptions(const std::vector<std::string>& AArguments, bool AFileExpected,
                                                 std::string& AError) {
    TWindowOptions options;
    bool haveFile = false;
    for (std::size_t i = 0; i < AArguments.size(); ++i) {
        const std::string& argument = AArguments[i];
        if (argument == "--verbose") {
            options.Verbose = true;
        } else if (argument == "--run-for") {
            if (i + 1 >= AArguments.size()) {
                AError = "--run-for needs a value";
                return std::nullopt;
            }
            const std::string& value = AArguments[++i];
            const char* end = value.data() + value.size();
            const auto parsed = std::from_chars(value.data(), end, options.RunFor);
            if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(options.RunFor) || options.RunFor <= 0) {
                AError = "invalid value \"" + value + "\" for --run-for";
                return std::nullopt;
            }
        } else if (argument == "--background") {
            if (i + 1 >= AArguments.size()) {
                AError = "--background needs a value";
                return std::nullopt;
            }
            const std::string& value = AArguments[++i];
            options.Background = TViewBackground::Parse(value);
            if (!options.Background) {
                AError = "invalid value \"" + value + "\" for --background (" + TViewBackground::Accepted + ")";
                return std::nullopt;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            AError = "unknown option " + argument;
            return std::nullopt;
        } else if (AFileExpected && !haveFile) {
            options.File = argument;
            haveFile = true;
        } else {
            AError = "unexpected argument " + argument;
            return std::nullopt;
        }
    }
    if (AFileExpected && !haveFile) {
        AError = "no model file given";
        return std::nullopt;
    }
    return options;
}

namespace {

// Pumps the loop for ASeconds and reports the frames the viewport delivered and the longest gap on
// standard output; false when that could not be written.
bool RunMeasured(TApplication& AApplication, TForm1& AForm, double ASeconds) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto lastFrame = start;
    // first stays -1 until the viewport's counter first moves, so frames rendered before the loop
    // are not counted.
    std::int64_t frames = AForm.VelodraViewport1->FramesRendered(), first = -1;
    double longest = 0.0;
    while (!AApplication.Terminated() && !AForm.Closed() &&
           std::chrono::duration<double>(clock::now() - start).count() < ASeconds) {
        AApplication.HandleMessage(0.001);
        const std::int64_t now = AForm.VelodraViewport1->FramesRendered();
        // Frames are counted by the viewport's counter, not by loop turns; a turn in which the
        // counter did not move is skipped.
        if (now == frames) continue;
        const auto at = clock::now();
        // The longest gap is measured between frames seen, from the second one on, so the wait
        // before the first frame is left out.
        if (first >= 0) longest = std::max(longest, std::chrono::duration<double>(at - lastFrame).count());
        if (first < 0) first = now;
        lastFrame = at;
        frames = now;
    }
    const double seconds = std::chrono::duration<double>(clock::now() - start).count();
    // For example, if the counter first moves to 4 and last reaches 10, then 10 - 4 + 1 = 7 frames
    // were delivered, the first one seen included.
    const std::int64_t delivered = first < 0 ? 0 : frames - first + 1;
    AForm.Close();
    std::printf("%lld frames in %.1f s: %.1f frames a second, longest frame %.1f ms\n",
                static_cast<long long>(delivered), seconds, delivered / seconds, longest * 1000.0);
    // The report counts only when it reached standard output; a failed flush or an error on the
    // stream gives false.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Turns a caught exception into its message, or into a fixed text for one not derived from
// std::exception.
std::string Reason(std::exception_ptr AError) {
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

} // namespace

// Gives 0 after a normal run. It gives 1 when there is no display, the model is required but did
// not load, the report cannot be written, or an exception leaves the setup.
int RunModelWindow(const std::string& AProgram, TModelView AView, double ARunFor, bool AModelRequired) {
    if (!TWindowSystem::Available()) {
        std::fprintf(stderr, "%s: no display to open a window on (velodra-capture renders headless)\n", AProgram.c_str());
        return 1;
    }
    const std::string title = AView.Title.empty() ? "Form1" : AView.Title;
    try {
        TModelProgram program;
        {
            TApplication application;
            // Exceptions handed to the application are written to standard error and shown after
            // the title in the main form's caption.
            application.OnException = [&application, &AProgram, &title](std::exception_ptr AError) {
                const std::string reason = Reason(AError);
                std::fprintf(stderr, "%s: %s\n", AProgram.c_str(), reason.c_str());
                if (TForm* form = application.MainForm()) form->SetCaption(title + " - " + reason);
            };
            application.Initialize();
            TForm1* form = TModelProgram::CreateMainForm(application, false, std::move(AView));
            // With AModelRequired, a window without a model is not shown; otherwise the empty view
            // is shown anyway.
            if (AModelRequired && !form->FModel) return 1;
            form->Show();
            // A positive ARunFor measures for that many seconds instead of running the loop until
            // the window closes.
            if (ARunFor > 0.0 && !RunMeasured(application, *form, ARunFor)) {
                std::fprintf(stderr, "%s: cannot write to standard output: %s\n", AProgram.c_str(), std::strerror(errno));
                return 1;
            }
            if (ARunFor <= 0.0) application.Run();
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", AProgram.c_str(), e.what());
        return 1;
    }
}

} // namespace velodra
