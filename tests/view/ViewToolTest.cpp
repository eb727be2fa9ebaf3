// velodra-view run as a user runs it, without a display: wrong usage ends with status 2, a file that
// cannot be shown with status 1 and a message that names the file and the reason; a good file
// without a display says that it needs one.
#include "ModelFiles.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace velodra::test {
namespace {

namespace fs = std::filesystem;

struct TRun {
    int Status = -1;
    std::string Errors;
};

// The tool with AArguments (each quoted) and no display; its exit status and what it wrote to stderr.
TRun RunView(const fs::path& AFolder, const std::vector<std::string>& AArguments) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" VELODRA_VIEW_TOOL "'";
    for (const std::string& argument : AArguments) command += " '" + argument + "'";
    const fs::path errors = AFolder / "stderr.txt";
    command += " >/dev/null 2>'" + errors.string() + "'";
    TRun run;
    const int status = std::system(command.c_str());
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(errors);
    std::ostringstream text;
    text << file.rdbuf();
    run.Errors = text.str();
    return run;
}

TEST(ViewTool, WrongUsageEndsWithStatusTwoAndTheUsage) {
    TScratchFolder folder("velodra-view-usage");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"a.vdm", "b.vdm"}, {"a.vdm", "--run-for"}, {"a.vdm", "--run-for", "-1"}, {"--fast", "a.vdm"}}) {
        const TRun run = RunView(folder.Path, arguments);
        EXPECT_EQ(run.Status, 2) << run.Errors;
        EXPECT_NE(run.Errors.find("usage: velodra-view FILE [--run-for SECONDS]"), std::string::npos) << run.Errors;
    }
}

TEST(ViewTool, AFileThatCannotBeShownIsNamedWithTheReasonAndEndsWithStatusOne) {
    TScratchFolder folder("velodra-view-bad");
    const fs::path garbage = folder.Path / "garbage.vdm", empty = folder.Path / "empty.vdm";
    std::ofstream(garbage) << "these bytes are no model package";
    std::ofstream{empty};
    // A good package under an extension no loader is registered for.
    const fs::path unknown = folder.Path / "rectangle.unknownformat";
    fs::rename(TRectangleModel().Write(folder.Path, "rectangle.vdm"), unknown);
    for (const fs::path& file : {folder.Path / "missing.vdm", garbage, empty, unknown}) {
        const TRun run = RunView(folder.Path, {file.string()});
        EXPECT_EQ(run.Status, 1) << file << ": " << run.Errors;
        const std::string named = "velodra-view: cannot load \"" + file.string() + "\": ";
        ASSERT_EQ(run.Errors.rfind(named, 0), 0u) << run.Errors;
        EXPECT_GT(run.Errors.size(), named.size() + 5) << "a reason follows: " << run.Errors;
    }
}

TEST(ViewTool, AGoodFileWithoutADisplayAsksForOne) {
    TScratchFolder folder("velodra-view-nodisplay");
    const TRun run = RunView(folder.Path, {TRectangleModel().Write(folder.Path, "rectangle.vdm")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Errors.find("velodra-view: no display"), std::string::npos) << run.Errors;
}

} // namespace
} // namespace velodra::test
