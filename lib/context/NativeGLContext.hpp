#pragma once
// The native OpenGL context of the process: the GL context of a GLFW window when the program has one,
// else a context from EGL on Mesa's surfaceless platform (no display needed). Both request OpenGL 4.3
// in the compatibility profile with 24 colour bits, 16 depth bits and no stencil, and are made
// current on the calling thread. Nothing here ever swaps buffers.
#include "platform/context/ContextTypes.hpp"

#include <memory>
#include <string>

namespace velodra {

class TNativeGLContext {
public:
    // AWindow: the GLFWwindow whose context to use, or nullptr for EGL surfaceless. Raises Exception
    // (EAbort when the context itself cannot be created) naming what failed.
    static std::unique_ptr<TNativeGLContext> Create(TWindowHandle AWindow);
    ~TNativeGLContext();
    TNativeGLContext(const TNativeGLContext&) = delete;
    TNativeGLContext& operator=(const TNativeGLContext&) = delete;

    void MakeCurrent();
    bool OnWindow() const { return FWindow != nullptr; }

private:
    TNativeGLContext() = default;

    TWindowHandle FWindow = nullptr;
    void* FDisplay = nullptr; // EGLDisplay
    void* FContext = nullptr; // EGLContext
};

} // namespace velodra
