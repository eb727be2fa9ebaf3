#pragma once
// TRenderer: one off-screen engine context rendering into the renderer's composite texture, and the
// stages of a frame on it (main pass, opaque stage, translucent stage). The viewport owns its main
// renderer; a render-pass controller that draws into a texture of its own owns one too.
//
// Construction has two phases because the set-up runs virtual steps: make renderers with
// MakeRenderer<T> (or CreateRendererOfType), which runs Create once the object is whole.
#include "viewport/RenderPassHost.hpp"
#include "viewport/RenderPassTypes.hpp"

#include "context/FrameBufferObject.hpp"
#include "platform/comp/Object.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Matrix3D.hpp"

#include <functional>
#include <memory>
#include <string>

namespace velodra {

class TComponent;
class TContext3D;
class TTexture;
class TVelodraContext;
class TVelodraTextureBitmap;
class TRenderer;

// Lets the owner supply the composite texture: a bitmap handed back in ATexture is taken over.
using TOnRendererCreateCompositeTexture = std::function<void(TRenderer* ASender, TPoint ASize, float AScale,
                                                             std::unique_ptr<TVelodraTextureBitmap>& ATexture)>;

class TRenderer : public TObject, public IRenderPassRenderer {
    VELODRA_CLASS(TRenderer, TObject)
public:
    TRenderer();
    // Frees the context and the composite texture; subclasses free their render targets first.
    ~TRenderer() override;
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // Second construction phase. AOwner (not owned) is the viewport or the render-pass controller
    // the renderer draws for; with either, the context is created at once.
    virtual void Create(const std::string& AId, TComponent* AOwner, TRendererFlags AFlags,
                        TOnRendererCreateCompositeTexture ACompositeTextureEvent);

    const std::string& GetId() const { return FId; }
    TRendererFlags GetFlags() const { return FFlags; }
    TMultisample GetMultisample() const { return FMultisample; }
    TContext3D* GetSharedContext() const { return FSharedContext.get(); }
    TRenderTargets GetRenderTargets() const { return FRenderTargets; }
    TComponent* GetOwner() const { return FOwner; }
    TPoint GetSize() const { return FSize; }
    float GetScale() const { return FScale; }
    const TAlphaColorF& GetColor() const { return FColor; }
    // The context's default and translucent frame buffers; nullptr without an engine context.
    TFrameBufferObject* GetDefaultFrameBuf() const;
    TFrameBufferObject* GetTranslucentBuf() const;
    const TOnRendererCreateCompositeTexture& GetOnCreateCompositeTexture() const { return FOnCreateCompositeTexture; }
    void SetOnCreateCompositeTexture(TOnRendererCreateCompositeTexture AValue) { FOnCreateCompositeTexture = std::move(AValue); }
    // The viewport the renderer draws for: the owner, or the owner controller's viewport.
    IRenderPassViewport* OwnerViewport() const;

    virtual void SetSize(TPoint AValue);
    virtual void SetScale(float AValue);
    void SetColor(const TAlphaColorF& AColor) override;
    void Resize(TPoint ASize, float AScale) override { DoResize(ASize, AScale); }

    // IRenderPassRenderer
    TVelodraContext* GetContext() const override;
    TVelodraTextureBitmap* GetCompositeTexture() const override { return FCompositeTexture.get(); }
    void Apply() override;
    void Reset() override;
    IRenderPassRenderer* GetAttachedRenderer() const override { return FAttachedRenderer; }
    void SetAttachedRenderer(IRenderPassRenderer* ARenderer) override { FAttachedRenderer = ARenderer; }

    // Frame stages; without an engine context they do nothing and the begin operations report false.
    virtual void BeginMainRenderPass(const TMatrix3D& ACamera, float AAngleOfView);
    virtual void EndMainRenderPass();
    virtual bool BeginOpaqueRendering();
    virtual void EndOpaqueRendering();
    virtual bool BeginTranslucentRendering();
    virtual void EndTranslucentRendering();

    // Rebuilds the composite texture and the context (the previous ones are freed first).
    virtual void RecreateContext();
    virtual void CreateRenderTargets();
    // AOnDestroy: the renderer itself is going.
    virtual void DestroyRenderTargets(bool AOnDestroy);
    virtual void AttachRenderTargets() {}
    void DestroyContext();

protected:
    virtual void DoResize(TPoint ASize, float AScale);
    // The texture the context renders into (the owner's, when the event supplies one).
    virtual TTexture* CreateCompositeTexture();
    // The opaque stage's clear of the default frame buffer.
    virtual void ClearOpaqueTargets(TFrameBufferObject& ABuffer);
    // Clears AColor into the targets; the draw-buffer list is the stage's afterwards.
    void ClearTargets(TFrameBufferObject& ABuffer, TRenderTargets ATargets, const TAlphaColorF& AColor) const;

    std::string FId;
    TRendererFlags FFlags;
    TMultisample FMultisample = TMultisample::TwoSamples;
    std::unique_ptr<TContext3D> FSharedContext;
    TRenderTargets FRenderTargets{TRenderTarget::Color_0};
    std::unique_ptr<TVelodraTextureBitmap> FCompositeTexture;
    TComponent* FOwner = nullptr;
    TPoint FSize{64, 64};
    float FScale = 1.0f;
    TAlphaColorF FColor{0, 0, 0, 0};
    IRenderPassRenderer* FAttachedRenderer = nullptr;
    TOnRendererCreateCompositeTexture FOnCreateCompositeTexture;
};

// Makes a renderer of class T and runs its second construction phase.
template <class T>
std::unique_ptr<T> MakeRenderer(const std::string& AId, TComponent* AOwner, TRendererFlags AFlags,
                                TOnRendererCreateCompositeTexture AEvent = nullptr) {
    auto renderer = std::make_unique<T>();
    renderer->Create(AId, AOwner, AFlags, std::move(AEvent));
    return renderer;
}

// The renderer class of a type; raises "unsupported renderer type set" for any other value.
std::unique_ptr<TRenderer> CreateRendererOfType(TRendererType AType, const std::string& AId, TComponent* AOwner,
                                                TRendererFlags AFlags);

// Fills the renderer class slots of the render-pass controllers with the forward and legacy renderers.
void RegisterRenderers();

} // namespace velodra
