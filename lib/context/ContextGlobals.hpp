#pragma once
// Process-wide state of the engine contexts, shared by the core's source files.
#include "context/CompiledShaderCache.hpp"
#include "context/Context.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace velodra::detail {

struct TContextGlobals {
    float DefaultNear = 0.1f;
    float DefaultFar = 10000.0f;
    bool RaiseOnCompileError = true;
    bool DesignTime = false;
#ifdef NDEBUG
    bool ErrorChecks = false;
#else
    bool ErrorChecks = true;
#endif
    int BlendingBufferCount = 8;
    TDrawCallDiagnostics Stats;
    int ShaderSwitches = 0;
    int SceneNesting = 0;
    TVelodraContext* CurrentRendering = nullptr;
    TContextExceptionCallback ExceptionCallback;
    // The program cache owns its programs; removing one frees it.
    std::vector<std::unique_ptr<TShaderProgram>> Programs;
    TShaderProgram* CurrentProgram = nullptr;
    TContextShader* LastVertexShader = nullptr;
    TContextShader* LastPixelShader = nullptr;
    TCompiledShaderCache CompiledShaders;
};

TContextGlobals& Globals();

} // namespace velodra::detail
