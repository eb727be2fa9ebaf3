/*
 * Releases a shader's API handle through the default context class and picks the source for a
 * shader architecture.
 */
#include "platform/context/ContextShader.hpp"

#include "platform/context/ContextManager.hpp"
#include "platform/core/Log.hpp"

namespace velodra {

TContextShader::TContextShader(TContextShaderKind AKind, std::string AName, std::vector<TContextShaderSource> ASources)
    : FKind(AKind), FName(std::move(AName)), FSources(std::move(ASources)) {}

TContextShader::~TContextShader() {
    // A zero handle means the shader was never initialised, so there is nothing to release.
    if (FHandle == 0) return;
    // A destructor must not throw: a shader that cannot be released is reported and forgotten.
    try {
        TContextManager::FinalizeShader(*this);
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, std::string("<ERROR> failed to release shader \"") + FName + "\": " + e.what());
    }
}

const TContextShaderSource& TContextShader::GetSourceByArch(TContextShaderArch AArch) const {
    for (const auto& s : FSources)
        if (s.Arch == AArch) return s;
    // With no exact match, the GLSL source is tried next.
    for (const auto& s : FSources)
        if (s.Arch == TContextShaderArch::GLSL) return s;
    // The static empty source keeps the returned reference valid; its Arch is Undefined and
    // IsDefined is false.
    static const TContextShaderSource empty;
    return empty;
}

} // namespace velodra
