#pragma once
// The sky box's material and its source. The material owns three fixed GLSL programs (five
// registered shaders: cube-map vertex and fragment, procedural vertex and fragment, blank
// fragment), picks the pair of its mode before each draw and uploads its "SkyBoxShaderData"
// block. The source owns the cube-map texture the cube-map mode samples.
#include "environment/SkyBoxShaderData.hpp"

#include "platform/context/MaterialSource.hpp"
#include "platform/sys/MessageManager.hpp"
#include "platform/sys/Stopwatch.hpp"

#include <memory>

namespace velodra {

class TContextShader;
class TTexture;
class TVelodraTextureBitmap;

class TVelodraSkyBoxMaterial : public TCustomMaterial {
    VELODRA_CLASS(TVelodraSkyBoxMaterial, TCustomMaterial)
public:
    // Registers the five shaders under "SkyBox-<id>.fvs", "SkyBoxProc-<id>.fvs", "SkyBox-<id>.fps",
    // "SkyBoxProc-<id>.fps" and "SkyBoxBlank-<id>.fps", <id> this material's identity.
    explicit TVelodraSkyBoxMaterial(TMaterialSource* ASource = nullptr);
    // Releases the five shaders.
    ~TVelodraSkyBoxMaterial() override;

    TVelodraSkyBoxMode Mode() const { return FMode; }
    void SetMode(TVelodraSkyBoxMode AValue) { FMode = AValue; }
    // The cube map the cube-map mode samples (not owned); nullptr draws black.
    TTexture* CubeMap() const { return FCubeMap; }
    void SetCubeMap(TTexture* AValue) { FCubeMap = AValue; }
    // Whether the viewport's fog reaches the sky (true by default).
    bool AllowFog() const { return FAllowFog; }
    void SetAllowFog(bool AValue) { FAllowFog = AValue; }
    bool StarsEnabled() const { return FStarsEnabled; }
    void SetStarsEnabled(bool AValue) { FStarsEnabled = AValue; }
    bool CloudsEnabled() const { return FCloudsEnabled; }
    void SetCloudsEnabled(bool AValue) { FCloudsEnabled = AValue; }

    // The whole record: the configuration goes in and out this way.
    const TSkyBoxShaderData& ShaderData() const { return FShaderData; }
    void SetShaderData(const TSkyBoxShaderData& AValue) { FShaderData = AValue; }
    bool ShaderDataRegistered() const { return FShaderDataRegistered; }

    // ---- settings, each kept within its range (SkyBoxShaderData.cpp); NaN raises
    // EArgumentOutOfRangeException ----
    float Setting(TSkyBoxSetting ASetting) const { return SkyBoxSettingValue(FShaderData, ASetting); }
    // CrescentMoon is set as a size (0 .. 1, so positive): Crescent gives it its sign.
    void SetSetting(TSkyBoxSetting ASetting, float AValue);
    // True while CrescentMoon is positive; setting it turns CrescentMoon's sign, keeping its size.
    bool Crescent() const;
    void SetCrescent(bool AValue);
    TPointF CrescentOfs() const { return FShaderData.CrescentOfs; }
    void SetCrescentOfs(const TPointF& AValue);
    TVector3D MieKCoefficient() const { return FShaderData.MieKCoefficient; }
    void SetMieKCoefficient(const TVector3D& AValue);
    TPoint3D Primaries() const { return FShaderData.Primaries; }
    void SetPrimaries(const TPoint3D& AValue);
    // 0 .. MaxCloudIterations.
    int CloudIterations() const { return FShaderData.CloudIterations; }
    void SetCloudIterations(int AValue);
    const TAlphaColorF& Diffuse() const { return FShaderData.Diffuse; }
    void SetDiffuse(const TAlphaColorF& AValue) { FShaderData.Diffuse = AValue; }
    const TAlphaColorF& Emissive() const { return FShaderData.Emissive; }
    void SetEmissive(const TAlphaColorF& AValue) { FShaderData.Emissive = AValue; }
    const TAlphaColorF& StarColor() const { return FShaderData.StarColor; }
    void SetStarColor(const TAlphaColorF& AValue) { FShaderData.StarColor = AValue; }
    const TAlphaColorF& CloudColor() const { return FShaderData.CloudColor; }
    void SetCloudColor(const TAlphaColorF& AValue) { FShaderData.CloudColor = AValue; }

    // ---- the shaders ----
    TContextShader* CubeMapVertexShader() const { return FCubeMapVS; }
    TContextShader* CubeMapFragmentShader() const { return FCubeMapFS; }
    TContextShader* ProceduralVertexShader() const { return FProceduralVS; }
    TContextShader* ProceduralFragmentShader() const { return FProceduralFS; }
    TContextShader* BlankFragmentShader() const { return FBlankFS; }
    // The pair bound by the last draw (nullptr before the first).
    TContextShader* PrevVS() const { return FPrevVS; }
    TContextShader* PrevFS() const { return FPrevFS; }

protected:
    // SkyBoxMaterialApply.cpp.
    void DoApply(TContext3D& AContext) override;

private:
    TVelodraSkyBoxMode FMode = TVelodraSkyBoxMode::ProceduralSkyBox;
    TTexture* FCubeMap = nullptr;
    bool FAllowFog = true;
    bool FStarsEnabled = true;
    bool FCloudsEnabled = true;
    TStopwatch FStopWatch;
    TSkyBoxShaderData FShaderData = TSkyBoxShaderData::Create(0);
    bool FShaderDataRegistered = false;
    TContextShader* FPrevVS = nullptr;
    TContextShader* FPrevFS = nullptr;
    TContextShader* FCubeMapVS = nullptr;
    TContextShader* FCubeMapFS = nullptr;
    TContextShader* FProceduralVS = nullptr;
    TContextShader* FProceduralFS = nullptr;
    TContextShader* FBlankFS = nullptr;
};

class TVelodraSkyBoxMaterialSource : public TMaterialSource {
    VELODRA_CLASS(TVelodraSkyBoxMaterialSource, TMaterialSource)
public:
    explicit TVelodraSkyBoxMaterialSource(TComponent* AOwner);
    ~TVelodraSkyBoxMaterialSource() override;

    TVelodraSkyBoxMaterial& Material() const { return static_cast<TVelodraSkyBoxMaterial&>(*TMaterialSource::Material()); }
    // The cube-map texture bitmap the sky box uploads its faces into. Whenever it changes, the
    // material samples its texture, or nothing while it is empty.
    TVelodraTextureBitmap& CubeMap() { return *FCubeMap; }

    TVelodraSkyBoxMode Mode() const { return Material().Mode(); }
    void SetMode(TVelodraSkyBoxMode AValue) { Material().SetMode(AValue); }
    bool AllowFog() const { return Material().AllowFog(); }
    void SetAllowFog(bool AValue) { Material().SetAllowFog(AValue); }
    const TAlphaColorF& Diffuse() const { return Material().Diffuse(); }
    void SetDiffuse(const TAlphaColorF& AValue) { Material().SetDiffuse(AValue); }
    const TAlphaColorF& Emissive() const { return Material().Emissive(); }
    void SetEmissive(const TAlphaColorF& AValue) { Material().SetEmissive(AValue); }

private:
    void ApplyCubeMap();

    std::unique_ptr<TVelodraTextureBitmap> FCubeMap;
    TMessageSubscriptionId FContextResetOvrId = 0;
};

} // namespace velodra
