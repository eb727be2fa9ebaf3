#pragma once
// Vertex programs for every define combination of the vertex stage that changes its text, as the
// material would print them (it always adds CLIPPINGPLANE and declares the textures the code samples).
#include "materials/GLSLDeclarations.hpp"
#include "materials/GLSLVertexShader.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velodra::test {

struct TVertexShaderCase {
    const char* Name;
    std::vector<const char*> Defines;
    std::vector<const char*> Removed; // of the defines the builder or material set
};

inline const std::vector<TVertexShaderCase>& VertexShaderCases() {
    static const std::vector<TVertexShaderCase> cases = {
        {"Default", {}, {}},
        {"NoClippingPlane", {}, {"CLIPPINGPLANE"}},
        {"TexCoordSets", {"USE_TEXCOORD1", "USE_TEXCOORD2", "USE_TEXCOORD3"}, {}},
        {"Displacement", {"DISPLACEMENT", "DISPLACE_VAR", "USE_TEXTURE"}, {}},
        {"DisplacementWithoutVarying", {"DISPLACEMENT"}, {}},
        {"PointSprite", {"USE_POINTSPRITE"}, {}},
        {"Reflection", {"REFLECTION", "USE_TEXTURE"}, {}},
        {"NormalMap", {"NORMALMAP", "BUMP", "USE_TEXTURE", "LIGHTING"}, {}},
        {"Parallax", {"POM", "USE_TEXTURE"}, {}},
        {"Shadow", {"SHADOW", "SHADOWMAPPING", "LIGHTING"}, {}},
        {"Environment", {"ENVIRONMENT"}, {}},
        {"PackedNormals", {"PACKED_NORMAL", "USE_TEXTURE", "LIGHTING"}, {}},
        {"Everything",
         {"USE_TEXCOORD1", "USE_TEXCOORD2", "USE_TEXCOORD3", "DISPLACEMENT", "DISPLACE_VAR", "USE_TEXTURE",
          "USE_POINTSPRITE", "REFLECTION", "NORMALMAP", "BUMP", "POM", "SHADOW", "SHADOWMAPPING", "LIGHTING",
          "ENVIRONMENT", "USE_VERTEXCOLOR", "PBR", "DEPTH"},
         {}},
    };
    return cases;
}

// The vertex builder with the material's defines and textures.
inline std::unique_ptr<TVelodraGLSLVertexShader> MaterialVertexShader(const TVertexShaderCase& ACase = {}) {
    auto shader = std::make_unique<TVelodraGLSLVertexShader>(nullptr);
    shader->AddDefine("CLIPPINGPLANE");
    for (const char* d : ACase.Defines) shader->AddDefine(d);
    for (const char* d : ACase.Removed) shader->RemoveDefine(d);
    if (shader->Defined("DISPLACEMENT")) {
        shader->Globals->Uniforms->Textures->AddNew<TVelodraGLSLTextureUniformNode>("DisplacementMapTexture");
    }
    return shader;
}

} // namespace velodra::test
