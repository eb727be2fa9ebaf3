/*
 * Implements the renderer whose only colour target is Color_0. Opaque drawing clears Color_0 and
 * depth, then points the default buffer's Color_0 at the composite texture; translucent drawing
 * blends into that same buffer. BeginTranslucentRendering and EndTranslucentRendering go in pairs,
 * and the second undoes the first in reverse order.
 */
#include "viewport/LegacyRenderer.hpp"

#include "context/Context.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TLegacyRenderer, "Viewport.Renderer")

void TLegacyRenderer::Create(const std::string& AId, TComponent* AOwner, TRendererFlags AFlags,
                             TOnRendererCreateCompositeTexture ACompositeTextureEvent) {
    TRenderer::Create(AId, AOwner, AFlags, std::move(ACompositeTextureEvent));
    FRenderTargets = {TRenderTarget::Color_0};
}

void TLegacyRenderer::ClearOpaqueTargets(TFrameBufferObject& ABuffer) {
    ClearTargets(ABuffer, {TRenderTarget::Color_0, TRenderTarget::Depth}, FColor);
    // The texture is attached after the clear, so the draws that follow land in the composite
    // texture.
    if (FCompositeTexture) GetContext()->AttachTextureToDefaultBuffer(&FCompositeTexture->Texture(), TRenderTarget::Color_0);
}

bool TLegacyRenderer::BeginTranslucentRendering() {
    TVelodraContext* context = GetContext();
    if (!context) return false;
    context->SetTranslucentRendering(true);
    context->SetContextStates({TContextState::csZTestOn, TContextState::csZWriteOn, TContextState::csFrontFace});
    context->BindDefaultBuffer();
    // Blending and target preparation still happen when this returns false; the result is only
    // passed on.
    const bool result = context->BeginSceneRendering();
    context->EnableBlendingBuffers();
    // Colour = src + dst·(1 − src colour) and alpha = src + dst·(1 − src alpha): src red 0.5 over
    // dst red 0.2 gives 0.5 + 0.2·0.5 = 0.6.
    context->SetBlendingByIndex(0, TBlendSetting::Create(true, TBlendEquationFunc::befAdd, TBlendFactor::bfOne,
                                                         TBlendFactor::bfOneMinusSrcColor, TBlendFactor::bfOne,
                                                         TBlendFactor::bfOneMinusSrcAlpha));
    if (TFrameBufferObject* buffer = context->DefaultFrameBuffer()) buffer->Prepare(FRenderTargets);
    return result;
}

void TLegacyRenderer::EndTranslucentRendering() {
    TVelodraContext* context = GetContext();
    if (!context) return;
    context->UnbindDefaultBuffer();
    context->EndSceneRendering();
    context->SetTranslucentRendering(false);
}

} // namespace velodra
