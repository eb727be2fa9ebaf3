#pragma once
// TVelodraDefaultMaterial: the material every mesh is drawn with. It owns a vertex and a fragment
// builder, turns its feature settings into their defines, prints both GLSL texts whenever a setting
// changes, registers them as one program on the next draw and, before every draw, fills its copy of
// the "ShaderData" block (matrices, material colours, lights, fog, pass data), binds its textures and
// uploads the block in one piece.
#include "materials/MaterialBehaviour.hpp"
#include "materials/MaterialTypes.hpp"
#include "materials/ShaderData.hpp"

#include "defs/MaterialDefs.hpp"
#include "platform/context/ContextShader.hpp"
#include "platform/context/Material.hpp"
#include "platform/sys/Stopwatch.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TShaderProgram;
class TVelodraContext;
class TVelodraDefaultMaterial;
class TVelodraDefaultMaterialSource;
class TVelodraGLSLFragmentShader;
class TVelodraGLSLVertexShader;
class TVelodraNodeBuilder;

enum class TVelodraShadowMethod : std::uint8_t { ShadowMapping, VarianceShadowMapping };
// The shading models and tone mappings are those of material definitions.
using TVelodraTonemapping = TTonemapping;

// The persistent object through which the material's texture pool is owned.
struct TVelodraDefaultMaterialRef {
    TVelodraDefaultMaterial* Material = nullptr;
};

class TVelodraDefaultMaterial : public TCustomMaterial {
    VELODRA_CLASS(TVelodraDefaultMaterial, TCustomMaterial)
public:
    // Made by its source's factory (ASource may be null: a material without bitmaps or inputs).
    explicit TVelodraDefaultMaterial(TMaterialSource* ASource);
    ~TVelodraDefaultMaterial() override;

    TVelodraDefaultMaterialSource* GetSource() const { return FOwnerSource; }
    // Set by the source once it is built (while the source's base part makes the material, the
    // source is not yet a default material source).
    void SetOwnerSource(TVelodraDefaultMaterialSource* ASource) { FOwnerSource = ASource; }
    const TVelodraShaderData& ShaderData() const { return FShaderData; }
    TVelodraShaderData& ShaderData() { return FShaderData; }
    TVelodraGLSLVertexShader& VSNode() const { return *FVSNode; }
    TVelodraGLSLFragmentShader& FSNode() const { return *FFSNode; }
    const TContextShaderSource& VSShaderSource() const { return FVSShaderSource; }
    const TContextShaderSource& FSShaderSource() const { return FFSShaderSource; }
    TVelodraTexturePool& Textures() { return *FTextures; }
    const TVelodraTexturePool& Textures() const { return *FTextures; }
    TVelodraMaterialBehaviourCollection& Behaviours() { return FBehaviours; }

    bool ErrorOnBuildingShader() const { return FErrorOnBuildingShader; }
    bool UpdateShaderProgramPending() const { return FUpdateShaderProgram; }
    // A behaviour was attached or detached: rebuild the texts and the program.
    void UpdateShaderProgram();
    // A material whose shaders failed to print or compile draws nothing until it is rebuilt.
    bool IsDrawable() const override { return !FErrorOnBuildingShader && !FPrintFailed; }

    // ---- settings ----
    TVelodraShadingModel GetShadingModel() const { return static_cast<TVelodraShadingModel>(FShaderData.ShadingModel); }
    void SetShadingModel(TVelodraShadingModel AValue);
    float GetShadingIntensity() const { return FShaderData.ShadingIntensity; }
    void SetShadingIntensity(float AValue);
    float GetBrightness() const { return FShaderData.Brightness; }
    void SetBrightness(float AValue);
    bool GetMeasureTime() const { return FMeasureTime; }
    void SetMeasureTime(bool AValue);
    float GetStartTime() const { return FShaderData.TimeInfo.X; }
    void SetStartTime(float AValue) { FShaderData.TimeInfo.X = AValue; }
    float GetRenderTime() const { return FShaderData.TimeInfo.Y; }
    void SetRenderTime(float AValue) { FShaderData.TimeInfo.Y = AValue; }
    float GetLastTime() const { return FShaderData.TimeInfo.Z; }
    void SetLastTime(float AValue) { FShaderData.TimeInfo.Z = AValue; }
    float GetDeltaTime() const { return FShaderData.TimeInfo.W; }

    TAlphaColorF GetEmissive() const { return FShaderData.Material[0].Emissive; }
    void SetEmissive(const TAlphaColorF& AValue) { FShaderData.Material[0].Emissive = AValue; }
    TAlphaColorF GetAmbient() const { return FShaderData.Material[0].Ambient; }
    void SetAmbient(const TAlphaColorF& AValue) { FShaderData.Material[0].Ambient = AValue; }
    TAlphaColorF GetDiffuse() const { return FShaderData.Material[0].Diffuse; }
    void SetDiffuse(const TAlphaColorF& AValue) { FShaderData.Material[0].Diffuse = AValue; }
    TAlphaColorF GetSpecular() const { return FShaderData.Material[0].Specular; }
    void SetSpecular(const TAlphaColorF& AValue) { FShaderData.Material[0].Specular = AValue; }
    TAlphaColorF GetClippingColor() const { return FShaderData.Material[0].Clipping; }
    void SetClippingColor(const TAlphaColorF& AValue) { FShaderData.Material[0].Clipping = AValue; }
    float GetShininess() const { return FShaderData.Material[0].Shininess; }
    void SetShininess(float AValue);

    bool GetUseLighting() const { return BothDefined("LIGHTING"); }
    void SetUseLighting(bool AValue);
    bool GetUseSpecular() const { return BothDefined("USE_SPECULAR"); }
    void SetUseSpecular(bool AValue);
    bool GetUseTexturing() const { return BothDefined("USE_TEXTURE"); }
    void SetUseTexturing(bool AValue);
    bool GetUseTexture0() const { return FragmentDefined("USE_TEXTURE0"); }
    void SetUseTexture0(bool AValue);
    bool GetUseDisplacementMapping() const { return BothDefined("DISPLACEMENT"); }
    void SetUseDisplacementMapping(bool AValue);
    bool GetUseNormalMapping() const { return BothDefined("NORMALMAP") && BothDefined("BUMP"); }
    void SetUseNormalMapping(bool AValue);
    bool GetUseSpecularMapping() const { return BothDefined("SPECULARMAP"); }
    void SetUseSpecularMapping(bool AValue);
    bool GetUseEmissiveTexture() const { return BothDefined("EMISSIVEMAP"); }
    void SetUseEmissiveTexture(bool AValue);
    bool GetUseDepthMap() const { return BothDefined("DEPTH"); }
    void SetUseDepthMap(bool AValue);
    bool GetUseParallaxOcclusion() const { return BothDefined("POM"); }
    void SetUseParallaxOcclusion(bool AValue);
    bool GetUsePBRAlbedoTexture() const { return BothDefined("PBR_TEX_ALBEDO"); }
    void SetUsePBRAlbedoTexture(bool AValue);
    bool GetUsePBRMetallicTexture() const { return BothDefined("PBR_TEX_METALLIC"); }
    void SetUsePBRMetallicTexture(bool AValue);
    bool GetUsePBRRoughnessTexture() const { return BothDefined("PBR_TEX_ROUGHNESS"); }
    void SetUsePBRRoughnessTexture(bool AValue);
    bool GetUsePBRAOTexture() const { return BothDefined("PBR_TEX_AO"); }
    void SetUsePBRAOTexture(bool AValue);
    bool GetUsePBREmissiveTexture() const { return BothDefined("PBR_TEX_EMISSIVE"); }
    void SetUsePBREmissiveTexture(bool AValue);
    bool GetUsePBRSpecularTexture() const { return BothDefined("SpecularMapTexture"); }
    void SetUsePBRSpecularTexture(bool AValue);
    bool GetUseVertexColor() const { return BothDefined("USE_VERTEXCOLOR"); }
    void SetUseVertexColor(bool AValue);
    bool GetUseColorClipping() const { return FragmentDefined("USE_COLORCLIP"); }
    void SetUseColorClipping(bool AValue);
    // Linear colour: colour images (base colour, emissive) are sRGB, decoded as they are sampled;
    // the colours, vertex colours and lighting are linear, and the result is written as sRGB.
    // Off, every value is used as it is given (the engine's own materials).
    bool GetLinearColor() const { return FragmentDefined("LINEAR_COLOR"); }
    void SetLinearColor(bool AValue);

    float GetNormalIntensity() const { return FNormalIntensity; }
    void SetNormalIntensity(float AValue);
    bool GetInverseNormalMapping() const { return FInverseNormalMapping; }
    void SetInverseNormalMapping(bool AValue) { FInverseNormalMapping = AValue; }
    int GetParallaxLevels() const { return FShaderData.PassData[0].ParallaxLevels; }
    void SetParallaxLevels(int AValue);
    float GetAlphaCutoff() const { return FShaderData.Material[0].AlphaCutoff.Y; }
    void SetAlphaCutoff(float AValue) { FShaderData.Material[0].AlphaCutoff.Y = AValue; }
    bool GetUseAlphaCutoff() const { return FragmentDefined("USE_ALPHACUTOFF"); }
    void SetUseAlphaCutoff(bool AValue);
    TVelodraTonemapping GetTonemapping() const { return FTonemapping; }
    void SetTonemapping(TVelodraTonemapping AValue);
    float GetTonemappingExposure() const { return FShaderData.Material[0].ToneMapExp; }
    void SetTonemappingExposure(float AValue);
    float GetMetallicBias() const { return FShaderData.PassData[0].PBRMetallic; }
    void SetMetallicBias(float AValue);
    float GetRoughnessBias() const { return FShaderData.PassData[0].PBRRoughness; }
    void SetRoughnessBias(float AValue);
    float GetAOBias() const { return FShaderData.PassData[0].PBRAO; }
    void SetAOBias(float AValue);
    float GetNearLimit() const { return FShaderData.ViewSize.Z; }
    void SetNearLimit(float AValue) { FShaderData.ViewSize.Z = AValue; }
    float GetFarLimit() const { return FShaderData.ViewSize.W; }
    void SetFarLimit(float AValue) { FShaderData.ViewSize.W = AValue; }
    bool GetShadows() const { return FShadows; }
    void SetShadows(bool AValue);
    TVelodraShadowMethod GetShadowMethod() const { return FShadowMethod; }
    void SetShadowMethod(TVelodraShadowMethod AValue);
    bool GetDepthMapping() const { return FDepthMapping; }
    void SetDepthMapping(bool AValue);
    bool GetReflections() const { return FReflections; }
    void SetReflections(bool AValue);
    bool GetRefractions() const { return FRefractions; }
    void SetRefractions(bool AValue);
    bool GetEnvironment() const { return FEnvironment; }
    void SetEnvironment(bool AValue);
    float GetReflectionPower() const { return FShaderData.PassData[0].ReflectionPower; }
    void SetReflectionPower(float AValue) { FShaderData.PassData[0].ReflectionPower = AValue; }
    float GetRefractionPower() const { return FShaderData.PassData[0].RefractionPower; }
    void SetRefractionPower(float AValue) { FShaderData.PassData[0].RefractionPower = AValue; }
    bool UseRefractionDepth = false;

    // Which texture slots the current defines use (the source keeps its bitmap slots to these).
    bool AllowTexture0 = false, AllowNormalMapTexture = false, AllowDisplacementMapTexture = false,
         AllowDepthTexture = false, AllowReflectionTexture = false, AllowRefractionTexture = false,
         AllowEnvironmentTexture = false, AllowShadowMapTexture = false;
    // The maps whose samplers the fragment code reads under their own defines: without a slot the
    // program would name a sampler it never declares.
    bool AllowSpecularMapTexture = false, AllowPOMTexture = false, AllowEmissiveTexture = false,
         AllowMetalnessTexture = false, AllowRoughnessTexture = false, AllowAmbientOcclusionTexture = false;
    void UpdateAllowedTextures();

    // ---- texture pool ----
    void ResetTexturePool();
    void AssignTexturePool(const TVelodraBitmapPool& ABitmaps);
    TVelodraTexturePoolEntry* FindTexturePoolEntryByName(const std::string& AName) const;

    // ---- the two stages ----
    void UpdateVertexShader();
    void UpdateFragmentShader();
    // The texture uniforms of a stage declared anew; returns the texture variables of its source.
    std::vector<TContextShaderVariable> DoGetTextureShaderVariables(int AStage);
    // The name the stage's shader is registered under: "default-<identity>.fvs" / ".fps".
    std::string ShaderName(TVelodraShaderStage AStage) const;
    // Runs the change hook (rebuilds both texts, then tells the source).
    void Changed() { Change(); }

protected:
    void DoApply(TContext3D& AContext) override;
    void DoChange() override;

    virtual void ApplyTextures(TVelodraContext& AContext);
    virtual void ApplyRenderPassInputs(TVelodraContext& AContext);
    virtual void ApplyLights(TVelodraContext& AContext);
    virtual void ApplyShadowMaps(TVelodraContext& AContext);
    virtual void ApplyReflection(TVelodraContext& AContext);
    virtual void ApplyRefraction(TVelodraContext& AContext);
    virtual void ApplyDepthTexture(TVelodraContext& AContext);
    virtual void ApplyEnvironment(TVelodraContext& AContext);
    virtual void ApplyMatrices(TVelodraContext& AContext);
    virtual void ApplyTimeInfo();
    virtual void ApplyFog(TVelodraContext& AContext);
    virtual void ApplyBehaviours(TVelodraContext& AContext);

    void RemoveShaderProgram();
    void CreateShaderProgram();
    void RegisterUniformBuffers(TShaderProgram& AProgram);

private:
    void BuildShaderSource(TVelodraShaderStage AStage);
    void ApplyShadingModelDefines(TVelodraNodeBuilder& ABuilder) const;
    // Adds or removes ADefine in the builders of the stages named.
    void SetDefine(const char* ADefine, bool AOn, bool AVertex = true, bool AFragment = true);
    // ADefine on or off (in the fragment stage, and the vertex stage with AVertex), then the change hook.
    void SwitchFeature(const char* ADefine, bool AOn, bool AVertex, bool ANeedsTexturing);
    // PBR_TEX, which opens the physically based texture paths, follows the six texture switches.
    void UpdatePBRTextureDefine();
    // Turns texturing on in both stages if either lacks it.
    void EnsureTexturing();
    bool BothDefined(const char* ADefine) const;
    bool FragmentDefined(const char* ADefine) const;
    void ApplyShadowDefines();
    // The stopwatch's time stamp in seconds; restarting sets start, render and last time to it.
    static float TimeStampSeconds();
    void RestartTimeStamps();
    void UpdateSourceBitmaps();

    TVelodraShaderData FShaderData;
    std::unique_ptr<TVelodraDefaultMaterialRef> FRef;
    TVelodraDefaultMaterialSource* FOwnerSource = nullptr;
    float FNormalIntensity = 1.0f;
    bool FInverseNormalMapping = false;
    std::unique_ptr<TVelodraGLSLVertexShader> FVSNode;
    TContextShaderSource FVSShaderSource;
    int FVSVarIndex = 0;
    std::unique_ptr<TVelodraGLSLFragmentShader> FFSNode;
    TContextShaderSource FFSShaderSource;
    int FFSVarIndex = 0;
    bool FErrorOnBuildingShader = false;
    bool FPrintFailed = false;
    bool FUpdateShaderProgram = false;
    bool FProgramRebuilt = false;
    TStopwatch FStopWatch;
    bool FMeasureTime = false;
    std::unique_ptr<TVelodraTexturePool> FTextures;
    TVelodraMaterialBehaviourCollection FBehaviours;
    bool FShadows = false;
    TVelodraShadowMethod FShadowMethod = TVelodraShadowMethod::ShadowMapping;
    TVelodraTonemapping FTonemapping = TVelodraTonemapping::tmNone;
    bool FReflections = false, FRefractions = false, FDepthMapping = false, FEnvironment = false;
};

} // namespace velodra
