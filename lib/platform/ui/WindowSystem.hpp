#pragma once
// The desktop window system (GLFW). It is started on first need; a program without a display (no
// DISPLAY or WAYLAND_DISPLAY), or one that asks for it, runs headless: forms get no window and
// the message loop waits on the main-thread queue alone. Main thread only.
namespace velodra {

class TWindowSystem {
public:
    // Asks for headless forms from now on (before the first form; later forms only).
    static void SetHeadless(bool AValue);
    // True when windows can be made: not headless, a display is there and GLFW started.
    static bool Available();
    // Handles pending window events; waits up to ASeconds for one when ASeconds > 0. Posts to the
    // main-thread queue end the wait early. Called from inside a window event it does nothing.
    static void HandleEvents(double ASeconds);
    // The refresh rate of the primary display's current mode in Hz; 0 when it cannot be read
    // (headless, or the system does not say).
    static int DisplayRefreshRate();
};

} // namespace velodra
