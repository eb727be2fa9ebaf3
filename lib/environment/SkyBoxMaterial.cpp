/*
 * Sets up the sky box material and its source. Each material registers five GLSL shaders under
 * names that carry its object id, so every material gets its own entries; it releases them only
 * after clearing the shaders it set. Settings are clamped to their info ranges and NaN raises,
 * while the crescent flag is kept in CrescentMoon's sign. The source owns the cube-map texture
 * bitmap and points the material at its texture whenever that bitmap changes or the GPU context is
 * reset. The pointer is cleared while the bitmap is empty and when the source is destroyed.
 */
#include "environment/SkyBoxMaterial.hpp"

#include "environment/SkyBoxShaderTexts.hpp"

#include "context/ShaderManager.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraSkyBoxMaterial, "Velodra.SkyBox")
VELODRA_IMPLEMENT_CLASS(TVelodraSkyBoxMaterialSource, "Velodra.SkyBox")

namespace {

TContextShader* RegisterSkyBoxShader(const char* ANameFormat, std::uint64_t AIdentity, TContextShaderKind AKind,
                                     const std::string& AText, std::vector<TContextShaderVariable> AVariables = {}) {
    // Format puts the identity into the name. Only the cube-map fragment shader passes a variable
    // list: its CubeMap texture in slot 0.
    return TShaderManager::RegisterShader(Format(ANameFormat, AIdentity), AKind,
                                          TContextShaderSource(TContextShaderArch::GLSL, AText, std::move(AVariables)));
}

float CheckedNumber(float AValue, const char* AName) {
    // Only NaN raises here; infinities pass and are then clamped to the ends of the range.
    if (std::isnan(AValue)) throw EArgumentOutOfRangeException(Format("the sky box's %s must be a number", AName));
    return AValue;
}

} // namespace

// ---- material ----

TVelodraSkyBoxMaterial::TVelodraSkyBoxMaterial(TMaterialSource*) : FStopWatch(TStopwatch::StartNew()) {
    const auto identity = static_cast<std::uint64_t>(ObjectId());
    using K = TContextShaderKind;
    FCubeMapVS = RegisterSkyBoxShader("SkyBox-%d.fvs", identity, K::VertexShader, SkyBoxCubeMapVertexShaderText());
    FProceduralVS = RegisterSkyBoxShader("SkyBoxProc-%d.fvs", identity, K::VertexShader, SkyBoxProceduralVertexShaderText());
    FCubeMapFS = RegisterSkyBoxShader("SkyBox-%d.fps", identity, K::PixelShader, SkyBoxCubeMapFragmentShaderText(),
                                      {TContextShaderVariable("CubeMap", TContextShaderVariableKind::Texture, 0)});
    FProceduralFS = RegisterSkyBoxShader("SkyBoxProc-%d.fps", identity, K::PixelShader, SkyBoxProceduralFragmentShaderText());
    FBlankFS = RegisterSkyBoxShader("SkyBoxBlank-%d.fps", identity, K::PixelShader, SkyBoxBlankFragmentShaderText());
}

TVelodraSkyBoxMaterial::~TVelodraSkyBoxMaterial() {
    // Clears the shaders first, so the material holds none of the ones released below.
    SetShaders(nullptr, nullptr);
    for (TContextShader* shader : {FCubeMapVS, FCubeMapFS, FProceduralVS, FProceduralFS, FBlankFS})
        TShaderManager::ReleaseShader(shader);
}

void TVelodraSkyBoxMaterial::SetSetting(TSkyBoxSetting ASetting, float AValue) {
    const TSkyBoxSettingInfo& info = SkyBoxSettingInfo(ASetting);
    SkyBoxSettingField(FShaderData, ASetting) = std::clamp(CheckedNumber(AValue, info.Name), info.Min, info.Max);
}

// Uses signbit rather than < 0, so -0.0 counts as no crescent and a zero size still keeps the
// flag.
bool TVelodraSkyBoxMaterial::Crescent() const { return !std::signbit(FShaderData.CrescentMoon); }

void TVelodraSkyBoxMaterial::SetCrescent(bool AValue) {
    // Keeps the size: 0.4 with false becomes -0.4, and true turns it back into 0.4.
    FShaderData.CrescentMoon = std::copysign(FShaderData.CrescentMoon, AValue ? 1.0f : -1.0f);
}

void TVelodraSkyBoxMaterial::SetCrescentOfs(const TPointF& AValue) {
    // Each component is clamped and NaN-checked on its own, so a NaN in Y raises after X has
    // already been stored.
    SetSetting(TSkyBoxSetting::CrescentOfsX, AValue.X);
    SetSetting(TSkyBoxSetting::CrescentOfsY, AValue.Y);
}

void TVelodraSkyBoxMaterial::SetMieKCoefficient(const TVector3D& AValue) {
    SetSetting(TSkyBoxSetting::MieKCoefficientX, AValue.X);
    SetSetting(TSkyBoxSetting::MieKCoefficientY, AValue.Y);
    SetSetting(TSkyBoxSetting::MieKCoefficientZ, AValue.Z);
    SetSetting(TSkyBoxSetting::MieKCoefficientW, AValue.W);
}

void TVelodraSkyBoxMaterial::SetPrimaries(const TPoint3D& AValue) {
    SetSetting(TSkyBoxSetting::PrimariesA, AValue.X);
    SetSetting(TSkyBoxSetting::PrimariesB, AValue.Y);
    SetSetting(TSkyBoxSetting::PrimariesC, AValue.Z);
}

void TVelodraSkyBoxMaterial::SetCloudIterations(int AValue) {
    // Clamped, not refused: 100 becomes MaxCloudIterations when that is smaller, and -3 becomes 0.
    FShaderData.CloudIterations = std::clamp(AValue, 0, MaxCloudIterations);
}

// ---- source ----

TVelodraSkyBoxMaterialSource::TVelodraSkyBoxMaterialSource(TComponent* AOwner)
    : TMaterialSource(AOwner, MaterialFactory<TVelodraSkyBoxMaterial>()),
      FCubeMap(std::make_unique<TVelodraTextureBitmap>()) {
    FCubeMap->SetKind(TVelodraTextureKind::CubeMap);
    // Face uploads into the bitmap fire this handler, which points the material at the texture
    // again.
    FCubeMap->AddChangeHandler([this](TBitmap&) { ApplyCubeMap(); });
    // A new GPU context: the material takes the cube map's texture again.
    FContextResetOvrId = TMessageManager::DefaultManager().SubscribeToMessage<TContextResetMessage>(
        [this](TObject*, const TMessage&) { ApplyCubeMap(); });
}

TVelodraSkyBoxMaterialSource::~TVelodraSkyBoxMaterialSource() {
    // Unsubscribes first, so a context reset cannot reach ApplyCubeMap during destruction. The
    // material then drops its pointer before FCubeMap frees the texture.
    TMessageManager::DefaultManager().Unsubscribe<TContextResetMessage>(FContextResetOvrId);
    Material().SetCubeMap(nullptr);
}

void TVelodraSkyBoxMaterialSource::ApplyCubeMap() {
    // An empty bitmap gives nullptr, which the cube-map mode draws as black.
    Material().SetCubeMap(FCubeMap->IsEmpty() ? nullptr : &FCubeMap->Texture());
}

} // namespace velodra
