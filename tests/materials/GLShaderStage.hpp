#pragma once
// One shader stage compiled by the driver, with its verdict and log.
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
    stage.Log.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(stage.Shader, length, nullptr, stage.Log.data());
    return stage;
}

} // namespace velodra::test
