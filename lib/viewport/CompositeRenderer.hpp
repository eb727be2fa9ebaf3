#pragma once
// TCompositeRenderer: a renderer with multiple render targets (the G-buffer), weighted translucency
// accumulation and a composition step that merges the targets into the composite texture and runs the
// post effects through internal passes. TForwardRenderer attaches the G-buffer to the context's frame
// buffers; it is the viewport's default renderer.
#include "viewport/Renderer.hpp"

#include "context/RenderPass.hpp"
#include "platform/math/Math3D.hpp"

#include <memory>

namespace velodra {

class TVelodraTexture;
class TVelodraRenderPassController;
class TVelodraRenderPassDeferredComposite;
class TVelodraRenderPassEmissiveBlur;
class TVelodraRenderPassEmbeddedVoxelize;
class TVelodraRenderPassEmbeddedGlobalIllum;
class TVelodraRenderPassGlobalIllumBlur;
class TVelodraRenderPassFXAA;

class TCompositeRenderer : public TRenderer {
    VELODRA_CLASS(TCompositeRenderer, TRenderer)
public:
    TCompositeRenderer();
    // Frees the render targets; the internal controllers go with them unless the owner is going too
    // (its component tree frees them then).
    ~TCompositeRenderer() override;

    void Create(const std::string& AId, TComponent* AOwner, TRendererFlags AFlags,
                TOnRendererCreateCompositeTexture ACompositeTextureEvent) override;
    void RecreateContext() override;
    void CreateRenderTargets() override;
    void DestroyRenderTargets(bool AOnDestroy) override;
    bool BeginOpaqueRendering() override;

    // Global illumination, emissive blur, the deferred composite pass into the composite texture,
    // then FXAA. Raises "renderer do not contain ... render-pass" when a pass it needs has no controller.
    virtual void Composite(TRenderContext* ARenderContext);

    // ---- settings ----
    float GetTranslucentDistance() const { return FTranslucentDistance; }
    void SetTranslucentDistance(float AValue);
    const TPoint3D& GetSaturation() const { return FSaturation; }
    void SetSaturation(const TPoint3D& AValue);
    int GetEmissiveBlur() const { return FEmissiveBlur; }
    void SetEmissiveBlur(int AValue);
    int GetGlobalIllumDetail() const { return FGlobalIllumDetail; }
    void SetGlobalIllumDetail(int AValue);
    float GetGlobalIllumSoftness() const { return FGlobalIllumSoftness; }
    void SetGlobalIllumSoftness(float AValue);
    float GetShadowStrength() const { return FShadowStrength; }
    void SetShadowStrength(float AValue);
    float GetReflectionStrength() const { return FReflectionStrength; }
    void SetReflectionStrength(float AValue);
    int GetFXAA() const { return FFXAASteps; }
    void SetFXAA(int AValue);

    // ---- G-buffer and internal controllers (nullptr when not made) ----
    TTexture* GetAlbedoTexture() const;
    TTexture* GetTranslucentAlbedoTexture() const;
    TTexture* GetAlphaTexture() const;
    TTexture* GetPositionTexture() const;
    TTexture* GetNormalsTexture() const;
    TTexture* GetEmissiveTexture() const;
    TVelodraRenderPassEmissiveBlur* GetEmissiveBlurCtrl() const { return FEmissiveBlurCtrl; }
    TVelodraRenderPassEmbeddedGlobalIllum* GetGlobalIllumCtrl() const { return FGlobalIllumCtrl; }
    TVelodraRenderPassDeferredComposite* GetDeferredCompositeCtrl() const { return FDeferredCompositeCtrl; }
    TVelodraRenderPassEmbeddedVoxelize* GetVoxelizeCtrl() const { return FVoxelizeCtrl; }
    TVelodraRenderPassGlobalIllumBlur* GetGlobalIllumBlurCtrl() const { return FGlobalIllumBlurCtrl; }
    TVelodraRenderPassFXAA* GetFXAACtrl() const { return FFXAACtrl; }

protected:
    virtual void CreateCompositeController();
    virtual void CreateEmissiveBlurController();
    virtual void CreateGlobalIllumControllers();
    virtual void CreateFXAAController();
    virtual void FreeCompositeController(bool AOnDestroy);
    virtual void FreeEmissiveBlurController(bool AOnDestroy);
    virtual void FreeGlobalIllumControllers(bool AOnDestroy);
    virtual void FreeFXAAController(bool AOnDestroy);
    virtual TTexture* RenderEmissiveBlur(TRenderContext* ARenderContext);
    virtual void RenderGlobalIllum(TRenderContext* ARenderContext);
    virtual void RenderFXAA(TRenderContext* ARenderContext);

    // A controller of class T owned by the renderer's owner, its id built from AInfix.
    template <class T> T* MakeController(const char* AInfix);
    // Frees APass and, unless the owner frees it, AController.
    template <class T> void FreeController(T*& AController, std::unique_ptr<TRenderPass>& APass, bool AOnDestroy);
    // The pass of AController, made on first use; raises AMissing without a controller.
    std::unique_ptr<TRenderPass>& PassOf(TVelodraRenderPassController* AController, std::unique_ptr<TRenderPass>& APass,
                                         const char* AMissing);
    void Execute(TRenderPass* APass, TRenderContext* ARenderContext);

    std::unique_ptr<TVelodraTexture> FAlbedoTexture;
    std::unique_ptr<TVelodraTexture> FTranslucentAlbedoTexture;
    std::unique_ptr<TVelodraTexture> FAlphaTexture;
    std::unique_ptr<TVelodraTexture> FPositionTexture;
    std::unique_ptr<TVelodraTexture> FNormalsTexture;
    std::unique_ptr<TVelodraTexture> FEmissiveTexture;
    TVelodraRenderPassEmbeddedVoxelize* FVoxelizeCtrl = nullptr;
    std::unique_ptr<TRenderPass> FVoxelizePass;
    TVelodraRenderPassEmbeddedGlobalIllum* FGlobalIllumCtrl = nullptr;
    std::unique_ptr<TRenderPass> FGlobalIllumPass;
    TVelodraRenderPassGlobalIllumBlur* FGlobalIllumBlurCtrl = nullptr;
    std::unique_ptr<TRenderPass> FGlobalIllumBlurPass;
    TVelodraRenderPassEmissiveBlur* FEmissiveBlurCtrl = nullptr;
    std::unique_ptr<TRenderPass> FEmissiveBlurPass;
    TVelodraRenderPassDeferredComposite* FDeferredCompositeCtrl = nullptr;
    std::unique_ptr<TRenderPass> FDeferredCompositePass;
    TVelodraRenderPassFXAA* FFXAACtrl = nullptr;
    std::unique_ptr<TRenderPass> FFXAAPass;
    float FTranslucentDistance = 10.0f;
    TPoint3D FSaturation{0, 0, 0};
    int FEmissiveBlur = 0;
    int FGlobalIllumDetail = 0;
    float FGlobalIllumSoftness = 1.0f;
    float FShadowStrength = 0.4f;
    float FReflectionStrength = 0.0f;
    int FFXAASteps = 1;
};

class TForwardRenderer : public TCompositeRenderer {
    VELODRA_CLASS(TForwardRenderer, TCompositeRenderer)
public:
    void Create(const std::string& AId, TComponent* AOwner, TRendererFlags AFlags,
                TOnRendererCreateCompositeTexture ACompositeTextureEvent) override;
    // The G-buffer at Color_0 .. Color_4 of the default and the translucent frame buffer; a renderer
    // without G-buffer and composite pass draws straight into its composite texture.
    void AttachRenderTargets() override;
};

} // namespace velodra
