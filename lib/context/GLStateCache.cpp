/*
 * One static TStateCache, reached through Cache(), mirrors the program, the two cached buffer
 * bindings and the enabled-array mask, and each setter calls OpenGL only when the request differs
 * from it. Unbinding the program or an array or element-array buffer only sets a flag.
 * BindRequestedDefaultProgram and FlushBufferReleases carry those flags out later, and the
 * deletion notices bring the mirror back in line with what OpenGL did on its own.
 */
#include "context/GLStateCache.hpp"

#include <bit>
#include <initializer_list>

namespace velodra::gl {

namespace {

// ReleasePending marks Bound as no longer wanted while it stays bound in OpenGL until a flush or
// another bind.
struct TBufferBinding {
    GLuint Bound = 0;
    bool ReleasePending = false;
};

struct TStateCache {
    GLuint BoundProgram = 0;
    bool DefaultRequested = false;
    std::uint32_t EnabledAttributes = 0;
    TBufferBinding Array;
    TBufferBinding ElementArray;
};

TStateCache& Cache() {
    static TStateCache cache;
    return cache;
}

} // namespace

void ResetStateCache() { Cache() = TStateCache(); }

void UseProgram(GLuint AProgram) {
    TStateCache& c = Cache();
    c.DefaultRequested = false;
    // The request is dropped even when nothing changes, so a program used after
    // RequestDefaultProgram stays bound through BindRequestedDefaultProgram.
    if (c.BoundProgram == AProgram) return;
    glUseProgram(AProgram);
    c.BoundProgram = AProgram;
}

void RequestDefaultProgram() { Cache().DefaultRequested = true; }

void BindRequestedDefaultProgram() {
    if (Cache().DefaultRequested) UseProgram(0);
}

void ProgramDeleted(GLuint AProgram) {
    TStateCache& c = Cache();
    if (AProgram != 0 && c.BoundProgram == AProgram) {
        glUseProgram(0);
        c.BoundProgram = 0;
    }
}

namespace {

// The cached binding of a target; nullptr for targets that are not cached.
TBufferBinding* BindingOf(GLenum ATarget) {
    switch (ATarget) {
    case GL_ARRAY_BUFFER: return &Cache().Array;
    case GL_ELEMENT_ARRAY_BUFFER: return &Cache().ElementArray;
    default: return nullptr;
    }
}

} // namespace

void BindBuffer(GLenum ATarget, GLuint ABuffer) {
    TBufferBinding* binding = BindingOf(ATarget);
    if (!binding) {
        glBindBuffer(ATarget, ABuffer);
        return;
    }
    binding->ReleasePending = false;
    if (binding->Bound == ABuffer) return;
    glBindBuffer(ATarget, ABuffer);
    binding->Bound = ABuffer;
}

void ReleaseBuffer(GLenum ATarget, GLuint ABuffer) {
    TBufferBinding* binding = BindingOf(ATarget);
    if (!binding) {
        glBindBuffer(ATarget, 0);
        return;
    }
    // Releasing a buffer that is no longer the bound one, or releasing 0, changes nothing.
    if (binding->Bound == ABuffer && ABuffer != 0) binding->ReleasePending = true;
}

void FlushBufferReleases() {
    for (GLenum target : {GLenum(GL_ARRAY_BUFFER), GLenum(GL_ELEMENT_ARRAY_BUFFER)})
        if (BindingOf(target)->ReleasePending) BindBuffer(target, 0);
}

void BufferDeleted(GLuint ABuffer) {
    // No OpenGL call is made here: the deleted buffer is already unbound there, so only the mirror
    // is reset, which also drops any pending release.
    for (TBufferBinding* binding : {&Cache().Array, &Cache().ElementArray})
        if (binding->Bound == ABuffer) *binding = TBufferBinding();
}

void SetEnabledAttributes(std::uint32_t AMask) {
    TStateCache& c = Cache();
    // XOR keeps the bits that differ, and changed &= changed - 1 clears the lowest one on each
    // pass. Going from 0b0101 to 0b0110 gives changed 0b0011, so attribute 0 is disabled,
    // attribute 1 is enabled and attribute 2 is untouched.
    for (std::uint32_t changed = c.EnabledAttributes ^ AMask; changed != 0; changed &= changed - 1) {
        const auto location = static_cast<GLuint>(std::countr_zero(changed));
        if (AMask & (1u << location))
            glEnableVertexAttribArray(location);
        else
            glDisableVertexAttribArray(location);
    }
    c.EnabledAttributes = AMask;
}

void DisableAttributes(std::uint32_t AMask) { SetEnabledAttributes(Cache().EnabledAttributes & ~AMask); }

void DisableAllAttributes() { SetEnabledAttributes(0); }

} // namespace velodra::gl
