#pragma once
// What the backend last told the shared OpenGL context about the bound program and the enabled
// vertex attribute arrays, so that a draw changes only what differs from the draw before it. Every
// draw of the engine ends by reinstating the default program and leaves no attribute pointing into
// memory it does not own; when a draw is followed by another of the same program and vertex layout,
// OpenGL is not told twice (each change makes the driver validate its state again).
//
// Only the main thread draws, and all engine contexts share the one OpenGL context, so the cache
// is process-wide. It is reset whenever a new OpenGL context becomes current.
#include <epoxy/gl.h>

#include <cstdint>

namespace velodra::gl {

// Forgets everything: a new context starts with program 0 and no arrays enabled.
void ResetStateCache();

// Binds AProgram now when OpenGL has another one.
void UseProgram(GLuint AProgram);
// The default program (none) is wanted. It is bound by BindRequestedDefaultProgram, which runs
// before anything draws, unless a program is used first (then OpenGL is told nothing when that
// program is still the one it has).
void RequestDefaultProgram();
void BindRequestedDefaultProgram();
// A program that is deleted is no longer bound (OpenGL would keep it in use until unbound).
void ProgramDeleted(GLuint AProgram);

// Buffer bindings. Array and element-array buffers are released lazily: a draw that binds the same
// buffer again right after needs no call at all, and a draw that reads from memory binds 0 first.
// Other targets bind and unbind at once.
void BindBuffer(GLenum ATarget, GLuint ABuffer);
void ReleaseBuffer(GLenum ATarget, GLuint ABuffer);
// Binds 0 wherever a release is pending (at the end of a scene, after a failed draw).
void FlushBufferReleases();
// OpenGL unbinds a buffer it deletes.
void BufferDeleted(GLuint ABuffer);

// Enables exactly the arrays in AMask (bit n = attribute n), changing only those that differ.
void SetEnabledAttributes(std::uint32_t AMask);
// Disables the arrays of AMask that are enabled.
void DisableAttributes(std::uint32_t AMask);
// A buffer that arrays may point into is deleted: no array stays enabled.
void DisableAllAttributes();

} // namespace velodra::gl
