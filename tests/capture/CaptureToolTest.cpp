// velodra-capture run as a user runs it: the files it writes, its messages and its exit status.
#include "UserModelBuilder.hpp"
#include "formats/gltf/GltfScenes.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "tools/ToolProcess.hpp"
#include "view/ModelFiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using velodra::test::RunToolProcess;

// Runs the tool with AArguments in AFolder; its exit status.
int RunCapture(const fs::path& AFolder, const std::vector<std::string>& AArguments) {
    return RunToolProcess(VELODRA_CAPTURE_TOOL, AArguments, AFolder).Status;
}

fs::perms PermissionsOf(const fs::path& APath) { return fs::status(APath).permissions(); }

// Files a failed run may have left behind: temporary ones.
std::vector<std::string> TemporaryFiles(const fs::path& AFolder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(AFolder))
        if (entry.path().extension() == ".tmp") found.push_back(entry.path().string());
    return found;
}

TEST(CaptureTool, WritesTheFramesAndTheGifAndTellsWhatWentWrongByItsStatus) {
    velodra::test::TScratchFolder scratch("velodra-capture-tool");
    const fs::path& folder = scratch.Path;
    fs::copy_file(fs::current_path() / "brick-c.jpg", folder / "brick-c.jpg");
    EXPECT_EQ(RunCapture(folder, {"--width", "64", "--height", "48", "--fps", "4", "--duration", "1", "--gif", "demo.gif"}), 0);
    for (const char* frame : {"frame-00000.png", "frame-00001.png", "frame-00002.png", "frame-00003.png"})
        EXPECT_TRUE(fs::exists(folder / "capture" / frame)) << frame;
    EXPECT_FALSE(fs::exists(folder / "capture" / "frame-00004.png"));
    EXPECT_GT(fs::file_size(folder / "demo.gif"), 100u);
    // Under the usual umask (022) every file the capture writes is readable by all, the GIF like the
    // frames; and its temporary file is gone.
    EXPECT_EQ(PermissionsOf(folder / "demo.gif"), PermissionsOf(folder / "capture" / "frame-00000.png"));
    EXPECT_EQ(PermissionsOf(folder / "demo.gif"), fs::perms(0644));
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});

    EXPECT_EQ(RunCapture(folder, {"--fps"}), 2) << "wrong usage";
    EXPECT_EQ(RunCapture(folder, {"--width", "-3"}), 2);
    fs::remove(folder / "brick-c.jpg");
    EXPECT_EQ(RunCapture(folder, {"--frames", "1", "--no-write"}), 1) << "the texture is missing";
}

TEST(CaptureTool, AModelFileIsCapturedForTheLengthOfItsAnimation) {
    velodra::test::TScratchFolder folder("velodra-capture-model");
    velodra::test::TRectangleModel rectangle;
    rectangle.SlideSeconds = 2.0f;
    const std::string file = rectangle.Write(folder.Path, "sliding.vdm");
    EXPECT_EQ(RunCapture(folder.Path, {"--model", file, "--width", "64", "--height", "48", "--fps", "4"}), 0);
    EXPECT_TRUE(fs::exists(folder.Path / "capture" / "frame-00007.png")) << "2 s at 4 frames a second";
    EXPECT_FALSE(fs::exists(folder.Path / "capture" / "frame-00008.png"));
    EXPECT_EQ(RunCapture(folder.Path, {"--model", "missing.vdm", "--frames", "1", "--no-write"}), 1);
    EXPECT_EQ(RunCapture(folder.Path, {"--model"}), 2);
}

// Each way a capture goes wrong names what is wrong, and the status says whether the command line
// (2) or the work (1) was. The folder has no brick-c.jpg unless a case copies one in.
TEST(CaptureTool, NamesWhatIsWrongAndExitsWithTheMatchingStatus) {
    velodra::test::TScratchFolder scratch("velodra-capture-messages");
    const fs::path& folder = scratch.Path;
    // The demonstration's model as a package in a folder of its own, without the image it names.
    fs::create_directories(folder / "models");
    const std::string walker = (folder / "models" / "walker.vdm").string();
    velodra::TVelodraVDMExporter().SaveToFile(*velodra::TUserModelBuilder::Build(), walker);
    fs::create_directories(folder / "folder.vdm");
    std::ofstream(folder / "cameras.glb", std::ios::binary) << velodra::test::SquaresWithCameras().Glb();
    const std::string rectangle = velodra::test::TRectangleModel().Write(folder, "rectangle.vdm");
    const std::string limit = "a capture has at most 2592000 frames (a day at 30 frames a second)";
    const std::string one[] = {"--frames", "1", "--no-write"};
    const std::vector<std::string> oneFrame(std::begin(one), std::end(one));
    auto with = [&](std::vector<std::string> AFirst) {
        AFirst.insert(AFirst.end(), oneFrame.begin(), oneFrame.end());
        return AFirst;
    };
    velodra::test::ExpectToolCases(VELODRA_CAPTURE_TOOL, folder, {
        {{"--bogus"}, "", 2, "velodra-capture: unknown option --bogus\n"},
        {{"--bogus", "1"}, "", 2, "velodra-capture: unknown option --bogus\n"},
        {{"--gif", ""}, "", 2, "invalid value \"\" for --gif"},
        {{"--out", ""}, "", 2, "invalid value \"\" for --out"},
        {{"--duration", "1e300", "--no-write"}, "", 2, "--duration 1e300 at 30 frames a second: " + limit},
        {{"--duration", "1e15"}, "", 2, "--duration 1e15 at 30 frames a second: " + limit},
        {{"--fps", "60", "--duration", "86400"}, "", 2, "--duration 86400 at 60 frames a second: " + limit},
        {{"--frames", "2592001", "--no-write"}, "", 2, "--frames 2592001: " + limit},
        {{"--frames", "99999999999999999999"}, "", 2, "invalid value \"99999999999999999999\" for --frames"},
        {with({"--model", "cameras.glb", "--camera", "2"}), "", 2,
         "velodra-capture: --camera 2: \"cameras.glb\" has 2 cameras (0 to 1)\nusage: velodra-capture"},
        {with({"--model", rectangle, "--camera", "0"}), "", 2, "--camera 0: \"" + rectangle + "\" has no cameras\n"},
        {with({"--model", "cameras.glb", "--background", "pink"}), "", 2,
         "velodra-capture: invalid value \"pink\" for --background (white, sky or #RRGGBB)\n"},
        {with({"--model", "folder.vdm"}), "", 1, "cannot load \"folder.vdm\": Cannot open file \"folder.vdm\". Is a directory"},
        {oneFrame, "", 1,
         "velodra-capture: Cannot open file \"brick-c.jpg\". No such file or directory (looked for in the current folder, " +
             folder.string() + ")"},
        // The package names its image by a relative path, which is read from the current folder.
        {with({"--model", walker}), "", 1,
         "cannot load \"" + walker + "\": TVelodraMesh.LoadFromDefinition(): failed to request bitmap instance of "
         "texture asset - texture was not loaded physically yet: \"brick-c.jpg\" was looked for in the current folder, " +
             folder.string() + "\n"},
    });
    // With the image at hand, what is left to fail is writing.
    fs::copy_file(fs::current_path() / "brick-c.jpg", folder / "brick-c.jpg");
    fs::create_directories(folder / "taken.gif");
    const std::string small[] = {"--width", "32", "--height", "24", "--frames", "2", "--out", "shots"};
    auto writing = [&](std::vector<std::string> AFirst) {
        AFirst.insert(AFirst.end(), std::begin(small), std::end(small));
        return AFirst;
    };
    velodra::test::ExpectToolCases(VELODRA_CAPTURE_TOOL, folder, {
        {writing({"--gif", "taken.gif"}), "", 1, "velodra-capture: failed to write GIF \"taken.gif\": Is a directory"},
        {writing({"--gif", "no/such/folder/a.gif"}), "", 1,
         "velodra-capture: failed to write GIF \"no/such/folder/a.gif\": No such file or directory"},
        {oneFrame, "/dev/full", 1, "velodra-capture: cannot write to standard output: No space left on device"},
        {writing({}), "/dev/full", 1, "velodra-capture: cannot write to standard output: No space left on device"},
        // The engine's debug log shows only when asked for.
        {with({"--verbose"}), "", 0, "Unregistering Velodra3D"},
    });
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{}) << "a GIF that failed leaves nothing behind";
    EXPECT_TRUE(fs::is_directory(folder / "taken.gif"));
    const velodra::test::TToolRun quiet = RunToolProcess(VELODRA_CAPTURE_TOOL, oneFrame, folder);
    EXPECT_EQ(quiet.Status, 0);
    EXPECT_EQ(quiet.Err, "") << "without --verbose only warnings and errors";
}

} // namespace
