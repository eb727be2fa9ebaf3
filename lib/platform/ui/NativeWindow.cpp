#include "platform/ui/NativeWindow.hpp"

#include "platform/core/Exceptions.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <vector>

namespace velodra {

// A key press reaches the listener once, with the character it types: GLFW reports the key first and
// then, from the same window-system event, the character, so the press is held until its character
// follows, or until anything else happens or the event pump returns.
struct TNativeWindow::TInput {
    explicit TInput(INativeWindowListener& AListener) : Listener(AListener) {}

    INativeWindowListener& Listener;
    bool Pending = false;
    int PendingKey = 0;
    TShiftState PendingModifiers;

    void Press(int AKey, TShiftState AModifiers) {
        DeliverPending();
        Pending = true;
        PendingKey = AKey;
        PendingModifiers = AModifiers;
    }
    void Character(char32_t ACharacter, TShiftState AModifiers) {
        if (!Pending) {
            // A character without a key of its own (composed, or from an input method).
            Listener.WindowKey(0, ACharacter, true, AModifiers);
            return;
        }
        Pending = false;
        Listener.WindowKey(PendingKey, ACharacter, true, PendingModifiers);
    }
    void DeliverPending() {
        if (!Pending) return;
        Pending = false;
        Listener.WindowKey(PendingKey, 0, true, PendingModifiers);
    }
};

namespace {

// The windows whose held key presses the event pump delivers when it returns.
std::vector<TNativeWindow::TInput*>& OpenWindows() {
    static std::vector<TNativeWindow::TInput*> windows;
    return windows;
}

TNativeWindow::TInput& Input(GLFWwindow* AWindow) {
    return *static_cast<TNativeWindow::TInput*>(glfwGetWindowUserPointer(AWindow));
}

// Any other event comes after the held key press.
INativeWindowListener& Listener(GLFWwindow* AWindow) {
    TNativeWindow::TInput& input = Input(AWindow);
    input.DeliverPending();
    return input.Listener;
}

TShiftState Modifiers(int AMods) {
    TShiftState shift;
    if (AMods & GLFW_MOD_SHIFT) shift.Include(TShiftStateFlag::ssShift);
    if (AMods & GLFW_MOD_ALT) shift.Include(TShiftStateFlag::ssAlt);
    if (AMods & GLFW_MOD_CONTROL) shift.Include(TShiftStateFlag::ssCtrl);
    return shift;
}

// Moves and wheel turns carry no modifiers of their own: read the keys.
TShiftState KeyboardModifiers(GLFWwindow* AWindow) {
    int mods = 0;
    if (glfwGetKey(AWindow, GLFW_KEY_LEFT_SHIFT) == GLFW_PRESS || glfwGetKey(AWindow, GLFW_KEY_RIGHT_SHIFT) == GLFW_PRESS) mods |= GLFW_MOD_SHIFT;
    if (glfwGetKey(AWindow, GLFW_KEY_LEFT_ALT) == GLFW_PRESS || glfwGetKey(AWindow, GLFW_KEY_RIGHT_ALT) == GLFW_PRESS) mods |= GLFW_MOD_ALT;
    if (glfwGetKey(AWindow, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS || glfwGetKey(AWindow, GLFW_KEY_RIGHT_CONTROL) == GLFW_PRESS) mods |= GLFW_MOD_CONTROL;
    return Modifiers(mods);
}

void InstallCallbacks(GLFWwindow* AWindow) {
    glfwSetMouseButtonCallback(AWindow, [](GLFWwindow* w, int button, int action, int mods) {
        if (button > GLFW_MOUSE_BUTTON_MIDDLE) return;
        const TMouseButton which = button == GLFW_MOUSE_BUTTON_RIGHT    ? TMouseButton::mbRight
                                   : button == GLFW_MOUSE_BUTTON_MIDDLE ? TMouseButton::mbMiddle
                                                                        : TMouseButton::mbLeft;
        Listener(w).WindowMouseButton(which, action == GLFW_PRESS, Modifiers(mods));
    });
    glfwSetCursorPosCallback(AWindow, [](GLFWwindow* w, double x, double y) {
        Listener(w).WindowMouseMove(static_cast<float>(x), static_cast<float>(y), KeyboardModifiers(w));
    });
    glfwSetScrollCallback(AWindow, [](GLFWwindow* w, double, double dy) {
        const int delta = static_cast<int>(dy * WheelDeltaPerStep);
        if (delta != 0) Listener(w).WindowMouseWheel(delta, KeyboardModifiers(w));
    });
    glfwSetKeyCallback(AWindow, [](GLFWwindow* w, int key, int, int action, int mods) {
        // Keys the window system has no code for still type their character.
        const int code = key == GLFW_KEY_UNKNOWN ? 0 : key;
        if (action == GLFW_RELEASE) Listener(w).WindowKey(code, 0, false, Modifiers(mods));
        else Input(w).Press(code, Modifiers(mods));
    });
    glfwSetCharModsCallback(AWindow, [](GLFWwindow* w, unsigned int codepoint, int mods) {
        Input(w).Character(static_cast<char32_t>(codepoint), Modifiers(mods));
    });
    glfwSetWindowSizeCallback(AWindow, [](GLFWwindow* w, int width, int height) {
        int fbWidth = 0;
        int fbHeight = 0;
        glfwGetFramebufferSize(w, &fbWidth, &fbHeight);
        Listener(w).WindowResized(width, height, fbWidth, fbHeight);
    });
    glfwSetWindowCloseCallback(AWindow, [](GLFWwindow* w) { Listener(w).WindowCloseRequested(); });
    glfwSetWindowRefreshCallback(AWindow, [](GLFWwindow* w) { Listener(w).WindowRefresh(); });
}

} // namespace

void DeliverPendingWindowKeys() {
    // A listener may close a window while its key is delivered: walk a copy, checking each is still open.
    const std::vector<TNativeWindow::TInput*> windows = OpenWindows();
    for (TNativeWindow::TInput* input : windows) {
        if (std::find(OpenWindows().begin(), OpenWindows().end(), input) != OpenWindows().end()) input->DeliverPending();
    }
}

void ApplySharedContextWindowHints() {
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_COMPAT_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 16);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
}

TNativeWindow::TNativeWindow(INativeWindowListener& AListener, int AClientWidth, int AClientHeight,
                             const std::string& ACaption) {
    glfwDefaultWindowHints();
    ApplySharedContextWindowHints();
    // Shown by the form's Show, once it is built.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(AClientWidth, AClientHeight, ACaption.c_str(), nullptr, nullptr);
    if (!window) {
        throw Exception("TForm: the window system could not create a window with an OpenGL 4.3 compatibility context");
    }
    FWindow = window;
    FInput = std::make_unique<TInput>(AListener);
    OpenWindows().push_back(FInput.get());
    glfwSetWindowUserPointer(window, FInput.get());
    InstallCallbacks(window);
}

TNativeWindow::~TNativeWindow() {
    std::erase(OpenWindows(), FInput.get());
    auto* window = static_cast<GLFWwindow*>(FWindow);
    if (glfwGetCurrentContext() == window) glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window);
}

void TNativeWindow::SetCaption(const std::string& ACaption) { glfwSetWindowTitle(static_cast<GLFWwindow*>(FWindow), ACaption.c_str()); }

void TNativeWindow::SetClientSize(int AWidth, int AHeight) { glfwSetWindowSize(static_cast<GLFWwindow*>(FWindow), AWidth, AHeight); }

void TNativeWindow::FrameBufferSize(int& AWidth, int& AHeight) const {
    glfwGetFramebufferSize(static_cast<GLFWwindow*>(FWindow), &AWidth, &AHeight);
}

void TNativeWindow::Show() { glfwShowWindow(static_cast<GLFWwindow*>(FWindow)); }

void TNativeWindow::Hide() { glfwHideWindow(static_cast<GLFWwindow*>(FWindow)); }

} // namespace velodra
