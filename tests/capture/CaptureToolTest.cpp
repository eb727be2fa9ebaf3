// velodra-capture run as a user runs it: the files it writes and its exit status.
#include "view/ModelFiles.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Runs the tool with AArguments in AFolder; its exit status.
int RunCapture(const fs::path& AFolder, const std::string& AArguments) {
    const std::string command = "cd '" + AFolder.string() + "' && '" VELODRA_CAPTURE_TOOL "' " + AArguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CaptureTool, WritesTheFramesAndTheGifAndTellsWhatWentWrongByItsStatus) {
    const fs::path folder = fs::temp_directory_path() / ("velodra-capture-tool-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(fs::current_path() / "brick-c.jpg", folder / "brick-c.jpg");
    EXPECT_EQ(RunCapture(folder, "--width 64 --height 48 --fps 4 --duration 1 --gif demo.gif"), 0);
    for (const char* frame : {"frame-00000.png", "frame-00001.png", "frame-00002.png", "frame-00003.png"})
        EXPECT_TRUE(fs::exists(folder / "capture" / frame)) << frame;
    EXPECT_FALSE(fs::exists(folder / "capture" / "frame-00004.png"));
    EXPECT_GT(fs::file_size(folder / "demo.gif"), 100u);

    EXPECT_EQ(RunCapture(folder, "--fps"), 2) << "wrong usage";
    EXPECT_EQ(RunCapture(folder, "--width -3"), 2);
    fs::remove(folder / "brick-c.jpg");
    EXPECT_EQ(RunCapture(folder, "--frames 1 --no-write"), 1) << "the texture is missing";
    fs::remove_all(folder);
}

TEST(CaptureTool, AModelFileIsCapturedForTheLengthOfItsAnimation) {
    velodra::test::TScratchFolder folder("velodra-capture-model");
    velodra::test::TRectangleModel rectangle;
    rectangle.SlideSeconds = 2.0f;
    const std::string file = rectangle.Write(folder.Path, "sliding.vdm");
    EXPECT_EQ(RunCapture(folder.Path, "--model '" + file + "' --width 64 --height 48 --fps 4"), 0);
    EXPECT_TRUE(fs::exists(folder.Path / "capture" / "frame-00007.png")) << "2 s at 4 frames a second";
    EXPECT_FALSE(fs::exists(folder.Path / "capture" / "frame-00008.png"));
    EXPECT_EQ(RunCapture(folder.Path, "--model missing.vdm --frames 1 --no-write"), 1);
    EXPECT_EQ(RunCapture(folder.Path, "--model"), 2);
}

} // namespace
