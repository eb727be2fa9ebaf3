/*
 * Creates the process's OpenGL context either by adopting a GLFW window's own context or by
 * building one through EGL. FWindow records the first case, and FDisplay with FContext the second.
 * Create makes the context current before returning, MakeCurrent binds it again on the calling
 * thread, and the destructor detaches it.
 */
#include "context/NativeGLContext.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace velodra {

namespace {

constexpr const char* CreationFailed = "Could not create the desired OpenGL rendering context!";

// Appends, in hexadecimal, the code eglGetError returns for the last EGL failure on this thread.
std::string EglError(const char* AStep) { return Format("%s failed (EGL error 0x%x)", AStep, eglGetError()); }

} // namespace

std::unique_ptr<TNativeGLContext> TNativeGLContext::Create(TWindowHandle AWindow) {
    std::unique_ptr<TNativeGLContext> c(new TNativeGLContext());
    if (AWindow) {
        auto* window = static_cast<GLFWwindow*>(AWindow);
        // A window created without a client API has no GL context to adopt.
        if (glfwGetWindowAttrib(window, GLFW_CLIENT_API) == GLFW_NO_API) throw EAbort(CreationFailed);
        c->FWindow = AWindow;
        glfwMakeContextCurrent(window);
        return c;
    }

    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) throw Exception(EglError("eglGetPlatformDisplayEXT (surfaceless)"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) throw Exception(EglError("eglInitialize"));
    c->FDisplay = display; // from here the destructor terminates the display
    // Because c holds the display from here on, a throw from the remaining steps unwinds through
    // the destructor with FDisplay set.
    if (!eglBindAPI(EGL_OPENGL_API)) throw Exception(EglError("eglBindAPI"));
    // No surface type: a surfaceless display offers no window configs (the default asks for one).
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,    0,  EGL_RED_SIZE,        8,  EGL_GREEN_SIZE,      8,
                                       EGL_BLUE_SIZE,       8,  EGL_DEPTH_SIZE,      16,
                                       EGL_STENCIL_SIZE,    0,  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
        throw Exception(EglError("eglChooseConfig"));
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // Failing to create the context itself raises EAbort, while the EGL setup steps above raise
    // Exception.
    if (context == EGL_NO_CONTEXT) throw EAbort(CreationFailed);
    c->FContext = context;
    c->MakeCurrent();
    return c;
}

void TNativeGLContext::MakeCurrent() {
    if (FWindow) {
        glfwMakeContextCurrent(static_cast<GLFWwindow*>(FWindow));
        return;
    }
    // A surfaceless context is made current with no draw or read surface.
    if (!eglMakeCurrent(static_cast<EGLDisplay>(FDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(FContext)))
        throw Exception(EglError("eglMakeCurrent"));
}

TNativeGLContext::~TNativeGLContext() {
    if (FWindow) {
        // The window's context is detached only when it is the one current on this thread, and the
        // window itself is left alone.
        if (glfwGetCurrentContext() == static_cast<GLFWwindow*>(FWindow)) glfwMakeContextCurrent(nullptr);
        return;
    }
    if (!FDisplay) return;
    auto display = static_cast<EGLDisplay>(FDisplay);
    // Nothing stays current before the context is destroyed, and FContext is still null when
    // creation failed before eglCreateContext succeeded.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (FContext) eglDestroyContext(display, static_cast<EGLContext>(FContext));
    // The display stays initialised: the shared context goes only when the program ends, and
    // terminating the display would unload the driver with allocations it still references.
    eglReleaseThread();
}

} // namespace velodra
