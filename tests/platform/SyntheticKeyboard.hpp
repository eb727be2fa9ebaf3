#pragma once
// Keys typed into a window through the X server's XTest extension, as a user's keyboard types them:
// the server turns them into the same key events, with the same layout and modifiers, that a
// real key press gives (XSendEvent, by contrast, delivers an event the toolkit may treat
// differently). Under Xvfb without a window manager the window is given the input focus first.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <initializer_list>
#include <thread>

namespace velodra::test {

class TSyntheticKeyboard {
public:
    explicit TSyntheticKeyboard(Display* ADisplay) : FDisplay(ADisplay) {}

    // False when the server lacks XTest.
    bool Available() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension(FDisplay, &event, &error, &major, &minor) == True;
    }

    void Focus(Window AWindow) {
        XRaiseWindow(FDisplay, AWindow);
        XSetInputFocus(FDisplay, AWindow, RevertToParent, CurrentTime);
        XSync(FDisplay, False);
    }

    // Presses and releases AKey with AModifiers held (e.g. XK_Shift_L, XK_Control_L).
    void Type(KeySym AKey, std::initializer_list<KeySym> AModifiers = {}) {
        for (KeySym modifier : AModifiers) Send(modifier, true);
        Send(AKey, true);
        Send(AKey, false);
        for (KeySym modifier : AModifiers) Send(modifier, false);
    }

private:
    // A pause after each event, as fingers make: GLFW drops a press whose server time equals the
    // previous press of the same key (its guard against an input method's duplicates).
    void Send(KeySym AKey, bool APressed) {
        XTestFakeKeyEvent(FDisplay, XKeysymToKeycode(FDisplay, AKey), APressed ? True : False, CurrentTime);
        XSync(FDisplay, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    Display* FDisplay;
};

} // namespace velodra::test
