#pragma once
// The driver's own error reports (KHR_debug) in the debug log. Debug builds and the tests turn them
// on when the shared context is made, in place of reading the error queue after every draw.
namespace velodra::gl {

// Routes the current context's error messages to the debug log as "<ERROR> OpenGL: ..." lines.
// Does nothing when the context offers no debug output.
void InstallDebugOutput();

} // namespace velodra::gl
