// velodra-view run as a user runs it, in a window (under Xvfb), its keys typed on the X server: the
// window shows the model of the file framed in its middle with mid-grey all around, P writes a
// screenshot of the same, Escape closes the window before its time is up, the program says how many
// frames it drew and, working, prints nothing on stderr; C looks through the file's cameras in turn.
#include "ModelFiles.hpp"
#include "capture/FramePixels.hpp"
#include "formats/gltf/GltfScenes.hpp"

#include "platform/image/Bitmap.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <unistd.h>

// Xlib's macros (None, Bool, ...) after every other header.
#include "platform/ProgramWindow.hpp"
#include "platform/SyntheticKeyboard.hpp"

namespace velodra::test {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> Screenshot(const fs::path& AFolder) {
    for (const auto& entry : fs::directory_iterator(AFolder))
        if (entry.path().filename().string().rfind("velodra-", 0) == 0 && entry.path().extension() == ".png") return entry.path();
    return std::nullopt;
}

TEST(GLWindowedView, ShowsTheModelFramedAndAnswersItsKeys) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; the windowed test runs under xvfb-run";
    TScratchFolder folder("velodra-view-window");
    TRectangleModel rectangle;
    rectangle.SlideSeconds = 2.0f;
    const std::string model = rectangle.Write(folder.Path, "far-rectangle.vdm");
    // Long enough for the slowest machine to open the window; Escape ends it much earlier.
    const double runFor = 120.0;
    TProgramWindow program(VELODRA_VIEW_TOOL, {model, "--run-for", std::to_string(runFor)}, folder.Path);

    // The window as soon as it shows the model in its middle and the grey background in its corners.
    const bool framed = program.WaitForWindow("far-rectangle.vdm - velodra-view", runFor, [](TProgramWindow& AWindow) {
        const int w = AWindow.Width(), h = AWindow.Height();
        return IsGreen(AWindow.Pixel(w / 2, h / 2)) && IsGrey(AWindow.Pixel(2, 2)) && IsGrey(AWindow.Pixel(w - 3, h - 3));
    });
    ASSERT_TRUE(framed) << "the model never showed framed in the window\n" << program.StandardError();

    TSyntheticKeyboard keyboard(program.XDisplay());
    if (!keyboard.Available()) GTEST_SKIP() << "the X server has no XTest extension";
    keyboard.Focus(program.XWindow());
    keyboard.Type(XK_p);
    while (!Screenshot(folder.Path) && program.Running()) usleep(100 * 1000);
    keyboard.Type(XK_Escape);
    ASSERT_EQ(program.ExitStatus(runFor), 0) << program.StandardError();
    EXPECT_EQ(program.StandardError(), "") << "a program that works prints nothing on stderr";

    long long frames = 0;
    double seconds = 0;
    const std::string line = program.StandardOutput();
    ASSERT_EQ(std::sscanf(line.c_str(), "%lld frames in %lf s", &frames, &seconds), 2) << line;
    EXPECT_GT(frames, 0);
    EXPECT_LT(seconds, runFor) << "Escape closed the window";

    const auto shot = Screenshot(folder.Path);
    ASSERT_TRUE(shot) << "P wrote no screenshot";
    TBitmap picture;
    picture.LoadFromFile(shot->string());
    EXPECT_TRUE(IsGreen(picture.GetPixel(picture.Width() / 2, picture.Height() / 2)));
    EXPECT_TRUE(IsGrey(picture.GetPixel(1, 1)));
}

// Two squares, green on the right and red on the left, with a camera in front of each: the framed
// view has the background between them in its middle; C looks through camera 0 (green in the
// middle), then camera 1 (red), then the framed view again.
TEST(GLWindowedView, CStepsThroughTheFilesCamerasAndBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; the windowed test runs under xvfb-run";
    TScratchFolder folder("velodra-view-cameras");
    const std::string model = (folder.Path / "cameras.glb").string();
    std::ofstream(model, std::ios::binary) << SquaresWithCameras().Glb();
    const double runFor = 120.0;
    TProgramWindow program(VELODRA_VIEW_TOOL, {model, "--run-for", std::to_string(runFor), "--background", "white"}, folder.Path);
    const auto middle = [](TProgramWindow& AWindow) { return AWindow.Pixel(AWindow.Width() / 2, AWindow.Height() / 2); };
    ASSERT_TRUE(program.WaitForWindow("cameras.glb - velodra-view", runFor, [&](TProgramWindow& AWindow) { return IsWhite(middle(AWindow)); }))
        << "the framed view never showed\n" << program.StandardError();
    TSyntheticKeyboard keyboard(program.XDisplay());
    if (!keyboard.Available()) GTEST_SKIP() << "the X server has no XTest extension";
    keyboard.Focus(program.XWindow());
    const auto red = [](std::uint32_t C) { return Channel(C, 16) > 80 && Channel(C, 8) < 40 && Channel(C, 0) < 40; };
    keyboard.Type(XK_c);
    EXPECT_TRUE(program.WaitForWindow("cameras.glb", 30, [&](TProgramWindow& AWindow) { return IsGreen(middle(AWindow)); }))
        << "camera 0 looks at the green square";
    keyboard.Type(XK_c);
    EXPECT_TRUE(program.WaitForWindow("cameras.glb", 30, [&](TProgramWindow& AWindow) { return red(middle(AWindow)); }))
        << "camera 1 looks at the red square";
    keyboard.Type(XK_c);
    EXPECT_TRUE(program.WaitForWindow("cameras.glb", 30, [&](TProgramWindow& AWindow) { return IsWhite(middle(AWindow)); }))
        << "back to the framed view";
    keyboard.Type(XK_Escape);
    ASSERT_EQ(program.ExitStatus(runFor), 0) << program.StandardError();
    EXPECT_EQ(program.StandardError(), "");
}

} // namespace
} // namespace velodra::test
