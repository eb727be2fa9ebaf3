#pragma once
// What the X server shows of a GLFW window, for the windowed tests (run under Xvfb).
#include "platform/math/Colors.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// GLFW's X11 accessors (its native header would want the XRandR headers too).
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* AWindow);
}

namespace velodra::test {

// The window's pixel at (AX, AY) from the top: what was presented; 0 when it cannot be read.
inline TAlphaColor ShownPixel(GLFWwindow* AWindow, int AX, int AY) {
    Display* display = glfwGetX11Display();
    XSync(display, False);
    XImage* image = XGetImage(display, glfwGetX11Window(AWindow), AX, AY, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const auto pixel = static_cast<TAlphaColor>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return 0xFF000000u | (pixel & 0x00FFFFFFu);
}

} // namespace velodra::test
