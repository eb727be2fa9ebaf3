// velodra-view run as a user runs it, in a window (under Xvfb): the window shows the model of the
// file framed in its middle with the sky all around, P writes a screenshot of the same, Escape closes
// the window before its time is up, and the program says how many frames it drew.
#include "ModelFiles.hpp"
#include "capture/FramePixels.hpp"

#include "platform/image/Bitmap.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace velodra::test {
namespace {

namespace fs = std::filesystem;

// The program with AArguments in AFolder, its standard output into AOutput; its process id.
pid_t Start(const fs::path& AFolder, const std::vector<std::string>& AArguments, const fs::path& AOutput) {
    // Everything the child needs is made before the fork: after it the child only makes system calls.
    std::vector<char*> argv{const_cast<char*>(VELODRA_VIEW_TOOL)};
    for (const std::string& argument : AArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    const int out = open(AOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(AFolder.c_str()) != 0 || out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
    execv(VELODRA_VIEW_TOOL, argv.data());
    _exit(127);
}

bool Running(pid_t AChild) { return waitpid(AChild, nullptr, WNOHANG) == 0; }

// The top-level window whose title holds ATitle; 0 while there is none.
Window FindWindow(Display* ADisplay, const std::string& ATitle) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(ADisplay, DefaultRootWindow(ADisplay), &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(ADisplay, children[i], &name) && name) {
            if (std::string(name).find(ATitle) != std::string::npos) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// A window found by its title may not be mapped yet, or be unmapped as it closes: reading it then
// is an X error, which by default ends the test program. Such a read just gives nothing.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// What the X server shows of AWindow at (AX, AY); 0 when it cannot be read.
TAlphaColor ShownPixel(Display* ADisplay, Window AWindow, int AX, int AY) {
    XImage* image = XGetImage(ADisplay, AWindow, AX, AY, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const auto pixel = static_cast<TAlphaColor>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return 0xFF000000u | (pixel & 0x00FFFFFFu);
}

void PressKey(Display* ADisplay, Window AWindow, KeySym AKey) {
    XKeyEvent event{};
    event.display = ADisplay;
    event.window = AWindow;
    event.root = DefaultRootWindow(ADisplay);
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(ADisplay, AKey);
    for (int type : {KeyPress, KeyRelease}) {
        event.type = type;
        XSendEvent(ADisplay, AWindow, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
    }
    XFlush(ADisplay);
}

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
    const pid_t child = Start(folder.Path, {model, "--run-for", std::to_string(runFor)}, folder.Path / "stdout.txt");
    ASSERT_GT(child, 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(IgnoreXError);

    // The window as soon as it shows the model in its middle and the sky in its corners.
    Window window = 0;
    bool framed = false;
    while (!framed && Running(child)) {
        usleep(100 * 1000);
        if (!window) window = FindWindow(display, "far-rectangle.vdm - velodra-view");
        XWindowAttributes size{};
        if (!window || !XGetWindowAttributes(display, window, &size) || size.map_state != IsViewable || size.width < 8)
            continue;
        framed = IsGreen(ShownPixel(display, window, size.width / 2, size.height / 2)) &&
                 IsWhite(ShownPixel(display, window, 2, 2)) &&
                 IsWhite(ShownPixel(display, window, size.width - 3, size.height - 3));
    }
    ASSERT_TRUE(framed) << "the model never showed framed in the window";

    PressKey(display, window, XK_p);
    while (!Screenshot(folder.Path) && Running(child)) usleep(100 * 1000);
    PressKey(display, window, XK_Escape);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    XCloseDisplay(display);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    long long frames = 0;
    double seconds = 0;
    std::ifstream output(folder.Path / "stdout.txt");
    std::string line;
    std::getline(output, line);
    ASSERT_EQ(std::sscanf(line.c_str(), "%lld frames in %lf s", &frames, &seconds), 2) << line;
    EXPECT_GT(frames, 0);
    EXPECT_LT(seconds, runFor) << "Escape closed the window";

    const auto shot = Screenshot(folder.Path);
    ASSERT_TRUE(shot) << "P wrote no screenshot";
    TBitmap picture;
    picture.LoadFromFile(shot->string());
    EXPECT_TRUE(IsGreen(picture.GetPixel(picture.Width() / 2, picture.Height() / 2)));
    EXPECT_TRUE(IsWhite(picture.GetPixel(1, 1)));
}

} // namespace
} // namespace velodra::test
