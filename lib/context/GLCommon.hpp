#pragma once
// Shared helpers of the OpenGL backend: the error queue, whether a context is current, target and
// enumeration mappings, and scoped restorers of bindings the backend borrows.
#include "context/ContextTypes.hpp"
#include "context/Texture.hpp"

#include <epoxy/gl.h>

#include <cstdint>

namespace velodra::gl {

// Reads the error queue (at most 16 entries) and returns the OR of the codes; 0 when it was empty
// or no context is current.
std::uint32_t DrainErrors();

// Set by the shared context while it is current; GL objects outliving it are only forgotten.
bool ContextAlive();
void SetContextAlive(bool AAlive);

GLenum ShaderType(TContextShaderKindEx AKind);
GLenum TextureTarget(TVelodraTextureKind AKind);
GLenum TextureBindingQuery(TVelodraTextureKind AKind);
GLenum WrapValue(TTextureWrap AWrap);
GLenum CubeFaceTarget(TVelodraCubeMapFace AFace);

// Restores the frame buffer binding it found.
class TScopedFramebuffer {
public:
    explicit TScopedFramebuffer(GLuint ABind) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &FPrevious);
        glBindFramebuffer(GL_FRAMEBUFFER, ABind);
    }
    ~TScopedFramebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(FPrevious)); }
    TScopedFramebuffer(const TScopedFramebuffer&) = delete;
    TScopedFramebuffer& operator=(const TScopedFramebuffer&) = delete;

private:
    GLint FPrevious = 0;
};

// Restores the texture binding of a target on the active unit.
class TScopedTexture {
public:
    TScopedTexture(GLenum ATarget, GLenum AQuery, GLuint ABind) : FTarget(ATarget) {
        glGetIntegerv(AQuery, &FPrevious);
        glBindTexture(ATarget, ABind);
    }
    ~TScopedTexture() { glBindTexture(FTarget, static_cast<GLuint>(FPrevious)); }
    TScopedTexture(const TScopedTexture&) = delete;
    TScopedTexture& operator=(const TScopedTexture&) = delete;

private:
    GLenum FTarget;
    GLint FPrevious = 0;
};

} // namespace velodra::gl
