/*
 * Splits global illumination into a voxelize pass and a lighting pass. The voxelize controller's
 * pass replaces its rectangle draw with Voxelize, which fits a cube around the scene or frustum
 * bounds. It then runs a compute shader over the position texture (and albedo, when set) into an
 * RGBA8 3D texture and rebuilds its mipmaps. The lighting controller reaches a voxelize controller
 * through SetVoxelGeometry. Its BeginSetup swaps its own half-float output in as colour target 0,
 * and EndSetup puts the replaced target back. Voxelize has to run before the lighting material is
 * applied.
 */
#include "viewport/GlobalIllumPasses.hpp"

#include "viewport/ControllerRenderPass.hpp"
#include "viewport/GlobalIllumShaderTexts.hpp"
#include "viewport/PassShaderTexts.hpp"

#include "context/Context.hpp"
#include "context/FrameBufferObject.hpp"
#include "context/Texture.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmbeddedVoxelize, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TGlobalIllumMaterial, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmbeddedGlobalIllum, "Viewport.RenderPass.Embedded")

namespace {

// The voxelize pass's rectangle step is the compute dispatch: it draws nothing.
class TVoxelizeRenderPass : public TControllerRenderPass {
public:
    TVoxelizeRenderPass(TVelodraContext* AContext, TVelodraRenderPassEmbeddedVoxelize* AController)
        : TControllerRenderPass(AContext, AController), FVoxelize(AController) {}
    // The context and rectangle go unused: the compute dispatch takes the place of drawing.
    void RenderToContext(TVelodraContext&, const TRect&) override { FVoxelize->Voxelize(); }

private:
    TVelodraRenderPassEmbeddedVoxelize* FVoxelize;
};

// Each shader made here has a single GLSL source.
std::unique_ptr<TContextShader> MakeShader(TContextShaderKind AKind, const std::string& AName, const std::string& AText,
                                           std::vector<TContextShaderVariable> AVariables) {
    return std::make_unique<TContextShader>(
        AKind, AName,
        std::vector<TContextShaderSource>{TContextShaderSource(TContextShaderArch::GLSL, AText, std::move(AVariables))});
}

// A texture sized and formatted for the passes of this unit; its API object is made on first use.
std::unique_ptr<TVelodraTexture> MakeTexture(TVelodraTextureKind AKind, int AWidth, int AHeight, int ADepth,
                                             TPixelFormatEx AComponents, TVelodraTextureDataType ADataType,
                                             TTextureStyles AStyles) {
    // Each texture made here is BGRA and clamps on all three axes; the callers still call
    // Initialize right after.
    auto texture = CreateVelodraTexture();
    texture->SetKind(AKind);
    texture->SetStyle(AStyles);
    texture->SetSize(AWidth, AHeight);
    texture->SetDepth(ADepth);
    texture->SetFormat(AComponents, TPixelFormatEx::BGRA, ADataType);
    texture->SetWraps(TTextureWrap::ClampToEdge, TTextureWrap::ClampToEdge, TTextureWrap::ClampToEdge);
    return texture;
}

// Rounds up, so the last partial group still covers the remaining texels: one texel more than a
// group takes two groups, and 0 texels take none.
int GroupsFor(int ATexels) { return (ATexels + VoxelizeGroupSize - 1) / VoxelizeGroupSize; }

} // namespace

// ---- voxelize ----

TVelodraRenderPassEmbeddedVoxelize::~TVelodraRenderPassEmbeddedVoxelize() = default;

void TVelodraRenderPassEmbeddedVoxelize::InitDefaults() {
    TVelodraRenderPassEmbedded::InitDefaults();
    FMethod = TRenderPassMethod::RectToFBO;
}

int TVelodraRenderPassEmbeddedVoxelize::GetVoxelResolution() const {
    // A size of 0 or less gives resolution 1; a size above the maximum is cut down to it.
    return std::clamp(FVoxelSize, 1, MaxVoxelResolution);
}

std::unique_ptr<TRenderPass> TVelodraRenderPassEmbeddedVoxelize::CreateRenderPassInstance(TVelodraContext*) {
    if (!RendererContext()) return nullptr;
    auto pass = std::make_unique<TVoxelizeRenderPass>(RendererContext(), this);
    pass->TakeSettingsFrom(*this);
    return pass;
}

bool TVelodraRenderPassEmbeddedVoxelize::TakeVolumeFrom(const TVelodraContext& AContext) {
    TBoundingBox box = AContext.GetSceneBoundary().Normalize();
    // The frustum's bounds stand in for an empty scene boundary.
    if (box.IsEmpty()) box = AContext.GetFrustumBoundary().Normalize();
    if (box.IsEmpty()) return false;
    // The volume is a cube of the largest extent centred on the box. A box from (0, 0, 0) to (4,
    // 2, 1) gives side 4, centre (2, 1, 0.5) and origin (0, -1, -1.5).
    FVolumeSide = std::max({box.Width(), box.Height(), box.Depth()});
    FVolumeOrigin = box.CenterPoint() - TPoint3D{FVolumeSide, FVolumeSide, FVolumeSide} * 0.5f;
    return true;
}

void TVelodraRenderPassEmbeddedVoxelize::EnsureVoxelTexture() {
    const int resolution = GetVoxelResolution();
    // Only the width is compared because all three sides equal the resolution; a changed voxel
    // size makes a new texture.
    if (FVoxelTexture && FVoxelTexture->Width() == resolution) return;
    FVoxelTexture = MakeTexture(TVelodraTextureKind::Texture3D, resolution, resolution, resolution, TPixelFormatEx::RGBA8,
                                TVelodraTextureDataType::dtUnsignedByte, {TTextureStyle::MipMaps});
    FVoxelTexture->Initialize();
}

void TVelodraRenderPassEmbeddedVoxelize::Voxelize() {
    TVelodraContext* context = RendererContext();
    if (!context) return;
    // The position texture is required; the albedo texture is optional.
    if (!FPositionTexture) throw Exception("voxelize pass - position texture empty");
    EnsureVoxelTexture();
    // Cleared on every call, before anything is written.
    FVoxelTexture->Clear();
    // Nothing drawn yet (an empty scene has neither boundary nor frustum): the voxels stay empty.
    if (!TakeVolumeFrom(*context)) {
        FVoxelTexture->GenerateMipMap();
        return;
    }
    // The compute program is made on first use and kept for later calls.
    if (!FProgram)
        FProgram = std::make_unique<TComputeProgram>(Format("voxelize-%d", static_cast<std::uint64_t>(ObjectId())),
                                                     VoxelizeComputeShaderText());
    FProgram->Use();
    // Origin and side share one vector, the same packing the lighting material passes as Volume.
    FProgram->SetVector("_Volume", TVector3D(FVolumeOrigin.X, FVolumeOrigin.Y, FVolumeOrigin.Z, FVolumeSide));
    FProgram->SetInteger("_Resolution", GetVoxelResolution());
    // Tells the shader whether sampler 1 holds an albedo texture.
    FProgram->SetInteger("_HasAlbedo", FAlbedoTexture ? 1 : 0);
    FProgram->BindSampler("_PositionTexture", 0, FPositionTexture);
    if (FAlbedoTexture) FProgram->BindSampler("_AlbedoTexture", 1, FAlbedoTexture);
    FProgram->BindImageRGBA8(0, FVoxelTexture.get(), 0);
    // The groups cover the position texture's width and height; the depth is one group.
    FProgram->Dispatch(GroupsFor(FPositionTexture->Width()), GroupsFor(FPositionTexture->Height()), 1);
    // Mipmaps are rebuilt after the dispatch, so the coarser levels reflect the new voxels.
    FVoxelTexture->GenerateMipMap();
}

// ---- global illumination: material ----

std::unique_ptr<TVelodraRenderPassMaterial> TGlobalIllumMaterialSource::CreateMaterial() {
    return std::make_unique<TGlobalIllumMaterial>(this);
}

TGlobalIllumMaterial::TGlobalIllumMaterial(TVelodraRenderPassMaterialSource* ASource) : TVelodraRenderPassMaterial(ASource) {
    const auto identity = static_cast<std::uint64_t>(ObjectId());
    // The vertex shader is the deferred composite's; only the pixel shader is specific to global
    // illumination.
    FVertexShader = MakeShader(TContextShaderKind::VertexShader, Format("global.illumination-%d.fvs", identity),
                               DeferredCompositeVertexShaderText(),
                               {TContextShaderVariable("ModelViewProjMatrix", TContextShaderVariableKind::Matrix, 0, 4)});
    FPixelShader = MakeShader(TContextShaderKind::PixelShader, Format("global.illumination-%d.fps", identity),
                              GlobalIllumPixelShaderText(),
                              {TContextShaderVariable("PositionTexture", TContextShaderVariableKind::Texture, 0),
                               TContextShaderVariable("NormalsTexture", TContextShaderVariableKind::Texture, 1),
                               TContextShaderVariable("Voxels", TContextShaderVariableKind::Texture, 2),
                               TContextShaderVariable("Volume", TContextShaderVariableKind::Vector, 0),
                               TContextShaderVariable("Settings", TContextShaderVariableKind::Vector, 1)});
}

void TGlobalIllumMaterial::DoApply(TContext3D& AContext) {
    // Shaders are set before the casts, so a context or owner of another type gets the shaders
    // without their variables.
    AContext.SetShaders(FVertexShader.get(), FPixelShader.get());
    auto* context = dynamic_cast<TVelodraContext*>(&AContext);
    auto* pass = dynamic_cast<TVelodraRenderPassEmbeddedGlobalIllum*>(OwnerPass());
    if (!context || !pass) return;
    TVelodraRenderPassEmbeddedVoxelize* voxels = pass->GetVoxelGeometry();
    // A voxelize controller that has never run Voxelize has no voxel texture.
    if (!voxels || !voxels->GetVoxelTexture())
        throw Exception("global illumination pass - voxel geometry empty (the voxelize pass has to run first)");
    if (!pass->GetPositionTexture() || !pass->GetNormalsTexture())
        throw Exception("global illumination pass - position or normals texture empty");
    context->SetShaderVariable("ModelViewProjMatrix", pass->GetCurrentModelViewProjectionMatrix(), true);
    context->SetShaderVariable("PositionTexture", pass->GetPositionTexture());
    context->SetShaderVariable("NormalsTexture", pass->GetNormalsTexture());
    context->SetShaderVariable("Voxels", voxels->GetVoxelTexture());
    const TPoint3D& origin = voxels->GetVolumeOrigin();
    const TVector3D volume(origin.X, origin.Y, origin.Z, voxels->GetVolumeSide());
    // Settings packs the voxel resolution, the shadow strength, the reflection strength and 0.
    const TVector3D settings(static_cast<float>(voxels->GetVoxelResolution()), pass->GetShadowStrength(),
                             pass->GetReflectionStrength(), 0.0f);
    context->SetShaderVariable("Volume", &volume, 1);
    context->SetShaderVariable("Settings", &settings, 1);
}

// ---- global illumination: controller ----

TVelodraRenderPassEmbeddedGlobalIllum::~TVelodraRenderPassEmbeddedGlobalIllum() = default;

void TVelodraRenderPassEmbeddedGlobalIllum::InitDefaults() {
    TVelodraRenderPassEmbedded::InitDefaults();
    FMethod = TRenderPassMethod::RectToFBO;
}

std::unique_ptr<TVelodraRenderPassMaterialSource> TVelodraRenderPassEmbeddedGlobalIllum::CreateShader() {
    return std::make_unique<TGlobalIllumMaterialSource>(this);
}

void TVelodraRenderPassEmbeddedGlobalIllum::SetVoxelGeometry(TVelodraRenderPassEmbeddedVoxelize* AValue) {
    // Setting the same controller again does nothing. Otherwise the free notification moves from
    // the old controller to the new one, so Notification can drop the pointer when it is removed.
    if (FVoxelGeometry == AValue) return;
    if (FVoxelGeometry) RemoveFreeNotification(FVoxelGeometry);
    FVoxelGeometry = AValue;
    if (FVoxelGeometry) FreeNotification(FVoxelGeometry);
}

void TVelodraRenderPassEmbeddedGlobalIllum::Notification(TComponent* AComponent, TOperation AOperation) {
    TVelodraRenderPassEmbedded::Notification(AComponent, AOperation);
    // Clearing the link on removal makes DoApply throw instead of reaching a removed controller.
    if (AOperation == TOperation::opRemove && AComponent == FVoxelGeometry) FVoxelGeometry = nullptr;
}

// Nullptr until a BeginSetup with a frame buffer has made the output texture.
TTexture* TVelodraRenderPassEmbeddedGlobalIllum::GetOutputTexture() const { return FOutputTexture.get(); }

void TVelodraRenderPassEmbeddedGlobalIllum::EnsureOutputTexture() {
    // Sized from the position texture alone; the normals texture is checked only in DoApply.
    if (!FPositionTexture) throw Exception("global illumination pass - position or normals texture empty");
    const int width = FPositionTexture->Width(), height = FPositionTexture->Height();
    // Remade whenever the position texture changes size, as an RGBA16F half-float render target.
    if (FOutputTexture && FOutputTexture->Width() == width && FOutputTexture->Height() == height) return;
    FOutputTexture = MakeTexture(TVelodraTextureKind::Texture2D, width, height, 0, TPixelFormatEx::RGBA16F,
                                 TVelodraTextureDataType::dtHalfFloat, {TTextureStyle::RenderTarget});
    FOutputTexture->Initialize();
}

void TVelodraRenderPassEmbeddedGlobalIllum::BeginSetup(int ACount, TRenderPass* APass) {
    TVelodraRenderPassEmbedded::BeginSetup(ACount, APass);
    TVelodraContext* context = RendererContext();
    TFrameBufferObject* buffer = context ? context->DefaultFrameBuffer() : nullptr;
    if (!buffer) return;
    EnsureOutputTexture();
    // The texture currently at colour 0 is remembered so that EndSetup can attach it again.
    FReplacedTarget = buffer->GetTextureByRenderTarget(TRenderTarget::Color_0);
    context->AttachTextureToDefaultBuffer(FOutputTexture.get(), TRenderTarget::Color_0);
    // Cleared to transparent black, and only colour 0 is prepared for drawing.
    buffer->Clear(TRenderTargets{TRenderTarget::Color_0}, TAlphaColorF(0, 0, 0, 0), 1.0f, 0, false);
    buffer->Prepare(TRenderTargets{TRenderTarget::Color_0});
    context->SetCameraMatrix(TMatrix3D::Identity());
}

void TVelodraRenderPassEmbeddedGlobalIllum::EndSetup(int ACount, TRenderPass* APass) {
    // The saved target goes back when there is a frame buffer and an output texture, and it is
    // forgotten either way before the base EndSetup.
    if (TVelodraContext* context = RendererContext(); context && context->DefaultFrameBuffer() && FOutputTexture)
        context->AttachTextureToDefaultBuffer(FReplacedTarget, TRenderTarget::Color_0);
    FReplacedTarget = nullptr;
    TVelodraRenderPassEmbedded::EndSetup(ACount, APass);
}

} // namespace velodra
