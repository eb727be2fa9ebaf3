#include "context/GLDebugOutput.hpp"

#include "platform/core/Log.hpp"

#include <epoxy/gl.h>

#include <string>

namespace velodra::gl {

namespace {

void GLAPIENTRY LogDebugMessage(GLenum /*ASource*/, GLenum AType, GLuint /*AId*/, GLenum /*ASeverity*/, GLsizei ALength,
                                const GLchar* AMessage, const void* /*AUser*/) {
    // Only errors: performance and portability notes of the driver would flood the log every frame.
    if (AType != GL_DEBUG_TYPE_ERROR || !AMessage) return;
    const std::string text = ALength >= 0 ? std::string(AMessage, static_cast<std::size_t>(ALength)) : std::string(AMessage);
    DebugLog(TLogLevel::Error, "<ERROR> OpenGL: " + text);
}

} // namespace

void InstallDebugOutput() {
    if (epoxy_gl_version() < 43 && !epoxy_has_gl_extension("GL_KHR_debug")) return;
    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(LogDebugMessage, nullptr);
    glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
}

} // namespace velodra::gl
