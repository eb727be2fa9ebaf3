#pragma once
// One of the project's programs run as a user runs it (StartProgram), in a window on the X server of
// the test (Xvfb): its window found by its title and read back as the server shows it, its exit
// status awaited.
#include "platform/StartProgram.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace velodra::test {

class TProgramWindow {
public:
    // Starts AProgram with AArguments in AFolder; its output goes to stdout.txt and stderr.txt there.
    TProgramWindow(const std::string& AProgram, const std::vector<std::string>& AArguments,
                   const std::filesystem::path& AFolder)
        : FFolder(AFolder) {
        FChild = StartProgram(AProgram, AArguments, AFolder, (AFolder / "stdout.txt").string(),
                              (AFolder / "stderr.txt").string());
        FDisplay = XOpenDisplay(nullptr);
        // A window found by its title may not be mapped yet, or be unmapped as it closes: reading it
        // then is an X error, which by default ends the test program. Such a read just gives nothing.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    ~TProgramWindow() {
        if (FChild > 0 && !FStatus) {
            kill(FChild, SIGKILL);
            waitpid(FChild, nullptr, 0);
        }
        if (FDisplay) XCloseDisplay(FDisplay);
    }
    TProgramWindow(const TProgramWindow&) = delete;
    TProgramWindow& operator=(const TProgramWindow&) = delete;

    Display* XDisplay() const { return FDisplay; }
    Window XWindow() const { return FWindow; }

    bool Running() {
        if (FStatus) return false;
        int status = 0;
        if (FChild <= 0 || waitpid(FChild, &status, WNOHANG) == 0) return FChild > 0;
        FStatus = status;
        return false;
    }

    // Waits (while the program runs, at most ASeconds) until its top-level window whose title holds
    // ATitle is viewable and AShowing holds of the window; false if that never happened.
    template <typename TCondition>
    bool WaitForWindow(const std::string& ATitle, double ASeconds, TCondition AShowing) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(ASeconds);
        while (Running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!FWindow) FWindow = FindWindow(ATitle);
            if (FWindow && Width() >= 8 && AShowing(*this)) return true;
        }
        return false;
    }

    // The window's size while it is viewable; 0 otherwise.
    int Width() const { return Attributes().width; }
    int Height() const { return Attributes().height; }

    // What the server shows at (AX, AY) of the window, 0xAARRGGBB; 0 when it cannot be read.
    std::uint32_t Pixel(int AX, int AY) const {
        const std::vector<std::uint32_t> one = Pixels(AX, AY, 1, 1);
        return one.empty() ? 0 : one[0];
    }

    // A rectangle of the window, rows from the top; empty when it cannot be read.
    std::vector<std::uint32_t> Pixels(int AX, int AY, int AWidth, int AHeight) const {
        XImage* image = FWindow ? XGetImage(FDisplay, FWindow, AX, AY, static_cast<unsigned>(AWidth),
                                            static_cast<unsigned>(AHeight), AllPlanes, ZPixmap)
                                : nullptr;
        if (!image) return {};
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < AHeight; ++y)
            for (int x = 0; x < AWidth; ++x)
                pixels.push_back(0xFF000000u | (static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0x00FFFFFFu));
        XDestroyImage(image);
        return pixels;
    }

    // The exit status once the program ended within ASeconds; nothing if it still runs or was killed.
    std::optional<int> ExitStatus(double ASeconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(ASeconds);
        while (Running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!FStatus || !WIFEXITED(*FStatus)) return std::nullopt;
        return WEXITSTATUS(*FStatus);
    }

    std::string StandardOutput() const { return ReadWholeFile(FFolder / "stdout.txt"); }
    std::string StandardError() const { return ReadWholeFile(FFolder / "stderr.txt"); }

private:
    XWindowAttributes Attributes() const {
        XWindowAttributes attributes{};
        if (!FWindow || !XGetWindowAttributes(FDisplay, FWindow, &attributes) || attributes.map_state != IsViewable)
            return XWindowAttributes{};
        return attributes;
    }

    Window FindWindow(const std::string& ATitle) const {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!FDisplay || !XQueryTree(FDisplay, DefaultRootWindow(FDisplay), &root, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(FDisplay, children[i], &name) && name) {
                if (std::string(name).find(ATitle) != std::string::npos) found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        return found;
    }

    std::filesystem::path FFolder;
    pid_t FChild = -1;
    std::optional<int> FStatus;
    Display* FDisplay = nullptr;
    Window FWindow = 0;
};

} // namespace velodra::test
