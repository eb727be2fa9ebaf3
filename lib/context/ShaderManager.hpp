#pragma once
// The registry of named shaders: materials register the vertex and pixel shaders they print under a
// name of their own ("default-<id>.fvs") and release the pair when they rebuild it. The manager owns
// the shader objects; compiling happens when a context first binds them, and shader objects of the
// same source share one API shader (see CompiledShaderCache.hpp), so releasing one of them never
// takes the program from under another. Main thread only.
#include "platform/context/ContextShader.hpp"

#include <string>
#include <vector>

namespace velodra {

class TShaderManager {
public:
    // A shader of AKind from ASources under AName. A shader registered under that name before is
    // released first: pointers to it are invalid afterwards. An empty name raises Exception.
    static TContextShader* RegisterShader(const std::string& AName, TContextShaderKind AKind,
                                          std::vector<TContextShaderSource> ASources);
    static TContextShader* RegisterShader(const std::string& AName, TContextShaderKind AKind, TContextShaderSource ASource) {
        return RegisterShader(AName, AKind, std::vector<TContextShaderSource>{std::move(ASource)});
    }
    // The shader registered under AName, or nullptr.
    static TContextShader* FindShader(const std::string& AName);
    // Frees a registered shader (its API shader goes when no other shader object shares it);
    // nullptr and shaders the manager does not hold are ignored.
    static void ReleaseShader(TContextShader* AShader);
    static void ReleaseShaderPair(TContextShader* AVertex, TContextShader* APixel);
    // Frees every registered shader: at shutdown, while the API context is still there.
    static void FreeAll();
    static int Count();
};

} // namespace velodra
