// velodra-view: the model of a file in the demonstration's window, framed by the camera, lit by its
// own lights or else from the camera, against mid-grey, its first animation playing in a loop; C
// looks through the file's cameras in turn. Any extension the loader registry knows is read.
//   velodra-view FILE                   runs until the window is closed
//   velodra-view FILE --run-for SECONDS runs that long, then prints how steadily frames came and ends
//   velodra-view FILE --background white|sky|#RRGGBB   another background
#include "ModelProgram.hpp"

#include "defs/ModelDef.hpp"
#include "platform/core/Log.hpp"

#include <cstdio>
#include <exception>

using namespace velodra;

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseWindowOptions(std::vector<std::string>(argv + 1, argv + argc), true, error);
    if (!options) {
        std::fprintf(stderr, "velodra-view: %s\nusage: velodra-view FILE [--run-for SECONDS] [--background white|sky|#RRGGBB] [--verbose]\n", error.c_str());
        return 2;
    }
    ConfigureProgramLog(options->Verbose);
    // The file is read before any window opens, so that a file that cannot be shown ends the program
    // at once.
    std::unique_ptr<TModelDef> definition;
    try {
        definition = ReadModelFile(options->File);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velodra-view: %s\n", e.what());
        return 1;
    }
    TModelView view = TModelView::OfDefinition(options->File, std::move(definition));
    view.Title += " - velodra-view";
    if (options->Background) view.Background = options->Background;
    return RunModelWindow("velodra-view", std::move(view), options->RunFor, true);
}
