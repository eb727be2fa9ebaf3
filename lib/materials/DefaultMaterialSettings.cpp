// The settings of the default material: values clamped into the block, and feature switches that edit
// the defines of the two builders and run the change hook (which prints both texts again).
#include "materials/DefaultMaterial.hpp"

#include "materials/DefaultMaterialSource.hpp"
#include "materials/GLSLFragmentShader.hpp"
#include "materials/GLSLVertexShader.hpp"

#include <algorithm>
#include <array>

namespace velodra {

namespace {

// Tone mapping value n (1 to 10) selects entry n - 1. Any other value adds no define.
constexpr std::array<const char*, 10> TonemappingDefines = {
    "TONEMAP_EXPOSURE",        "TONEMAP_ACES_NARKOWICZ",         "TONEMAP_ACES_HILL", "TONEMAP_ACES_HILL_EXPOSURE_BOOST",
    "TONEMAP_REINHARD",        "TONEMAP_LUMABASED_REINHARD",     "TONEMAP_WP_LUMABASED_REINHARD",
    "TONEMAP_ROMBINDAHOUSE",   "TONEMAP_FILMIC",                 "TONEMAP_UNCHARTED2"};

float Clamped(float AValue, float AMin, float AMax) { return std::clamp(AValue, AMin, AMax); }

} // namespace

// A define present in only one stage counts as off.
bool TVelodraDefaultMaterial::BothDefined(const char* ADefine) const {
    return FVSNode->Defined(ADefine) && FFSNode->Defined(ADefine);
}

bool TVelodraDefaultMaterial::FragmentDefined(const char* ADefine) const { return FFSNode->Defined(ADefine); }

void TVelodraDefaultMaterial::SetDefine(const char* ADefine, bool AOn, bool AVertex, bool AFragment) {
    // Stages not named enter the list as null and are skipped, so one loop serves one or both
    // builders.
    for (TVelodraNodeBuilder* builder : {AVertex ? static_cast<TVelodraNodeBuilder*>(FVSNode.get()) : nullptr,
                                         AFragment ? static_cast<TVelodraNodeBuilder*>(FFSNode.get()) : nullptr}) {
        if (!builder) continue;
        if (AOn)
            builder->AddDefine(ADefine);
        else
            builder->RemoveDefine(ADefine);
    }
}

// Adds USE_TEXTURE to both stages when either lacks it.
void TVelodraDefaultMaterial::EnsureTexturing() {
    if (!FVSNode->Defined("USE_TEXTURE") || !FFSNode->Defined("USE_TEXTURE")) SetDefine("USE_TEXTURE", true);
}

// Lets the source bring its bitmap slots in line with the new flags, before Change runs.
void TVelodraDefaultMaterial::UpdateSourceBitmaps() {
    if (FOwnerSource) FOwnerSource->UpdateDefaultBitmaps();
}

// ---- block values ----

void TVelodraDefaultMaterial::SetShadingModel(TVelodraShadingModel AValue) {
    // Only the low 7 bits are stored, e.g. 0x85 becomes 5. The change hook then prints the texts
    // again.
    FShaderData.ShadingModel = static_cast<std::int32_t>(static_cast<std::uint8_t>(AValue) & 0x7F);
    Change();
}

// Plain block values run no change hook. They reach the GPU with the next draw's upload.
void TVelodraDefaultMaterial::SetShadingIntensity(float AValue) { FShaderData.ShadingIntensity = Clamped(AValue, 0, 10); }
void TVelodraDefaultMaterial::SetBrightness(float AValue) { FShaderData.Brightness = Clamped(AValue, 0, 10); }
void TVelodraDefaultMaterial::SetShininess(float AValue) { FShaderData.Material[0].Shininess = Clamped(AValue, 0, 100); }
void TVelodraDefaultMaterial::SetNormalIntensity(float AValue) { FNormalIntensity = Clamped(AValue, 0, 10); }
void TVelodraDefaultMaterial::SetParallaxLevels(int AValue) {
    // Held within 4..256, e.g. 2 becomes 4 and 1000 becomes 256.
    FShaderData.PassData[0].ParallaxLevels = std::clamp(AValue, 4, 256);
}
void TVelodraDefaultMaterial::SetTonemappingExposure(float AValue) {
    FShaderData.Material[0].ToneMapExp = Clamped(AValue, 0, 10);
}
void TVelodraDefaultMaterial::SetMetallicBias(float AValue) { FShaderData.PassData[0].PBRMetallic = Clamped(AValue, 0, 1); }
void TVelodraDefaultMaterial::SetRoughnessBias(float AValue) { FShaderData.PassData[0].PBRRoughness = Clamped(AValue, 0, 1); }
void TVelodraDefaultMaterial::SetAOBias(float AValue) { FShaderData.PassData[0].PBRAO = Clamped(AValue, 0, 1); }

void TVelodraDefaultMaterial::SetMeasureTime(bool AValue) {
    FMeasureTime = AValue;
    // Switching on restarts the stamps, so times count from now rather than from an earlier run.
    if (AValue) RestartTimeStamps();
}

// ---- feature switches ----

void TVelodraDefaultMaterial::SetUseLighting(bool AValue) {
    SetDefine("LIGHTING", AValue);
    // These two switches also mark the program as pending, so the next DoApply rebuilds it.
    FUpdateShaderProgram = true;
    Change();
}

void TVelodraDefaultMaterial::SetUseSpecular(bool AValue) {
    SetDefine("USE_SPECULAR", AValue);
    FUpdateShaderProgram = true;
    Change();
}

void TVelodraDefaultMaterial::SetUseTexturing(bool AValue) {
    SetDefine("USE_TEXTURE", AValue);
    // Texture 0 depends on texturing, so turning texturing off also drops USE_TEXTURE0. Turning it
    // on leaves texture 0 off.
    if (!AValue) SetDefine("USE_TEXTURE0", false, false, true);
    Change();
}

void TVelodraDefaultMaterial::SetUseTexture0(bool AValue) {
    // Turning texture 0 on forces texturing on in both stages first.
    if (AValue) EnsureTexturing();
    SetDefine("USE_TEXTURE0", AValue, false, true);
    Change();
}

void TVelodraDefaultMaterial::SwitchFeature(const char* ADefine, bool AOn, bool AVertex, bool ANeedsTexturing) {
    // Texturing is forced only when switching on. Switching off leaves USE_TEXTURE as it is.
    if (AOn && ANeedsTexturing) EnsureTexturing();
    SetDefine(ADefine, AOn, AVertex, true);
    // Runs after every switch, including non-PBR ones, so PBR_TEX always matches the six texture
    // defines.
    UpdatePBRTextureDefine();
    Change();
}

void TVelodraDefaultMaterial::UpdatePBRTextureDefine() {
    bool any = false;
    for (const char* define : {"PBR_TEX_ALBEDO", "PBR_TEX_METALLIC", "PBR_TEX_ROUGHNESS", "PBR_TEX_AO", "PBR_TEX_EMISSIVE",
                               "SpecularMapTexture"})
        any = any || FFSNode->Defined(define);
    SetDefine("PBR_TEX", any);
}

// Maps that sample a texture switch texturing on with them.
void TVelodraDefaultMaterial::SetUseDisplacementMapping(bool AValue) { SwitchFeature("DISPLACEMENT", AValue, true, true); }
void TVelodraDefaultMaterial::SetUseSpecularMapping(bool AValue) { SwitchFeature("SPECULARMAP", AValue, true, true); }
void TVelodraDefaultMaterial::SetUseEmissiveTexture(bool AValue) { SwitchFeature("EMISSIVEMAP", AValue, true, true); }
// Adds DEPTH like SetDepthMapping but leaves FDepthMapping unchanged, so GetDepthMapping and
// GetUseDepthMap can differ.
void TVelodraDefaultMaterial::SetUseDepthMap(bool AValue) { SwitchFeature("DEPTH", AValue, true, true); }

void TVelodraDefaultMaterial::SetUseNormalMapping(bool AValue) {
    if (AValue) EnsureTexturing();
    // GetUseNormalMapping needs both NORMALMAP and BUMP in both stages, so both are always
    // switched together.
    SetDefine("NORMALMAP", AValue);
    SetDefine("BUMP", AValue);
    Change();
}

// These switches do not force texturing on.
void TVelodraDefaultMaterial::SetUseParallaxOcclusion(bool AValue) { SwitchFeature("POM", AValue, true, false); }
void TVelodraDefaultMaterial::SetUsePBRAlbedoTexture(bool AValue) { SwitchFeature("PBR_TEX_ALBEDO", AValue, true, false); }
void TVelodraDefaultMaterial::SetUsePBRMetallicTexture(bool AValue) { SwitchFeature("PBR_TEX_METALLIC", AValue, true, false); }
void TVelodraDefaultMaterial::SetUsePBRRoughnessTexture(bool AValue) { SwitchFeature("PBR_TEX_ROUGHNESS", AValue, true, false); }
void TVelodraDefaultMaterial::SetUsePBRAOTexture(bool AValue) { SwitchFeature("PBR_TEX_AO", AValue, true, false); }
void TVelodraDefaultMaterial::SetUsePBREmissiveTexture(bool AValue) { SwitchFeature("PBR_TEX_EMISSIVE", AValue, true, false); }
void TVelodraDefaultMaterial::SetUsePBRSpecularTexture(bool AValue) { SwitchFeature("SpecularMapTexture", AValue, true, false); }
void TVelodraDefaultMaterial::SetUseVertexColor(bool AValue) { SwitchFeature("USE_VERTEXCOLOR", AValue, true, false); }
// Fragment stage only, matching their fragment-only getters.
void TVelodraDefaultMaterial::SetUseColorClipping(bool AValue) { SwitchFeature("USE_COLORCLIP", AValue, false, false); }
void TVelodraDefaultMaterial::SetLinearColor(bool AValue) { SwitchFeature("LINEAR_COLOR", AValue, false, false); }

void TVelodraDefaultMaterial::SetUseAlphaCutoff(bool AValue) {
    SetDefine("USE_ALPHACUTOFF", AValue, false, true);
    // X mirrors the define as 1 or 0 in the block. Y keeps the cutoff value.
    FShaderData.Material[0].AlphaCutoff.X = AValue ? 1.0f : 0.0f;
    Change();
}

void TVelodraDefaultMaterial::SetTonemapping(TVelodraTonemapping AValue) {
    // Every tone mapping define is removed first, so at most one remains afterwards.
    for (const char* define : TonemappingDefines) FFSNode->RemoveDefine(define);
    FTonemapping = AValue;
    const auto index = static_cast<std::size_t>(AValue);
    if (index >= 1 && index <= TonemappingDefines.size()) FFSNode->AddDefine(TonemappingDefines[index - 1]);
    Change();
}

void TVelodraDefaultMaterial::ApplyShadowDefines() {
    SetDefine("SHADOW", FShadows);
    // Shadows off removes all three defines. Shadows on adds SHADOW plus the one define for the
    // chosen method.
    SetDefine("SHADOWMAPPING", FShadows && FShadowMethod == TVelodraShadowMethod::ShadowMapping);
    SetDefine("VARIANCESHADOWMAPPING", FShadows && FShadowMethod == TVelodraShadowMethod::VarianceShadowMapping);
}

void TVelodraDefaultMaterial::SetShadows(bool AValue) {
    FShadows = AValue;
    if (AValue) EnsureTexturing();
    ApplyShadowDefines();
    Change();
}

void TVelodraDefaultMaterial::SetShadowMethod(TVelodraShadowMethod AValue) {
    FShadowMethod = AValue;
    // Reuses SetShadows to refresh the defines. With shadows off, only the method is stored.
    SetShadows(FShadows);
}

void TVelodraDefaultMaterial::SetDepthMapping(bool AValue) {
    FDepthMapping = AValue;
    if (AValue) EnsureTexturing();
    SetDefine("DEPTH", AValue);
    Change();
}

void TVelodraDefaultMaterial::SetReflections(bool AValue) {
    // Reflections and environment exclude each other. Turning reflections off does not bring the
    // environment back, and texturing stays on.
    if (AValue) {
        FEnvironment = false;
        SetDefine("ENVIRONMENT", false);
        EnsureTexturing();
    }
    FReflections = AValue;
    SetDefine("REFLECTION", AValue);
    UpdateSourceBitmaps();
    Change();
}

void TVelodraDefaultMaterial::SetRefractions(bool AValue) {
    // Same exclusion as reflections: environment is cleared and texturing forced on when switching
    // on.
    if (AValue) {
        FEnvironment = false;
        SetDefine("ENVIRONMENT", false);
        EnsureTexturing();
    }
    FRefractions = AValue;
    SetDefine("REFRACTION", AValue);
    UpdateSourceBitmaps();
    Change();
}

void TVelodraDefaultMaterial::SetEnvironment(bool AValue) {
    // Environment clears both reflections and refractions, in the flags and in the defines.
    if (AValue) {
        FReflections = false;
        FRefractions = false;
        SetDefine("REFLECTION", false);
        SetDefine("REFRACTION", false);
        EnsureTexturing();
    }
    FEnvironment = AValue;
    SetDefine("ENVIRONMENT", AValue);
    UpdateSourceBitmaps();
    Change();
}

} // namespace velodra
