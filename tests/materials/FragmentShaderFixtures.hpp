/*
 * Supplies the shader sources and define lists that the GLSL validation tests compile.
 * MakeFragmentShader starts a fragment builder with CLIPPINGPLANE, adds one case's defines in
 * order and, unless told not to, declares the samplers through DeclareFragmentTextures.
 * FragmentText and VertexText turn the same define list into each stage's text, so both stages of
 * a case are built from identical defines. FragmentDefineCases is the parameter list for those
 * tests, and DefineCaseName gives each instance its name. CountOf counts how often a piece of text
 * occurs.
 */
#pragma once
// A fragment builder set up as the default material sets it up: CLIPPINGPLANE always, the feature
// defines of a test, and the texture uniforms of every sampler the fragment code can read.
#include "materials/GLSLDeclarations.hpp"
#include "materials/GLSLFragmentShader.hpp"
#include "materials/GLSLVertexShader.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace velodra::test {

// All twelve samplers are declared whatever the defines, so code switched on by any case finds its
// uniform. Each has kind 0 except EnvironmentTexture, which has 2.
inline void DeclareFragmentTextures(TVelodraNodeBuilder& ABuilder) {
    struct TSampler {
        const char* Name;
        int Kind;
    };
    const TSampler samplers[] = {{"Texture0", 0},          {"NormalMapTexture", 0},        {"SpecularMapTexture", 0},
                                 {"POMTexture", 0},        {"ShadowMapTexture0", 0},       {"ReflectionTexture", 0},
                                 {"RefractionTexture", 0}, {"EnvironmentTexture", 2},      {"MetalnessTexture", 0},
                                 {"RoughnessTexture", 0},  {"AmbientOcclusionTexture", 0}, {"EmissiveTexture", 0}};
    for (const auto& sampler : samplers)
        ABuilder.Globals->Uniforms->Textures->AddNew<TVelodraGLSLTextureUniformNode>(sampler.Name, sampler.Kind);
}

// A builder with CLIPPINGPLANE and ADefines; with ATextures the samplers are declared as well.
inline std::unique_ptr<TVelodraGLSLFragmentShader> MakeFragmentShader(const std::vector<std::string>& ADefines,
                                                                      bool ATextures = true) {
    auto builder = std::make_unique<TVelodraGLSLFragmentShader>(nullptr);
    builder->AddDefine("CLIPPINGPLANE");
    for (const auto& define : ADefines) builder->AddDefine(define);
    // With ATextures false the texture uniform list stays empty, for text that is checked without
    // sampler declarations.
    if (ATextures) DeclareFragmentTextures(*builder);
    return builder;
}

// The builder is a temporary that lives only until ToString returns, so callers get the text, not
// the builder.
inline std::string FragmentText(const std::vector<std::string>& ADefines) { return MakeFragmentShader(ADefines)->ToString(); }

// The vertex stage gets CLIPPINGPLANE and the same defines but no sampler declarations, so a
// linking test pairs two stages made from one define list.
inline std::string VertexText(const std::vector<std::string>& ADefines) {
    TVelodraGLSLVertexShader builder(nullptr);
    builder.AddDefine("CLIPPINGPLANE");
    for (const auto& define : ADefines) builder.AddDefine(define);
    return builder.ToString();
}

inline std::size_t CountOf(const std::string& AText, const std::string& APart) {
    std::size_t count = 0;
    // Each search resumes after the end of the last match, so matches never overlap:
    // CountOf("aaaa", "aa") is 2, not 3.
    for (auto at = AText.find(APart); at != std::string::npos; at = AText.find(APart, at + APart.size())) ++count;
    return count;
}

// The feature combinations a material produces, each of which must give a valid program.
struct TDefineCase {
    // Used as the suffix of the test name, so it holds only letters and digits.
    const char* Name;
    std::vector<std::string> Defines;
};

// A function-local static, built once on the first call, so every instantiation that takes
// ValuesIn of it reads the same list.
inline const std::vector<TDefineCase>& FragmentDefineCases() {
    static const std::vector<TDefineCase> cases = {
        {"Unlit", {}},
        {"UnlitTexturedVertexColor", {"USE_TEXTURE", "USE_TEXTURE0", "USE_VERTEXCOLOR"}},
        {"Lambert", {"LIGHTING"}},
        {"LambertTextured", {"LIGHTING", "USE_TEXTURE", "USE_TEXTURE0"}},
        {"Phong", {"LIGHTING", "PHONG", "USE_SPECULAR"}},
        {"BlinnPhongTexturedVertexColor", {"LIGHTING", "BLINNPHONG", "USE_SPECULAR", "USE_TEXTURE", "USE_TEXTURE0", "USE_VERTEXCOLOR"}},
        {"PBR", {"LIGHTING", "PBR"}},
        {"PBRTextured",
         {"LIGHTING", "PBR", "USE_TEXTURE", "USE_TEXTURE0", "PBR_TEX", "PBR_TEX_ALBEDO", "PBR_TEX_METALLIC",
          "PBR_TEX_ROUGHNESS", "PBR_TEX_AO", "PBR_TEX_EMISSIVE"}},
        {"PBRSpecularGlossiness", {"LIGHTING", "PBR", "USE_TEXTURE", "SpecularMapTexture"}},
        {"PBREnvironment", {"LIGHTING", "PBR", "ENVIRONMENT", "USE_TEXTURE"}},
        {"PBRUnlitBump", {"PBR", "BUMP", "NORMALMAP", "USE_TEXTURE", "USE_TEXTURE0"}},
        {"NormalMapping", {"LIGHTING", "BLINNPHONG", "NORMALMAP", "BUMP", "USE_TEXTURE", "USE_TEXTURE0"}},
        {"Parallax", {"LIGHTING", "NORMALMAP", "BUMP", "POM", "POM_DISCARD", "USE_TEXTURE", "USE_TEXTURE0"}},
        {"PackedNormals", {"LIGHTING", "PACKED_NORMAL", "USE_TEXTURE"}},
        {"SpecularMapSecondSet",
         {"LIGHTING", "PHONG", "USE_SPECULAR", "SPECULARMAP", "USE_TEXTURE", "USE_TEXCOORD1", "USE_TEXCOORD2", "USE_TEXCOORD3"}},
        {"FogAlphaCutoffColorKey", {"USE_ALPHACUTOFF", "USE_COLORCLIP", "USE_TEXTURE", "USE_TEXTURE0"}},
        {"PointSpriteAtlas", {"USE_TEXTURE_ATLAS", "USE_POINTSPRITE", "USE_TEXTURE", "USE_TEXTURE0"}},
        {"Atlas", {"USE_TEXTURE_ATLAS", "USE_TEXTURE", "USE_TEXTURE0"}},
        {"ShadowMapping", {"LIGHTING", "SHADOW", "SHADOWMAPPING", "USE_TEXTURE"}},
        {"VarianceShadowMapping", {"LIGHTING", "SHADOW", "VARIANCESHADOWMAPPING", "USE_TEXTURE"}},
        {"ReflectionRefraction", {"LIGHTING", "REFLECTION", "REFRACTION", "USE_TEXTURE", "USE_TEXTURE0"}},
        {"Environment", {"LIGHTING", "ENVIRONMENT", "USE_TEXTURE"}},
        {"Deferred", {"DEFERRED"}},
        {"DeferredLitPBR", {"DEFERRED", "LIGHTING", "PBR"}},
        {"ToneMapExposure", {"TONEMAP_EXPOSURE"}},
        {"ToneMapAcesNarkowiczPBR", {"TONEMAP_ACES_NARKOWICZ", "LIGHTING", "PBR"}},
        {"ToneMapAcesHill", {"TONEMAP_ACES_HILL", "LIGHTING"}},
        {"ToneMapAcesHillBoostPBR", {"TONEMAP_ACES_HILL_EXPOSURE_BOOST", "PBR"}},
        {"ToneMapReinhard", {"TONEMAP_REINHARD"}},
        {"ToneMapLumaReinhard", {"TONEMAP_LUMABASED_REINHARD", "LIGHTING"}},
        {"ToneMapWhitePreservingLumaReinhard", {"TONEMAP_WP_LUMABASED_REINHARD"}},
        {"ToneMapRomBinDaHouse", {"TONEMAP_ROMBINDAHOUSE"}},
        {"ToneMapFilmic", {"TONEMAP_FILMIC", "LIGHTING", "BLINNPHONG"}},
        {"ToneMapUncharted2", {"TONEMAP_UNCHARTED2", "LIGHTING", "PBR"}},
    };
    return cases;
}

// Name generator for INSTANTIATE_TEST_SUITE_P, so each instance is named after its case instead of
// its index.
inline std::string DefineCaseName(const ::testing::TestParamInfo<TDefineCase>& AInfo) { return AInfo.param.Name; }

} // namespace velodra::test
