/*
 * Keeps named shader objects in one process-wide map that owns them. Registering replaces whatever
 * shader held that name, lookups go by name, and a release erases only when the map entry under
 * the shader's name is that very object. FreeAll empties the map before any shader is destroyed.
 */
#include "context/ShaderManager.hpp"

#include "platform/core/Exceptions.hpp"

#include <map>
#include <memory>
#include <vector>

namespace velodra {

namespace {

// Function-local static, built on first use, so the map exists whichever caller reaches it first.
std::map<std::string, std::unique_ptr<TContextShader>>& Shaders() {
    static std::map<std::string, std::unique_ptr<TContextShader>> shaders;
    return shaders;
}

} // namespace

TContextShader* TShaderManager::RegisterShader(const std::string& AName, TContextShaderKind AKind,
                                               std::vector<TContextShaderSource> ASources) {
    if (AName.empty()) throw Exception("failed to register shader - no shader name supplied");
    auto& shaders = Shaders();
    // A name stands for one shader: the old one (and its API shader, unless shared) goes.
    shaders.erase(AName);
    auto shader = std::make_unique<TContextShader>(AKind, AName, std::move(ASources));
    TContextShader* registered = shader.get();
    shaders.emplace(AName, std::move(shader));
    return registered;
}

TContextShader* TShaderManager::FindShader(const std::string& AName) {
    const auto it = Shaders().find(AName);
    return it == Shaders().end() ? nullptr : it->second.get();
}

void TShaderManager::ReleaseShader(TContextShader* AShader) {
    if (!AShader) return;
    auto& shaders = Shaders();
    const auto it = shaders.find(AShader->Name());
    // The identity check leaves alone a different shader that now holds the same name.
    if (it != shaders.end() && it->second.get() == AShader) shaders.erase(it);
}

void TShaderManager::ReleaseShaderPair(TContextShader* AVertex, TContextShader* APixel) {
    ReleaseShader(AVertex);
    ReleaseShader(APixel);
}

void TShaderManager::FreeAll() {
    // The registry is empty before the first shader goes, whatever its release does.
    std::vector<std::unique_ptr<TContextShader>> doomed;
    // The shaders are moved into a local vector and destroyed when it goes out of scope, after
    // clear(), so any shader destructor that consults the manager sees an empty registry.
    doomed.reserve(Shaders().size());
    for (auto& [name, shader] : Shaders()) doomed.push_back(std::move(shader));
    Shaders().clear();
}

int TShaderManager::Count() { return static_cast<int>(Shaders().size()); }

} // namespace velodra
