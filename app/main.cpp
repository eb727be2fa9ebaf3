// The demonstration: one window with a viewport, a light and a sky box, showing the skinned,
// animated model the program builds at start-up. Run it in a folder that holds brick-c.jpg.
#include "DemoProgram.hpp"
#include "MainForm.hpp"

#include "platform/ui/Application.hpp"

#include <cstdio>
#include <exception>

using namespace velodra;

int main() {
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
            application.Run();
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velodra-demo: %s\n", e.what());
        return 1;
    }
}
