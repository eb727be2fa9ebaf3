#include "platform/ui/NativeWindow.hpp"

#include "platform/core/Exceptions.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace velodra {

namespace {

INativeWindowListener& Listener(GLFWwindow* AWindow) {
    return *static_cast<INativeWindowListener*>(glfwGetWindowUserPointer(AWindow));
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
        if (action == GLFW_REPEAT) action = GLFW_PRESS;
        Listener(w).WindowKey(key, 0, action == GLFW_PRESS, Modifiers(mods));
    });
    glfwSetCharModsCallback(AWindow, [](GLFWwindow* w, unsigned int codepoint, int mods) {
        Listener(w).WindowKey(0, static_cast<char32_t>(codepoint), true, Modifiers(mods));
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
    glfwSetWindowUserPointer(window, &AListener);
    InstallCallbacks(window);
}

TNativeWindow::~TNativeWindow() {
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
