/*
 * Implements a deferred renderer and its forward variant. Drawing fills six G-buffer textures
 * bound to Color_0 through Color_4, and Composite then runs global illumination, the emissive
 * blur, the deferred composite and FXAA over them, in that order. Each stage is a render-pass
 * controller that is created and freed together with the textures; PassOf builds its TRenderPass
 * on first use and caches it until the controller is freed. Settings are clamped, kept on the
 * renderer and pushed into whichever controllers exist, so they carry over when the controllers
 * are recreated. TForwardRenderer attaches the same textures to both the default and the
 * translucent buffer.
 */
#include "viewport/CompositeRenderer.hpp"

#include "viewport/DeferredComposite.hpp"
#include "viewport/BlurPasses.hpp"
#include "viewport/GlobalIllumPasses.hpp"
#include "viewport/FXAA.hpp"

#include "context/Context.hpp"
#include "context/Texture.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/comp/Component.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TCompositeRenderer, "Viewport.Renderer")
VELODRA_IMPLEMENT_CLASS(TForwardRenderer, "Viewport.Renderer")

namespace {

// Five attachments, which AttachRenderTargets fills with albedo, alpha, position, normals and
// emissive in that order.
const TRenderTargets GBufferTargets{TRenderTarget::Color_0, TRenderTarget::Color_1, TRenderTarget::Color_2,
                                    TRenderTarget::Color_3, TRenderTarget::Color_4};

// Every target has the renderer's size; AScale sets its texture scale, which CreateRenderTargets
// passes as FScale for every target except the emissive one.
std::unique_ptr<TVelodraTexture> MakeTarget(TPoint ASize, float AScale, TPixelFormatEx AComponents, TPixelFormatEx AFormat,
                                            TVelodraTextureDataType ADataType) {
    auto texture = CreateVelodraTexture();
    texture->SetStyle({TTextureStyle::RenderTarget});
    texture->SetSize(ASize.X, ASize.Y);
    texture->SetFormat(AComponents, AFormat, ADataType);
    texture->SetTextureScale(AScale);
    return texture;
}

} // namespace

TCompositeRenderer::TCompositeRenderer() = default;

TCompositeRenderer::~TCompositeRenderer() {
    try {
        // Destructors are noexcept by default, so a failure here is logged instead of escaping.
        DestroyRenderTargets(true);
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, Format("<ERROR> %s - freeing the render targets failed: %s", ClassName(), e.what()));
    }
}

void TCompositeRenderer::Create(const std::string& AId, TComponent* AOwner, TRendererFlags AFlags,
                                TOnRendererCreateCompositeTexture ACompositeTextureEvent) {
    TRenderer::Create(AId, AOwner, AFlags, std::move(ACompositeTextureEvent));
    // Defaults, each inside the range its setter clamps to; controllers created later read these
    // values.
    FTranslucentDistance = 10.0f;
    FSaturation = {0, 0, 0};
    FEmissiveBlur = 0;
    FGlobalIllumDetail = 0;
    FGlobalIllumSoftness = 1.0f;
    FShadowStrength = 0.4f;
    FReflectionStrength = 0.0f;
    FFXAASteps = 1;
    FRenderTargets = GBufferTargets;
}

void TCompositeRenderer::RecreateContext() {
    TRenderer::RecreateContext();
    // Pushes the stored translucent distance into the recreated context.
    if (TVelodraContext* context = GetContext()) context->SetTranslucentDistance(FTranslucentDistance);
}

// ---- internal controllers ----

template <class T> T* TCompositeRenderer::MakeController(const char* AInfix) {
    // The id is built from the renderer's id, the infix and the object id, so controllers of
    // several renderers under one owner get distinct ids.
    T* controller = CreateRenderPassController<T>(FOwner, FId + AInfix + Format("%d", static_cast<std::uint64_t>(ObjectId())));
    controller->SetViewportSizeAndScaleWithoutResize(OwnerViewport(), FSize, FScale);
    return controller;
}

template <class T>
void TCompositeRenderer::FreeController(T*& AController, std::unique_ptr<TRenderPass>& APass, bool AOnDestroy) {
    // The cached pass is dropped first, before the controller it was built from.
    APass.reset();
    // While the owner goes, its component tree frees the controller; otherwise nobody else would.
    const bool ownerFrees = AOnDestroy && FOwner && FOwner->IsDestroying();
    if (AController && !ownerFrees) {
        IRenderPassViewport* viewport = OwnerViewport();
        // Only a viewport that still stands is asked to drop the controller.
        if (viewport && !viewport->IsViewportDestroying()) viewport->RemoveRenderPass(AController);
        delete AController;
    }
    // Nulled in every case, so a controller left to the owner is never touched again here.
    AController = nullptr;
}

void TCompositeRenderer::CreateCompositeController() {
    // Freeing first makes every call a recreate. With IgnoreCompositeCtrl the pointer stays null,
    // so Composite later throws and CreateFXAAController makes no FXAA controller.
    FreeCompositeController(false);
    if (FFlags.Contains(TRendererFlag::IgnoreCompositeCtrl)) return;
    FDeferredCompositeCtrl = MakeController<TVelodraRenderPassDeferredComposite>("_DeferredComposite_");
    FDeferredCompositeCtrl->SetBorrowedRenderer(this);
    FDeferredCompositeCtrl->SetSaturation(FSaturation);
    FDeferredCompositeCtrl->SetEmissiveBlur(FEmissiveBlur);
}

void TCompositeRenderer::CreateEmissiveBlurController() {
    FreeEmissiveBlurController(false);
    if (FFlags.Contains(TRendererFlag::IgnoreEmissiveBlur)) return;
    FEmissiveBlurCtrl = MakeController<TVelodraRenderPassEmissiveBlur>("_EmissiveBlur_");
    FEmissiveBlurCtrl->SetBorrowedRenderer(this);
    FEmissiveBlurCtrl->SetBlurAmount(FEmissiveBlur);
}

void TCompositeRenderer::CreateGlobalIllumControllers() {
    FreeGlobalIllumControllers(false);
    if (FFlags.Contains(TRendererFlag::IgnoreGlobalIllum)) return;
    // All three controllers are made even at detail 0, only disabled, and SetGlobalIllumDetail
    // later switches them on or off without recreating them.
    const bool enabled = FGlobalIllumDetail > 0;
    const std::string voxelizeId = FId + "_Voxelize_" + Format("%d", static_cast<std::uint64_t>(ObjectId()));
    // Made directly rather than through MakeController, so it is given no viewport size or scale,
    // and it reaches the viewport only through SetViewport when one exists.
    FVoxelizeCtrl = CreateRenderPassController<TVelodraRenderPassEmbeddedVoxelize>(FOwner, voxelizeId);
    FVoxelizeCtrl->SetEnabled(enabled);
    FVoxelizeCtrl->SetVoxelSizeFromDetail(FGlobalIllumDetail);
    if (IRenderPassViewport* viewport = OwnerViewport()) FVoxelizeCtrl->SetViewport(viewport);
    FGlobalIllumCtrl = MakeController<TVelodraRenderPassEmbeddedGlobalIllum>("_GlobalIllum_");
    FGlobalIllumCtrl->SetEnabled(enabled);
    FGlobalIllumCtrl->SetVoxelGeometry(FVoxelizeCtrl);
    FGlobalIllumCtrl->SetShadowStrength(FShadowStrength);
    FGlobalIllumCtrl->SetReflectionStrength(FReflectionStrength);
    FGlobalIllumBlurCtrl = MakeController<TVelodraRenderPassGlobalIllumBlur>("_GlobalIllumBlur_");
    FGlobalIllumBlurCtrl->SetBorrowedRenderer(this);
    FGlobalIllumBlurCtrl->SetEnabled(enabled);
    FGlobalIllumBlurCtrl->SetBlurAmount(FGlobalIllumSoftness);
    // The blur's input is the global-illumination controller, whose output the blur reads through
    // GetBlurInput.
    FGlobalIllumBlurCtrl->SetInputPass(FGlobalIllumCtrl);
}

void TCompositeRenderer::CreateFXAAController() {
    FreeFXAAController(false);
    // FXAA filters the composite's output, so no FXAA controller is made without a composite
    // controller.
    if (!FDeferredCompositeCtrl) return;
    FFXAACtrl = MakeController<TVelodraRenderPassFXAA>("_FXAA_");
    FFXAACtrl->SetIterations(FFXAASteps);
    FFXAACtrl->SetInputPass(FDeferredCompositeCtrl);
}

void TCompositeRenderer::FreeCompositeController(bool AOnDestroy) {
    FreeController(FDeferredCompositeCtrl, FDeferredCompositePass, AOnDestroy);
}

void TCompositeRenderer::FreeEmissiveBlurController(bool AOnDestroy) {
    FreeController(FEmissiveBlurCtrl, FEmissiveBlurPass, AOnDestroy);
}

void TCompositeRenderer::FreeGlobalIllumControllers(bool AOnDestroy) {
    // The blur reads the global illumination, which reads the voxels: freed in that order.
    FreeController(FGlobalIllumBlurCtrl, FGlobalIllumBlurPass, AOnDestroy);
    FreeController(FGlobalIllumCtrl, FGlobalIllumPass, AOnDestroy);
    FreeController(FVoxelizeCtrl, FVoxelizePass, AOnDestroy);
}

void TCompositeRenderer::FreeFXAAController(bool AOnDestroy) { FreeController(FFXAACtrl, FFXAAPass, AOnDestroy); }

// ---- render targets ----

void TCompositeRenderer::CreateRenderTargets() {
    // The controllers are recreated before the textures; the textures reach them only when the
    // stages run.
    TRenderer::CreateRenderTargets();
    CreateCompositeController();
    CreateEmissiveBlurController();
    CreateGlobalIllumControllers();
    CreateFXAAController();
    // With IgnoreRenderTargets the controllers exist but every texture stays null.
    if (FFlags.Contains(TRendererFlag::IgnoreRenderTargets)) return;
    using F = TPixelFormatEx;
    using D = TVelodraTextureDataType;
    FAlbedoTexture = MakeTarget(FSize, FScale, F::RGBA8, F::BGRA, D::dtUnsignedByte);
    FTranslucentAlbedoTexture = MakeTarget(FSize, FScale, F::RGBA16F, F::BGRA, D::dtHalfFloat);
    FAlphaTexture = MakeTarget(FSize, FScale, F::R16F, F::Alpha, D::dtHalfFloat);
    FPositionTexture = MakeTarget(FSize, FScale, F::RGBA16F, F::BGRA, D::dtHalfFloat);
    // Position is clamped to the edge in S and T; R keeps the wrap the texture already has.
    FPositionTexture->SetWraps(TTextureWrap::ClampToEdge, TTextureWrap::ClampToEdge, FPositionTexture->WrapR());
    FNormalsTexture = MakeTarget(FSize, FScale, F::RGB16F, F::BGR, D::dtHalfFloat);
    // Emissive uses a fixed scale of 0.25, whatever FScale is.
    FEmissiveTexture = MakeTarget(FSize, 0.25f, F::RGB8, F::BGR, D::dtUnsignedByte);
}

void TCompositeRenderer::DestroyRenderTargets(bool AOnDestroy) {
    // Controllers and their cached passes go before the textures they were wired to.
    FreeCompositeController(AOnDestroy);
    FreeEmissiveBlurController(AOnDestroy);
    FreeGlobalIllumControllers(AOnDestroy);
    FreeFXAAController(AOnDestroy);
    FAlbedoTexture.reset();
    FTranslucentAlbedoTexture.reset();
    FAlphaTexture.reset();
    FPositionTexture.reset();
    FNormalsTexture.reset();
    FEmissiveTexture.reset();
}

TTexture* TCompositeRenderer::GetAlbedoTexture() const { return FAlbedoTexture.get(); }
TTexture* TCompositeRenderer::GetTranslucentAlbedoTexture() const { return FTranslucentAlbedoTexture.get(); }
TTexture* TCompositeRenderer::GetAlphaTexture() const { return FAlphaTexture.get(); }
TTexture* TCompositeRenderer::GetPositionTexture() const { return FPositionTexture.get(); }
TTexture* TCompositeRenderer::GetNormalsTexture() const { return FNormalsTexture.get(); }
TTexture* TCompositeRenderer::GetEmissiveTexture() const { return FEmissiveTexture.get(); }

// ---- stages ----

bool TCompositeRenderer::BeginOpaqueRendering() {
    // Composite left the composite texture at Color_0.
    if (TVelodraContext* context = GetContext()) context->AttachTextureToDefaultBuffer(FAlbedoTexture.get(), TRenderTarget::Color_0);
    return TRenderer::BeginOpaqueRendering();
}

std::unique_ptr<TRenderPass>& TCompositeRenderer::PassOf(TVelodraRenderPassController* AController,
                                                         std::unique_ptr<TRenderPass>& APass, const char* AMissing) {
    // Built once from the controller and the current context, then returned from the cache every
    // frame. A missing controller throws AMissing only while no pass is cached. Returning the
    // reference lets callers read the cached slot directly.
    if (!APass) {
        if (!AController) throw Exception(AMissing);
        APass = AController->CreateRenderPassInstance(GetContext());
    }
    return APass;
}

void TCompositeRenderer::Execute(TRenderPass* APass, TRenderContext* ARenderContext) {
    // A null pass draws nothing.
    if (APass) GetContext()->ExecuteRenderPass(APass, ARenderContext);
}

void TCompositeRenderer::Composite(TRenderContext* ARenderContext) {
    TVelodraContext* context = GetContext();
    if (!context) return;
    TMemoryBarrierFlags all;
    // Includes every flag from 0 to MemoryBarrierFlagCount - 1, so all barrier bits are set for
    // the passes that follow.
    for (int i = 0; i < MemoryBarrierFlagCount; ++i) all.Include(static_cast<TMemoryBarrierFlag>(i));
    context->SetMemoryBarrierBits(all);
    // Global illumination and the emissive blur run first because the composite reads their
    // outputs.
    RenderGlobalIllum(ARenderContext);
    TTexture* emissive = RenderEmissiveBlur(ARenderContext);
    // Builds the composite pass, or throws when there is no composite controller.
    PassOf(FDeferredCompositeCtrl, FDeferredCompositePass, "renderer do not contain composite render-pass");
    // Without a composite texture, Color_0 keeps whatever is attached to it.
    if (FCompositeTexture) context->AttachTextureToDefaultBuffer(&FCompositeTexture->Texture(), TRenderTarget::Color_0);
    TVelodraRenderPassDeferredComposite& composite = *FDeferredCompositeCtrl;
    composite.SetAlbedo(FAlbedoTexture.get());
    composite.SetTranslucentAlbedo(FTranslucentAlbedoTexture.get());
    composite.SetAlpha(FAlphaTexture.get());
    composite.SetPosition(FPositionTexture.get());
    composite.SetNormals(FNormalsTexture.get());
    composite.SetEmissive(emissive);
    composite.SetEmissiveBlur(FEmissiveBlur);
    TVelodraRenderPassController* globalIllum = nullptr;
    // At detail 0 the composite gets no global illumination. Otherwise, softness above 0 picks the
    // blur and softness 0 picks the unblurred controller, which matches RenderGlobalIllum
    // executing the blur only above 0. For example, detail 3 with softness 0 gives
    // FGlobalIllumCtrl.
    if (FGlobalIllumDetail > 0)
        globalIllum = FGlobalIllumSoftness > 0 ? static_cast<TVelodraRenderPassController*>(FGlobalIllumBlurCtrl) : FGlobalIllumCtrl;
    composite.SetGlobalIllumPass(globalIllum);
    Execute(FDeferredCompositePass.get(), ARenderContext);
    // FXAA runs last, on the composite's output.
    RenderFXAA(ARenderContext);
}

TTexture* TCompositeRenderer::RenderEmissiveBlur(TRenderContext* ARenderContext) {
    // With blur 0 or the ignore flag, the emissive texture goes to the composite unblurred.
    if (FFlags.Contains(TRendererFlag::IgnoreEmissiveBlur) || FEmissiveBlur == 0) return FEmissiveTexture.get();
    PassOf(FEmissiveBlurCtrl, FEmissiveBlurPass, "renderer do not contain emissive blur render-pass");
    // Amount and texture are set again each frame, so a recreated emissive texture is picked up.
    FEmissiveBlurCtrl->SetBlurAmount(FEmissiveBlur);
    FEmissiveBlurCtrl->SetEmissiveTexture(FEmissiveTexture.get());
    Execute(FEmissiveBlurPass.get(), ARenderContext);
    return FEmissiveBlurCtrl->GetFinalOutputTexture();
}

void TCompositeRenderer::RenderGlobalIllum(TRenderContext* ARenderContext) {
    // Without a context, with the ignore flag or at detail 0, nothing runs here, and at detail 0
    // Composite also passes no global illumination.
    if (!GetContext() || FFlags.Contains(TRendererFlag::IgnoreGlobalIllum) || FGlobalIllumDetail <= 0) return;
    // Both draw with this renderer's context, reading the G-buffer it drew.
    if (!FVoxelizePass && FVoxelizeCtrl) {
        // Inputs are wired only before the pass is first built; the cached pass keeps them, and
        // DestroyRenderTargets drops the passes together with the textures they name.
        FVoxelizeCtrl->SetBorrowedRenderer(this);
        FVoxelizeCtrl->SetPositionTexture(FPositionTexture.get());
        FVoxelizeCtrl->SetAlbedoTexture(FAlbedoTexture.get());
    }
    // Voxelizing comes first because the global-illumination pass reads the voxel geometry.
    Execute(PassOf(FVoxelizeCtrl, FVoxelizePass, "renderer do not contain global illumination voxelize render-pass").get(),
            ARenderContext);
    if (!FGlobalIllumPass && FGlobalIllumCtrl) {
        FGlobalIllumCtrl->SetPositionTexture(FPositionTexture.get());
        FGlobalIllumCtrl->SetNormalsTexture(FNormalsTexture.get());
        FGlobalIllumCtrl->SetVoxelGeometry(FVoxelizeCtrl);
        FGlobalIllumCtrl->SetBorrowedRenderer(this);
    }
    Execute(PassOf(FGlobalIllumCtrl, FGlobalIllumPass, "renderer do not contain global illumination render-pass").get(),
            ARenderContext);
    if (!FGlobalIllumBlurPass && FGlobalIllumBlurCtrl) FGlobalIllumBlurCtrl->SetInputPass(FGlobalIllumCtrl);
    // Built even at softness 0, but executed only above 0.
    PassOf(FGlobalIllumBlurCtrl, FGlobalIllumBlurPass, "renderer do not contain global illumination blurring render-pass");
    if (FGlobalIllumSoftness > 0) Execute(FGlobalIllumBlurPass.get(), ARenderContext);
}

void TCompositeRenderer::RenderFXAA(TRenderContext* ARenderContext) {
    // With 0 steps the composite's output is the final image.
    if (FFXAASteps == 0 || !GetContext()) return;
    if (!FFXAAPass) {
        PassOf(FFXAACtrl, FFXAAPass, "renderer do not contain fxaa render-pass");
        FFXAACtrl->SetIterations(FFXAASteps);
        // The composite's output texture is read once, when the FXAA pass is built.
        FFXAACtrl->SetCompositeInputTexture(FDeferredCompositeCtrl ? FDeferredCompositeCtrl->GetOutputTexture() : nullptr);
    }
    Execute(FFXAAPass.get(), ARenderContext);
}

// ---- settings ----

void TCompositeRenderer::SetTranslucentDistance(float AValue) {
    // For example, 0.5 becomes 1 and 20000 becomes 10000.
    FTranslucentDistance = std::clamp(AValue, 1.0f, 10000.0f);
    if (TVelodraContext* context = GetContext()) context->SetTranslucentDistance(FTranslucentDistance);
}

void TCompositeRenderer::SetSaturation(const TPoint3D& AValue) {
    FSaturation = AValue;
    if (FDeferredCompositeCtrl) FDeferredCompositeCtrl->SetSaturation(AValue);
}

void TCompositeRenderer::SetEmissiveBlur(int AValue) {
    FEmissiveBlur = std::clamp(AValue, 0, 15);
    // Both controllers receive the same clamped value.
    if (FDeferredCompositeCtrl) FDeferredCompositeCtrl->SetEmissiveBlur(FEmissiveBlur);
    if (FEmissiveBlurCtrl) FEmissiveBlurCtrl->SetBlurAmount(FEmissiveBlur);
}

void TCompositeRenderer::SetGlobalIllumDetail(int AValue) {
    // Levels run from 0 to 7; level 0 disables all three global-illumination controllers.
    FGlobalIllumDetail = std::clamp(AValue, 0, 7);
    const bool enabled = FGlobalIllumDetail > 0;
    if (FVoxelizeCtrl) {
        // The voxel size changes only when enabling, so switching off keeps the last size.
        if (enabled) FVoxelizeCtrl->SetVoxelSizeFromDetail(FGlobalIllumDetail);
        FVoxelizeCtrl->SetEnabled(enabled);
    }
    if (FGlobalIllumCtrl) FGlobalIllumCtrl->SetEnabled(enabled);
    if (FGlobalIllumBlurCtrl) FGlobalIllumBlurCtrl->SetEnabled(enabled);
}

void TCompositeRenderer::SetGlobalIllumSoftness(float AValue) {
    // Softness runs from 0 to 5; at 0, Composite reads the unblurred global illumination.
    FGlobalIllumSoftness = std::clamp(AValue, 0.0f, 5.0f);
    if (FGlobalIllumBlurCtrl) FGlobalIllumBlurCtrl->SetBlurAmount(FGlobalIllumSoftness);
}

void TCompositeRenderer::SetShadowStrength(float AValue) {
    FShadowStrength = std::clamp(AValue, 0.0f, 10.0f);
    if (FGlobalIllumCtrl) FGlobalIllumCtrl->SetShadowStrength(FShadowStrength);
}

void TCompositeRenderer::SetReflectionStrength(float AValue) {
    FReflectionStrength = std::clamp(AValue, 0.0f, 10.0f);
    if (FGlobalIllumCtrl) FGlobalIllumCtrl->SetReflectionStrength(FReflectionStrength);
}

void TCompositeRenderer::SetFXAA(int AValue) {
    // Iterations run from 0 to 8; at 0, RenderFXAA returns at once.
    FFXAASteps = std::clamp(AValue, 0, 8);
    if (FFXAACtrl) FFXAACtrl->SetIterations(FFXAASteps);
}

// ---- forward renderer ----

void TForwardRenderer::Create(const std::string& AId, TComponent* AOwner, TRendererFlags AFlags,
                              TOnRendererCreateCompositeTexture ACompositeTextureEvent) {
    TCompositeRenderer::Create(AId, AOwner, AFlags, std::move(ACompositeTextureEvent));
    // Set again after the base Create, to the same five targets.
    FRenderTargets = GBufferTargets;
}

void TForwardRenderer::AttachRenderTargets() {
    // Without a shared context, the renderer builds its own before attaching.
    if (!FSharedContext) RecreateContext();
    TVelodraContext* context = GetContext();
    if (!context) return;
    // Targets are created on first attach; three of the six textures are checked to decide that.
    if (!FAlbedoTexture || !FAlphaTexture || !FTranslucentAlbedoTexture) CreateRenderTargets();
    // Only when both flags are set does the composite texture, or nullptr, go to Color_0 of both
    // buffers, with nothing else attached.
    if (FFlags.Contains(TRendererFlag::IgnoreRenderTargets) && FFlags.Contains(TRendererFlag::IgnoreCompositeCtrl)) {
        TTexture* composite = FCompositeTexture ? &FCompositeTexture->Texture() : nullptr;
        context->AttachTextureToDefaultBuffer(composite, TRenderTarget::Color_0);
        context->AttachTextureToTranslucentBuffer(composite, TRenderTarget::Color_0);
        return;
    }
    // Color_0 is the one row where the two buffers differ: translucent drawing writes its own
    // albedo, while alpha, position, normals and emissive are shared.
    const struct {
        TRenderTarget Target;
        TVelodraTexture* Default;
        TVelodraTexture* Translucent;
    } table[] = {
        {TRenderTarget::Color_0, FAlbedoTexture.get(), FTranslucentAlbedoTexture.get()},
        {TRenderTarget::Color_1, FAlphaTexture.get(), FAlphaTexture.get()},
        {TRenderTarget::Color_2, FPositionTexture.get(), FPositionTexture.get()},
        {TRenderTarget::Color_3, FNormalsTexture.get(), FNormalsTexture.get()},
        {TRenderTarget::Color_4, FEmissiveTexture.get(), FEmissiveTexture.get()},
    };
    // All default attachments are made before any translucent one.
    for (const auto& row : table) context->AttachTextureToDefaultBuffer(row.Default, row.Target);
    for (const auto& row : table) context->AttachTextureToTranslucentBuffer(row.Translucent, row.Target);
}

} // namespace velodra
