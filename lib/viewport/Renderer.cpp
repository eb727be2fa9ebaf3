/*
 * Builds an off-screen engine context on a composite texture sized from the renderer's owner,
 * rebuilds both when size or scale change, and drives the main, opaque and translucent stages of a
 * frame on that context. Create must run after construction. It reads size and scale from an
 * owning viewport or controller and only then builds the context, so with any other owner there is
 * no context until a resize. Each stage method checks for an engine context first. Failures while
 * rebuilding are rethrown with a prefix naming the step that failed.
 */
#include "viewport/Renderer.hpp"

#include "viewport/RenderPassController.hpp"

#include "context/Context.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/comp/Component.hpp"
#include "platform/context/ContextManager.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TRenderer, "Viewport.Renderer")

namespace {

// Runs AStep; any failure becomes a plain exception whose message is APrefix + the cause.
template <class TStep> auto WrapFailure(const char* APrefix, TStep&& AStep) {
    // Only std::exception failures are rewrapped, losing their original type. Anything else passes
    // through unchanged.
    try {
        return AStep();
    } catch (const std::exception& e) {
        throw Exception(std::string(APrefix) + e.what());
    }
}

} // namespace

TRenderer::TRenderer() = default;

TRenderer::~TRenderer() {
    // Exceptions must not leave the destructor. A failed release is logged, and the renderer is
    // destroyed anyway.
    try {
        DestroyContext();
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, Format("<ERROR> %s - freeing the renderer context failed: %s", ClassName(), e.what()));
    }
}

void TRenderer::Create(const std::string& AId, TComponent* AOwner, TRendererFlags AFlags,
                       TOnRendererCreateCompositeTexture ACompositeTextureEvent) {
    FId = AId;
    FOwner = AOwner;
    FFlags = AFlags;
    FOnCreateCompositeTexture = std::move(ACompositeTextureEvent);
    // The defaults are set again so that every Create starts from the same state: 64 by 64 at
    // scale 1, transparent black, two samples, only Color_0.
    FSize = {64, 64};
    FScale = 1.0f;
    FColor = TAlphaColorF(0, 0, 0, 0);
    FMultisample = TMultisample::TwoSamples;
    FRenderTargets = {TRenderTarget::Color_0};
    // The viewport is tried before the controller. A viewport's float size is rounded to whole
    // pixels, e.g. 640.6 by 480.4 gives 641 by 480.
    if (auto* viewport = dynamic_cast<IRenderPassViewport*>(AOwner)) {
        FSize = {static_cast<int>(Round(viewport->GetWidth())), static_cast<int>(Round(viewport->GetHeight()))};
        FScale = viewport->GetViewportScale();
        RecreateContext();
    } else if (auto* controller = dynamic_cast<TVelodraRenderPassController*>(AOwner)) {
        FSize = controller->GetViewportSize();
        FScale = controller->GetViewportScale();
        RecreateContext();
    }
}

IRenderPassViewport* TRenderer::OwnerViewport() const {
    // Checked in the same order as Create. An owner of neither kind gives nullptr.
    if (auto* viewport = dynamic_cast<IRenderPassViewport*>(FOwner)) return viewport;
    if (auto* controller = dynamic_cast<TVelodraRenderPassController*>(FOwner)) return controller->GetViewport();
    return nullptr;
}

// The context is held as TContext3D. A context that is not an engine context reads as none, so the
// stage methods treat it as missing.
TVelodraContext* TRenderer::GetContext() const { return dynamic_cast<TVelodraContext*>(FSharedContext.get()); }

TFrameBufferObject* TRenderer::GetDefaultFrameBuf() const {
    TVelodraContext* context = GetContext();
    return context ? context->DefaultFrameBuffer() : nullptr;
}

TFrameBufferObject* TRenderer::GetTranslucentBuf() const {
    TVelodraContext* context = GetContext();
    return context ? context->TranslucentBuffer() : nullptr;
}

// ---- size, scale, colour ----

void TRenderer::SetSize(TPoint AValue) {
    if (AValue != FSize) DoResize(AValue, FScale);
}

void TRenderer::SetScale(float AValue) {
    if (AValue != FScale) DoResize(FSize, AValue);
}

void TRenderer::SetColor(const TAlphaColorF& AColor) { FColor = AColor; }

void TRenderer::DoResize(TPoint ASize, float AScale) {
    // Skips the rebuild when the live context already has this size and scale. Without a context
    // it always rebuilds. FSize and FScale are stored first because CreateCompositeTexture reads
    // them.
    if (FSharedContext && FSharedContext->Width() == ASize.X && FSharedContext->Height() == ASize.Y &&
        FSharedContext->Scale() == AScale)
        return;
    FSize = ASize;
    FScale = AScale;
    RecreateContext();
    // Targets are made again only once the new context exists; RecreateContext destroyed the old
    // ones.
    CreateRenderTargets();
}

// ---- context and composite texture ----

void TRenderer::RecreateContext() {
    // Render targets are destroyed before the context. Each step gets its own message prefix, so a
    // failure tells which step broke.
    WrapFailure("Failed to destroy renderer context, before creating a new one - ", [this] {
        DestroyRenderTargets(false);
        DestroyContext();
    });
    // The texture must exist first, since the context is created from it.
    TTexture* texture = WrapFailure("Failed to create renderer composite texture - ", [this] { return CreateCompositeTexture(); });
    try {
        FSharedContext = WrapFailure("Failed to create renderer context - ", [texture, this] {
            return TContextManager::CreateContextFromTexture(texture, FMultisample, true);
        });
    } catch (...) {
        // Without a context the texture has nothing to receive: the renderer is left with neither.
        FCompositeTexture.reset();
        throw;
    }
}

TTexture* TRenderer::CreateCompositeTexture() {
    // The previous bitmap is freed first, so both the event and the default path start with none
    // held.
    FCompositeTexture.reset();
    std::unique_ptr<TVelodraTextureBitmap> supplied;
    // The owner may hand back a bitmap in supplied. If it leaves it empty, a render-target bitmap
    // is built here.
    if (FOnCreateCompositeTexture) FOnCreateCompositeTexture(this, FSize, FScale, supplied);
    if (supplied) {
        FCompositeTexture = std::move(supplied);
        return &FCompositeTexture->Texture();
    }
    auto bitmap = std::make_unique<TVelodraTextureBitmap>();
    // The size and scale come from FSize and FScale, so callers must update those before this
    // runs.
    bitmap->BeginSetup();
    bitmap->Style.Include(TTextureStyle::RenderTarget);
    bitmap->SetComponents(TPixelFormatEx::RGBA8);
    bitmap->SetFormat(TPixelFormatEx::BGRA);
    bitmap->SetDataType(TVelodraTextureDataType::dtUnsignedByte);
    bitmap->SetSize(FSize.X, FSize.Y);
    bitmap->SetBitmapScale(FScale);
    bitmap->EndSetup();
    bitmap->Texture().SetTextureScale(FScale);
    FCompositeTexture = std::move(bitmap);
    return &FCompositeTexture->Texture();
}

void TRenderer::DestroyContext() {
    // The context is released before the texture it was created from.
    FSharedContext.reset();
    FCompositeTexture.reset();
}

// The base renderer has no targets of its own: creating only clears away old ones, and destroying
// does nothing.
void TRenderer::CreateRenderTargets() { DestroyRenderTargets(false); }

void TRenderer::DestroyRenderTargets(bool) {}

void TRenderer::Apply() {
    TVelodraContext* context = GetContext();
    if (!context) return;
    // Targets are attached before the depth buffer is linked to the translucent buffer.
    AttachRenderTargets();
    context->LinkDepthBufferToTranslucentBuffer();
}

void TRenderer::Reset() {
    if (!GetContext()) return;
    // Each buffer is reset only when the context has it.
    if (TFrameBufferObject* buffer = GetDefaultFrameBuf()) buffer->Reset();
    if (TFrameBufferObject* buffer = GetTranslucentBuf()) buffer->Reset();
}

// ---- frame stages ----

void TRenderer::BeginMainRenderPass(const TMatrix3D& ACamera, float AAngleOfView) {
    TVelodraContext* context = GetContext();
    if (!context) return;
    // The camera and scissor state are set after scene rendering begins.
    context->BeginSceneRendering();
    context->SetContextState(TContextState::csScissorOff);
    context->SetCameraMatrix(ACamera);
    context->SetCameraAngleOfView(AAngleOfView);
}

void TRenderer::EndMainRenderPass() {
    if (TVelodraContext* context = GetContext()) context->EndSceneRendering();
}

void TRenderer::ClearTargets(TFrameBufferObject& ABuffer, TRenderTargets ATargets, const TAlphaColorF& AColor) const {
    // Through the stage's own draw-buffer list (draw buffer i is Color_i), set once: switching the
    // list per target makes the driver validate the frame buffer again for every clear.
    const TRenderTargets inside =
        ATargets & (FRenderTargets | TRenderTargets{TRenderTarget::Depth, TRenderTarget::Stencil});
    TRenderTargets outside = ATargets;
    for (int i = 0; i < RenderTargetCount; ++i)
        if (inside.Contains(static_cast<TRenderTarget>(i))) outside.Exclude(static_cast<TRenderTarget>(i));
    ABuffer.Prepare(FRenderTargets);
    ABuffer.Clear(inside, AColor, 1.0f, 0, false);
    // A target the stage does not draw is cleared through draw buffer 0 on its own.
    for (int i = 0; i < RenderTargetCount; ++i) {
        const auto target = static_cast<TRenderTarget>(i);
        if (outside.Contains(target)) ABuffer.Clear(TRenderTargets{target}, AColor, 1.0f, 0, true);
    }
}

void TRenderer::ClearOpaqueTargets(TFrameBufferObject& ABuffer) {
    // Position, normals and emissive start from zero whatever the background: they are cleared once,
    // to zero, and the other targets and the depth to the background.
    const TRenderTargets zeroed =
        FRenderTargets & TRenderTargets{TRenderTarget::Color_2, TRenderTarget::Color_3, TRenderTarget::Color_4};
    TRenderTargets coloured = FRenderTargets;
    for (TRenderTarget target : {TRenderTarget::Color_2, TRenderTarget::Color_3, TRenderTarget::Color_4})
        coloured.Exclude(target);
    coloured.Include(TRenderTarget::Depth);
    ClearTargets(ABuffer, coloured, FColor);
    // Skipped when the stage draws none of the three.
    if (!zeroed.Empty()) ClearTargets(ABuffer, zeroed, TAlphaColorF(0, 0, 0, 0));
}

bool TRenderer::BeginOpaqueRendering() {
    TVelodraContext* context = GetContext();
    if (!context) return false;
    context->SetContextStates({TContextState::csZTestOn, TContextState::csZWriteOn, TContextState::csFrontFace});
    context->BindDefaultBuffer();
    // Its result is what the method reports, but the clears and preparation run whatever it
    // returns.
    const bool result = context->BeginSceneRendering();
    context->DisableBlendingBuffers();
    if (TFrameBufferObject* buffer = context->DefaultFrameBuffer()) {
        ClearOpaqueTargets(*buffer);
        // The stage's draw-buffer list is set again for the draws that follow the clears.
        buffer->Prepare(FRenderTargets);
    }
    return result;
}

void TRenderer::EndOpaqueRendering() {
    TVelodraContext* context = GetContext();
    if (!context) return;
    context->UnbindDefaultBuffer();
    context->EndSceneRendering();
}

bool TRenderer::BeginTranslucentRendering() {
    TVelodraContext* context = GetContext();
    if (!context) return false;
    // Translucent mode is on before the buffer is bound. Its colour targets 0 and 1 start
    // transparent black whatever FColor is.
    context->SetTranslucentRendering(true);
    context->SetContextState(TContextState::csZTestOn);
    TFrameBufferObject* buffer = context->TranslucentBuffer();
    if (buffer) {
        buffer->Bind(context);
        ClearTargets(*buffer, {TRenderTarget::Color_0, TRenderTarget::Color_1}, TAlphaColorF(0, 0, 0, 0));
    }
    const bool result = context->BeginSceneRendering();
    // Paired with FetchMemoryBarrierBit in EndTranslucentRendering.
    context->SetMemoryBarrierBit(TMemoryBarrierFlag::FrameBufferBarrierBit);
    context->EnableBlendingBuffers();
    using F = TBlendFactor;
    const auto add = TBlendEquationFunc::befAdd;
    // Every draw buffer blends with the add equation. Buffers 0 and 2 to 4 use One for all four
    // factors. Buffer 1 pairs One with OneMinusSrcColor for colour and with OneMinusSrcAlpha for
    // alpha.
    context->SetBlendingByIndex(0, TBlendSetting::Create(true, add, F::bfOne, F::bfOne, F::bfOne, F::bfOne));
    context->SetBlendingByIndex(1, TBlendSetting::Create(true, add, F::bfOne, F::bfOneMinusSrcColor, F::bfOne, F::bfOneMinusSrcAlpha));
    for (int i = 2; i <= 4; ++i)
        context->SetBlendingByIndex(i, TBlendSetting::Create(true, add, F::bfOne, F::bfOne, F::bfOne, F::bfOne));
    // Prepared once blending is set, so the translucent draws use the stage's own draw-buffer
    // list.
    if (buffer) buffer->Prepare(FRenderTargets);
    return result;
}

void TRenderer::EndTranslucentRendering() {
    TVelodraContext* context = GetContext();
    if (!context) return;
    // Scene rendering ends before the translucent buffer is unbound. Alpha blending is switched
    // off last, so later drawing on this context is not blended.
    context->EndSceneRendering();
    if (TFrameBufferObject* buffer = context->TranslucentBuffer()) buffer->Unbind(context);
    context->SetTranslucentRendering(false);
    context->FetchMemoryBarrierBit();
    context->SetContextState(TContextState::csAlphaBlendOff);
}

} // namespace velodra
