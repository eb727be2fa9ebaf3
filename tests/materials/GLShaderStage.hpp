/*
 * Compiles one GLSL stage, or links a vertex and a fragment stage, with the current GL context,
 * keeping the object name, the driver's verdict and its info log for test messages. Neither
 * function deletes what it creates, so the caller owns the shader and program objects.
 */
#pragma once
// Shader stages compiled and linked by the driver, with its verdicts and logs.
#include "context/GLCommon.hpp"

#include <algorithm>
#include <string>

namespace velodra::test {

struct TCompiledStage {
    GLuint Shader = 0;
    bool Compiled = false;
    std::string Log;
};

inline TCompiledStage CompileShaderStage(GLenum AKind, const std::string& AText) {
    TCompiledStage stage;
    stage.Shader = glCreateShader(AKind);
    const char* source = AText.c_str();
    glShaderSource(stage.Shader, 1, &source, nullptr);
    glCompileShader(stage.Shader);
    GLint ok = GL_FALSE, length = 0;
    glGetShaderiv(stage.Shader, GL_COMPILE_STATUS, &ok);
    glGetShaderiv(stage.Shader, GL_INFO_LOG_LENGTH, &length);
    stage.Compiled = ok == GL_TRUE;
    // The buffer holds at least one character so data() is writable when the driver reports a
    // length of 0; the reported length counts the terminating NUL, which stays in the string.
    stage.Log.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(stage.Shader, length, nullptr, stage.Log.data());
    return stage;
}

struct TLinkedProgram {
    GLuint Program = 0;
    bool Linked = false;
    std::string Log;
};

inline TLinkedProgram LinkShaderStages(GLuint AVertex, GLuint AFragment) {
    TLinkedProgram linked;
    linked.Program = glCreateProgram();
    glAttachShader(linked.Program, AVertex);
    glAttachShader(linked.Program, AFragment);
    glLinkProgram(linked.Program);
    GLint ok = GL_FALSE, length = 0;
    glGetProgramiv(linked.Program, GL_LINK_STATUS, &ok);
    glGetProgramiv(linked.Program, GL_INFO_LOG_LENGTH, &length);
    linked.Linked = ok == GL_TRUE;
    // Same sizing as the compile log, here for the link log.
    linked.Log.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(linked.Program, length, nullptr, linked.Log.data());
    return linked;
}

} // namespace velodra::test
