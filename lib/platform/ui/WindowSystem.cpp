#include "platform/ui/WindowSystem.hpp"

#include "platform/core/Log.hpp"
#include "platform/sys/MainThread.hpp"
#include "platform/ui/NativeWindow.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <string>

namespace velodra {

namespace {

enum class TState { Unknown, Started, Unavailable };

TState& State() {
    static TState state = TState::Unknown;
    return state;
}

bool& Headless() {
    static bool headless = false;
    return headless;
}

bool DisplayPresent() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

void Start() {
    glfwSetErrorCallback([](int ACode, const char* AText) {
        DebugLog(TLogLevel::Error, "<ERROR> window system: " + std::string(AText ? AText : "") + " (" + std::to_string(ACode) + ")");
    });
    if (!DisplayPresent() || glfwInit() != GLFW_TRUE) {
        State() = TState::Unavailable;
        return;
    }
    State() = TState::Started;
    // GLFW stays initialised until the process ends: terminating it unloads the GL driver while the
    // engine may still hold its objects.
    TMainThread::SetWakeHandler([] { glfwPostEmptyEvent(); });
}

} // namespace

void TWindowSystem::SetHeadless(bool AValue) { Headless() = AValue; }

bool TWindowSystem::Available() {
    if (Headless()) return false;
    if (State() == TState::Unknown) Start();
    return State() == TState::Started;
}

void TWindowSystem::HandleEvents(double ASeconds) {
    if (State() != TState::Started) {
        TMainThread::CheckSynchronize(std::chrono::milliseconds(static_cast<long long>(ASeconds * 1000.0)));
        return;
    }
    // GLFW must not be re-entered from its own callbacks (an input handler that pumps messages):
    // the inner pass leaves the window events to the outer one.
    static bool handling = false;
    if (handling) return;
    handling = true;
    struct TDone {
        ~TDone() { handling = false; }
    } done;
    if (ASeconds > 0.0) glfwWaitEventsTimeout(ASeconds);
    else glfwPollEvents();
    DeliverPendingWindowKeys();
}

int TWindowSystem::DisplayRefreshRate() {
    if (!Available()) return 0;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode ? mode->refreshRate : 0;
}

} // namespace velodra
