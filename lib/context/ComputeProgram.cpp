/*
 * Compiles a compute shader source into an OpenGL program on first Use and keeps either the
 * program or the failure text, so a broken source is never compiled twice. Between Use and
 * Dispatch, BindSampler and BindImageRGBA8 record every unit they bind. Dispatch runs the groups,
 * issues a memory barrier, then Unbind resets exactly those units and the program in use before
 * pending GL errors are raised. The uniform setters look up locations on FProgram at each call, so
 * they act on the program Use made current.
 */
#include "context/ComputeProgram.hpp"

#include "context/GLCommon.hpp"
#include "context/GLStateCache.hpp"
#include "context/Texture.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>

namespace velodra {

namespace {

std::string InfoLog(GLuint AObject, bool AIsProgram) {
    GLint length = 0;
    if (AIsProgram)
        glGetProgramiv(AObject, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(AObject, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so data() is writable even when the driver reports a length of zero.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (AIsProgram)
        glGetProgramInfoLog(AObject, length, nullptr, log.data());
    else
        glGetShaderInfoLog(AObject, length, nullptr, log.data());
    // The reported length counts the terminating NUL, so the string is cut at the first NUL to
    // drop it.
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

// A null texture, or one that is not an engine texture, falls back to GL_TEXTURE_2D.
GLenum TargetOf(TTexture* ATexture) {
    auto* engine = dynamic_cast<TVelodraTexture*>(ATexture);
    return engine ? gl::TextureTarget(engine->Kind()) : GL_TEXTURE_2D;
}

GLuint HandleOf(TTexture* ATexture) {
    if (!ATexture) return 0;
    // A non-empty texture without a GL object yet is created here, so binding never needs a
    // separate upload step; a null or empty texture binds 0.
    if (ATexture->Handle() == 0 && !ATexture->IsEmpty()) ATexture->Initialize();
    return ATexture->Handle();
}

} // namespace

TComputeProgram::TComputeProgram(std::string AName, std::string ASource) : FName(std::move(AName)), FSource(std::move(ASource)) {}

TComputeProgram::~TComputeProgram() {
    // Without the shared context the program went with it.
    if (FProgram == 0 || !gl::ContextAlive()) return;
    // The state cache is told first, so it does not keep the deleted program as the current one.
    gl::ProgramDeleted(FProgram);
    glDeleteProgram(FProgram);
}

void TComputeProgram::Compile() {
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    const char* text = FSource.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        FError = Format("compute program %s does not compile: %s", FName, InfoLog(shader, false));
        glDeleteShader(shader);
        return;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    // Deleting right after linking only flags the shader; the linked program keeps working without
    // it.
    glDeleteShader(shader);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        FError = Format("compute program %s does not link: %s", FName, InfoLog(program, true));
        glDeleteProgram(program);
        return;
    }
    FProgram = program;
}

void TComputeProgram::Use() {
    // A non-empty FError marks an earlier failed compile, so later calls raise the same text
    // without recompiling.
    if (FProgram == 0 && FError.empty()) Compile();
    if (FProgram == 0) throw Exception(FError);
    gl::UseProgram(FProgram);
}

void TComputeProgram::SetVector(const char* AName, const TVector3D& AValue) {
    glUniform4f(glGetUniformLocation(FProgram, AName), AValue.X, AValue.Y, AValue.Z, AValue.W);
}

void TComputeProgram::SetInteger(const char* AName, std::int32_t AValue) {
    glUniform1i(glGetUniformLocation(FProgram, AName), AValue);
}

void TComputeProgram::BindSampler(const char* AName, int AUnit, TTexture* ATexture) {
    const GLenum target = TargetOf(ATexture);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(AUnit));
    glBindTexture(target, HandleOf(ATexture));
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(FProgram, AName), AUnit);
    // Recorded so Unbind can clear this unit on the same target after the dispatch.
    FBoundSamplers.emplace_back(AUnit, target);
}

void TComputeProgram::BindImageRGBA8(int AUnit, TTexture* ATexture, int ALevel) {
    // Layered is GL_TRUE, so every layer of a 3D texture is bound and the layer argument 0 is
    // ignored.
    glBindImageTexture(static_cast<GLuint>(AUnit), HandleOf(ATexture), ALevel, GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA8);
    FBoundImages.push_back(AUnit);
}

void TComputeProgram::Dispatch(int AGroupsX, int AGroupsY, int AGroupsZ) {
    // A zero or negative group count skips the dispatch, but the barrier and the unbinding still
    // run.
    if (AGroupsX > 0 && AGroupsY > 0 && AGroupsZ > 0)
        glDispatchCompute(static_cast<GLuint>(AGroupsX), static_cast<GLuint>(AGroupsY), static_cast<GLuint>(AGroupsZ));
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
    Unbind();
    // Errors are checked only after unbinding, so the GL state is already restored when this
    // raises.
    if (const std::uint32_t e = gl::DrainErrors()) throw Exception(Format("compute program %s failed (error = %d)", FName, e));
}

void TComputeProgram::Unbind() {
    for (const auto& [unit, target] : FBoundSamplers) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(target, 0);
    }
    // Unit 0 is left active, as the other texture code expects.
    glActiveTexture(GL_TEXTURE0);
    for (int unit : FBoundImages) glBindImageTexture(static_cast<GLuint>(unit), 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
    FBoundSamplers.clear();
    FBoundImages.clear();
    gl::UseProgram(0);
}

} // namespace velodra
