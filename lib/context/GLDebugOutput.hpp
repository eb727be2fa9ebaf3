#pragma once
// The driver's own error reports (KHR_debug) in the debug log, turned on with the context's error
// checks (debug builds, and the tests in every build) when the shared context is made.
namespace velodra::gl {

// Routes the current context's error messages to the debug log as "<ERROR> OpenGL: ..." lines.
// Does nothing when the context offers no debug output.
void InstallDebugOutput();

} // namespace velodra::gl
