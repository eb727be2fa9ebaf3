#pragma once
// A form's GLFW window. Its GL context is requested as the engine's shared context wants it (OpenGL
// 4.3 compatibility profile, 8-bit colour channels, 16-bit depth, no stencil, double-buffered); the
// engine makes it current when it creates the shared context. Window events go to the listener in
// client coordinates; a key press goes once, with the character it types (0 for none).
#include "platform/ui/Input.hpp"

#include <memory>
#include <string>

namespace velodra {

// The GLFW window hints for a window whose context is to be the engine's shared context (after
// glfwDefaultWindowHints); the one place that states that format.
void ApplySharedContextWindowHints();

// Key presses still waiting for their character when the window system's event pump returns are
// delivered without one. The pump calls this after every pass.
void DeliverPendingWindowKeys();

class INativeWindowListener {
public:
    virtual ~INativeWindowListener() = default;
    virtual void WindowMouseButton(TMouseButton AButton, bool APressed, TShiftState AModifiers) = 0;
    virtual void WindowMouseMove(float AX, float AY, TShiftState AModifiers) = 0;
    virtual void WindowMouseWheel(int AWheelDelta, TShiftState AModifiers) = 0;
    virtual void WindowKey(int AKey, char32_t AKeyChar, bool APressed, TShiftState AModifiers) = 0;
    virtual void WindowResized(int AClientWidth, int AClientHeight, int AFrameBufferWidth, int AFrameBufferHeight) = 0;
    virtual void WindowCloseRequested() = 0;
    virtual void WindowRefresh() = 0;
};

class TNativeWindow {
public:
    // Exception naming the failure when the window cannot be made.
    TNativeWindow(INativeWindowListener& AListener, int AClientWidth, int AClientHeight, const std::string& ACaption);
    ~TNativeWindow();
    TNativeWindow(const TNativeWindow&) = delete;
    TNativeWindow& operator=(const TNativeWindow&) = delete;

    // The GLFWwindow.
    void* Handle() const { return FWindow; }
    void SetCaption(const std::string& ACaption);
    void SetClientSize(int AWidth, int AHeight);
    void FrameBufferSize(int& AWidth, int& AHeight) const;
    void Show();
    void Hide();

    struct TInput;

private:
    void* FWindow = nullptr;
    std::unique_ptr<TInput> FInput;
};

} // namespace velodra
