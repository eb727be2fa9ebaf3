// The demonstration: one window with a viewport, a light and a sky box, showing the skinned,
// animated model the program builds at start-up. Run it in a folder that holds brick-c.jpg.
//   velodra-demo                   runs until the window is closed
//   velodra-demo --run-for SECONDS runs that long, then prints how steadily frames came and ends
#include "DemoProgram.hpp"
#include "MainForm.hpp"

#include "platform/ui/Application.hpp"
#include "viewport/Viewport.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace velodra;

namespace {

// Pumps the loop for ASeconds and reports the frames the viewport delivered and the longest gap.
void RunMeasured(TApplication& AApplication, TForm1& AForm, double ASeconds) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto lastFrame = start;
    std::int64_t frames = AForm.VelodraViewport1->FramesRendered(), first = -1;
    double longest = 0.0;
    while (!AApplication.Terminated() && !AForm.Closed() &&
           std::chrono::duration<double>(clock::now() - start).count() < ASeconds) {
        AApplication.HandleMessage(0.001);
        const std::int64_t now = AForm.VelodraViewport1->FramesRendered();
        if (now == frames) continue;
        const auto at = clock::now();
        if (first >= 0) longest = std::max(longest, std::chrono::duration<double>(at - lastFrame).count());
        if (first < 0) first = now;
        lastFrame = at;
        frames = now;
    }
    const double seconds = std::chrono::duration<double>(clock::now() - start).count();
    const std::int64_t delivered = first < 0 ? 0 : frames - first + 1;
    std::printf("%lld frames in %.1f s: %.1f frames a second, longest frame %.1f ms\n",
                static_cast<long long>(delivered), seconds, delivered / seconds, longest * 1000.0);
    AForm.Close();
}

} // namespace

int main(int argc, char** argv) {
    double runFor = 0.0;
    if (argc == 3 && std::string(argv[1]) == "--run-for") runFor = std::atof(argv[2]);
    if (argc != 1 && !(runFor > 0.0)) {
        std::fprintf(stderr, "usage: velodra-demo [--run-for SECONDS]\n");
        return 2;
    }
    try {
        TDemoProgram program;
        {
            TApplication application;
            // An error of start-up (a missing texture) is shown in the title and on stderr; the
            // window stays.
            application.OnException = [&application](std::exception_ptr AError) {
                try {
                    std::rethrow_exception(AError);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "velodra-demo: %s\n", e.what());
                    if (TForm* form = application.MainForm()) form->SetCaption("Form1 - " + std::string(e.what()));
                }
            };
            application.Initialize();
            TForm1* form = TDemoProgram::CreateMainForm(application, false);
            form->Show();
            if (runFor > 0.0) RunMeasured(application, *form, runFor);
            else application.Run();
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velodra-demo: %s\n", e.what());
        return 1;
    }
}
