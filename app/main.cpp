// The demonstration: one window with a viewport, a light and a sky box, showing the skinned,
// animated model the program builds at start-up. Run it in a folder that holds brick-c.jpg.
//   velodra-demo                   runs until the window is closed
//   velodra-demo --run-for SECONDS runs that long, then prints how steadily frames came and ends
#include "ModelProgram.hpp"

#include "platform/core/Log.hpp"

#include <cstdio>

using namespace velodra;

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseWindowOptions(std::vector<std::string>(argv + 1, argv + argc), false, error);
    if (!options) {
        std::fprintf(stderr, "velodra-demo: %s\nusage: velodra-demo [--run-for SECONDS] [--background white|sky|#RRGGBB] [--verbose]\n", error.c_str());
        return 2;
    }
    ConfigureProgramLog(options->Verbose);
    // An error of start-up (a missing texture) is shown in the title and on stderr; the window stays.
    TModelView view = TModelView::Demonstration();
    if (options->Background) view.Background = options->Background;
    return RunModelWindow("velodra-demo", std::move(view), options->RunFor, false);
}
