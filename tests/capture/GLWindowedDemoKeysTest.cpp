// velodra-demo run as a user runs it, in a window under Xvfb, with its keys typed on the X server:
// every key of the README does what the README says, once per press.
#include "capture/FramePixels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Xlib's macros (None, Bool, ...) after every other header.
#include "platform/ProgramWindow.hpp"
#include "platform/SyntheticKeyboard.hpp"

namespace velodra::test {
namespace {

namespace fs = std::filesystem;

// The demonstration's title holds its keys.
constexpr const char* DemoTitle = "Space pause/resume";

struct TScratch {
    fs::path Path;
    explicit TScratch(const char* AName) : Path(fs::temp_directory_path() / (AName + std::to_string(getpid()))) {
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TScratch() { fs::remove_all(Path); }
};

int Count(const std::string& AText, const std::string& APart) {
    int count = 0;
    for (std::size_t at = AText.find(APart); at != std::string::npos; at = AText.find(APart, at + 1)) ++count;
    return count;
}

std::vector<fs::path> Screenshots(const fs::path& AFolder) {
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(AFolder))
        if (entry.path().filename().string().rfind("velodra-", 0) == 0 && entry.path().extension() == ".png")
            shots.push_back(entry.path());
    return shots;
}

void Wait(double ASeconds) { std::this_thread::sleep_for(std::chrono::duration<double>(ASeconds)); }

class GLWindowedDemoKeys : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; the windowed test runs under xvfb-run";
        // The demonstration runs in a folder that holds its texture.
        fs::copy_file(fs::current_path() / "brick-c.jpg", Folder.Path / "brick-c.jpg");
        Program = std::make_unique<TProgramWindow>(VELODRA_DEMO_PROGRAM, std::vector<std::string>{"--verbose"}, Folder.Path);
        const bool shown = Program->WaitForWindow(DemoTitle, 120.0, [](TProgramWindow& AWindow) {
            return IsWhite(AWindow.Pixel(2, AWindow.Height() - 3)) && !IsWhite(AWindow.Pixel(AWindow.Width() / 2, AWindow.Height() / 2));
        });
        ASSERT_TRUE(shown) << "the demonstration never showed its model\n" << Program->StandardError();
        Keyboard = std::make_unique<TSyntheticKeyboard>(Program->XDisplay());
        if (!Keyboard->Available()) GTEST_SKIP() << "the X server has no XTest extension";
        Keyboard->Focus(Program->XWindow());
    }

    std::vector<std::uint32_t> Frame() const { return Program->Pixels(0, 0, Program->Width(), Program->Height()); }

    // Types AKey and waits until the program has logged ALogged AOccurrences times.
    bool TypeAndWaitFor(KeySym AKey, std::initializer_list<KeySym> AHeld, const std::string& ALogged, int AOccurrences) {
        Keyboard->Type(AKey, AHeld);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Count(Program->StandardError(), ALogged) < AOccurrences && std::chrono::steady_clock::now() < until) Wait(0.05);
        Wait(0.5); // a second action of the same press would show by now
        return Count(Program->StandardError(), ALogged) == AOccurrences;
    }

    TScratch Folder{"velodra-demo-keys-"};
    std::unique_ptr<TProgramWindow> Program;
    std::unique_ptr<TSyntheticKeyboard> Keyboard;
};

TEST_F(GLWindowedDemoKeys, EveryKeyOfTheReadmeActsOncePerPress) {
    // The animation moves the picture...
    std::vector<std::uint32_t> before = Frame();
    Wait(1.0);
    ASSERT_NE(Frame(), before) << "the demonstration is not animating";

    // ...until Space pauses it, and again after Space resumes it.
    ASSERT_TRUE(TypeAndWaitFor(XK_space, {}, "animation paused", 1)) << Program->StandardError();
    before = Frame();
    Wait(1.0);
    EXPECT_EQ(Frame(), before) << "Space did not pause";
    ASSERT_TRUE(TypeAndWaitFor(XK_space, {}, "animation resumed", 1)) << Program->StandardError();
    before = Frame();
    Wait(1.0);
    EXPECT_NE(Frame(), before) << "Space did not resume";

    // D shows the diagnostics over the paused picture and hides them again.
    ASSERT_TRUE(TypeAndWaitFor(XK_space, {}, "animation paused", 2));
    Wait(0.5);
    const std::vector<std::uint32_t> plain = Frame();
    ASSERT_TRUE(TypeAndWaitFor(XK_d, {}, "diagnostics on", 1)) << Program->StandardError();
    // The box's margin above the white text dims the sky.
    const std::vector<std::uint32_t> margin = Program->Pixels(0, 0, 40, 3);
    EXPECT_TRUE(!margin.empty() && std::none_of(margin.begin(), margin.end(), [](std::uint32_t c) { return IsWhite(c); }))
        << "no diagnostics box over the sky at the top left";
    ASSERT_TRUE(TypeAndWaitFor(XK_d, {}, "diagnostics off", 1));
    Wait(0.5);
    EXPECT_EQ(Frame(), plain) << "the diagnostics did not go away";

    // P writes one screenshot.
    ASSERT_TRUE(TypeAndWaitFor(XK_p, {}, "screenshot written", 1)) << Program->StandardError();
    EXPECT_EQ(Screenshots(Folder.Path).size(), 1u);

    // + doubles the speed, from the keypad and from the main keys (Shift and =).
    ASSERT_TRUE(TypeAndWaitFor(XK_KP_Add, {}, "animation speed ", 1)) << Program->StandardError();
    EXPECT_EQ(Count(Program->StandardError(), "animation speed 2.00"), 1) << Program->StandardError();
    ASSERT_TRUE(TypeAndWaitFor(XK_equal, {XK_Shift_L}, "animation speed ", 2));
    EXPECT_EQ(Count(Program->StandardError(), "animation speed 4.00"), 1) << Program->StandardError();
    ASSERT_TRUE(TypeAndWaitFor(XK_minus, {}, "animation speed ", 3));
    EXPECT_EQ(Count(Program->StandardError(), "animation speed 2.00"), 2) << Program->StandardError();

    // Escape closes the window and ends the program well.
    Keyboard->Type(XK_Escape);
    EXPECT_EQ(Program->ExitStatus(30.0), 0);
}

} // namespace
} // namespace velodra::test
