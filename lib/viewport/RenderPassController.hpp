#pragma once
// TVelodraRenderPassController: the settings and the renderer of one extra drawing step of a frame.
// A controller registered with a viewport gets a pass instance in the viewport context's pass
// dictionary under its id; internal controllers of a renderer make private instances that the
// renderer runs itself (CreateRenderPassInstance).
//
// Construction has two phases, as for every component with virtual set-up: make controllers with
// CreateRenderPassController<T>(owner, id), which runs AfterConstruction once the object is whole.
#include "viewport/Controller.hpp"
#include "viewport/ManagedControls.hpp"
#include "viewport/RenderPassHost.hpp"
#include "viewport/RenderPassMaterial.hpp"
#include "viewport/RenderPassTypes.hpp"

#include "context/ContextTypes.hpp"
#include "context/RenderPass.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/math/Matrix3D.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace velodra {

class TControl3D;
class TFrameBufferObject;
class TTexture;
class TVelodraContext;
class TVelodraTextureBitmap;

class TVelodraRenderPassController : public TVelodraController {
    VELODRA_CLASS(TVelodraRenderPassController, TVelodraController)
public:
    TVelodraRenderPassController(TComponent* AOwner, const std::string& AId);
    ~TVelodraRenderPassController() override;
    // Defaults, the nearest enclosing viewport, the renderer and the control lists.
    virtual void AfterConstruction();

    // ---- settings ----
    const std::string& GetId() const { return FId; }
    virtual void SetId(const std::string& AValue);
    TRenderPassType Get_Type() const { return FType; }
    virtual void Set_Type(TRenderPassType AValue);
    TRenderPassMethod GetMethod() const { return FMethod; }
    void SetMethod(TRenderPassMethod AValue) { FMethod = AValue; }
    TRenderPassRenderingProc GetRenderProc() const { return FRenderProc; }
    void SetRenderProc(TRenderPassRenderingProc AValue) { FRenderProc = AValue; }
    IRenderPassViewport* GetViewport() const { return FViewport; }
    virtual void SetViewport(IRenderPassViewport* AValue);
    int GetIterations() const { return FIterations; }
    virtual void SetIterations(int AValue) { FIterations = AValue; }
    virtual int GetViewportWidth() const { return FViewportSize.X; }
    virtual void SetViewportWidth(int AValue);
    virtual int GetViewportHeight() const { return FViewportSize.Y; }
    virtual void SetViewportHeight(int AValue);
    TPoint GetViewportSize() const { return FViewportSize; }
    virtual void SetViewportSize(TPoint AValue);
    bool GetOverwriteViewportSize() const { return FOverwriteViewportSize; }
    void SetOverwriteViewportSize(bool AValue) { FOverwriteViewportSize = AValue; }
    bool GetUseRealViewportSize() const { return FUseRealViewportSize; }
    void SetUseRealViewportSize(bool AValue) { FUseRealViewportSize = AValue; }
    bool GetScaleViewportSize() const { return FScaleViewportSize; }
    void SetScaleViewportSize(bool AValue) { FScaleViewportSize = AValue; }
    float GetViewportScale() const { return FViewportScale; }
    void SetViewportScale(float AValue) { FViewportScale = AValue; }
    bool GetOverwriteColor() const { return FOverwriteColor; }
    virtual void SetOverwriteColor(bool AValue);
    TAlphaColor GetBackgroundColor() const { return FBackgroundColor; }
    virtual void SetBackgroundColor(TAlphaColor AValue);
    TRendererType GetRendererType() const { return FRendererType; }
    virtual void SetRendererType(TRendererType AValue);
    TRendererFlags GetRendererFlags() const { return FRendererFlags; }
    IRenderPassRenderer* GetRenderer() const { return FRenderer; }
    // Draws with a renderer it does not own (internal passes draw with their composite renderer).
    void SetBorrowedRenderer(IRenderPassRenderer* ARenderer);
    bool OwnsRenderer() const { return FOwnsRenderer; }
    IRenderPassRenderer* GetPreviousRenderer() const { return FPreviousRenderer; }
    const TBlendSettings& GetBlendings() const { return FBlendings; }
    std::uint64_t GetFrameCount() const { return FFrameCount; }
    bool IsRenderingSkipped() const { return FDoSkipRendering; }
    TVelodraManagedControls& AllowedControls() { return *FAllowedControls; }
    TVelodraManagedControls& IgnoredControls() { return *FIgnoredControls; }

    TRenderPassEvent OnBeginSetup;
    TRenderPassEvent OnEndSetup;
    TRenderPassEvent OnBeginRender;
    TRenderPassEvent OnEndRender;

    // ---- renderer ----
    virtual void CreateRenderer();
    virtual void ApplyRenderer();
    virtual void ResizeRenderer(TPoint ASize, float AScale);
    virtual void SetRendererColor(const TAlphaColorF& AColor);
    virtual void RecreateRenderer(int AWidth, int AHeight);
    virtual void ResetRenderer();
    virtual void UpdateRendererColor();
    // The frame buffer and the bitmap the renderer draws into.
    virtual TFrameBufferObject* GetFBO() const;
    virtual TVelodraTextureBitmap* GetFBOTexture() const;
    // The renderer's context; nullptr without renderer or context.
    TVelodraContext* RendererContext() const;

    // ---- material ----
    TVelodraRenderPassMaterialSource* GetShader() const { return FShader.get(); }
    // Takes ownership; the previous source is freed.
    virtual void SetShader(std::unique_ptr<TVelodraRenderPassMaterialSource> AValue);
    virtual void SetInputPass(TVelodraRenderPassController* APass);
    virtual TVelodraRenderPassController* GetInputPass() const;

    // ---- passes ----
    // Internal passes are run by their renderer and never registered with a context.
    virtual bool IsInternalRenderPass() const { return false; }
    virtual bool IsPrimitivesKindSupported(TVelodraPrimitivesKind) const { return true; }
    virtual void UpdateOnResize();
    virtual void UpdateRenderPass();
    // A new pass on the renderer's context, registered nowhere and owned by the caller; nullptr
    // without renderer context.
    virtual std::unique_ptr<TRenderPass> CreateRenderPassInstance(TVelodraContext* AContext);
    virtual void RemoveContextPasses(TVelodraContext* AContext, const std::string& AOldId, const std::string& ANewId);
    virtual void RemoveViewportPasses(const std::string& AOldId, const std::string& ANewId);
    void SetViewportSizeAndScaleWithoutResize(IRenderPassViewport* AViewport, TPoint ASize, float AScale);

    // ---- frame ----
    virtual void BeginSetup(int ACount, TRenderPass* APass);
    virtual void EndSetup(int ACount, TRenderPass* APass);
    virtual void DoBeginRendering(TVelodraContext* AContext, int ACount, TRenderPass* APass);
    virtual void DoEndRendering(TVelodraContext* AContext, int ACount, TRenderPass* APass);
    virtual void BindRenderer();
    virtual void UnbindRenderer();
    virtual void BeginRenderPassRendering(TVelodraContext* AContext, bool AFill, float ADepth, int AStencil);
    virtual void EndRenderPassRendering(TVelodraContext* AContext);
    // Draws ARect (pixels of the renderer's context) with the pass material; ATexture is the output
    // the rectangle is drawn for and must exist at run time.
    void RenderToContext(TVelodraContext* AContext, TTexture* ATexture, TPoint ADstPos, const TRect& ARect);
    TPoint ComputeRenderingSize(TVelodraContext* AContext, int AWidth, int AHeight) const;
    virtual void SkipRendering() { FDoSkipRendering = true; }
    void ResetSkippedRendering() { FDoSkipRendering = false; }
    void IncFrameCount() { ++FFrameCount; }

    // ---- matrices ----
    virtual TMatrix3D GetViewMatrix();
    virtual TMatrix3D GetViewMatrix(TVelodraContext* AContext);
    virtual TMatrix3D GetProjectionMatrix();
    virtual TMatrix3D GetProjectionMatrix(TVelodraContext* AContext);
    virtual TMatrix3D GetTextureMatrix(TVelodraContext* AContext, bool AUseBias) const;
    virtual TMatrix3D GetCurrentModelViewProjectionMatrix() const;

    // ---- outputs ----
    // The texture of the renderer's composite texture; logs and returns nullptr when there is none.
    virtual TTexture* GetOutputTexture() const;

    // ---- controls ----
    virtual void AllowControl(TControl3D* ACtrl);
    virtual void IgnoreControl(TControl3D* ACtrl);
    virtual bool IsControlIgnored(const TControl3D* ACtrl) const;

    void SetName(const std::string& AName) override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    virtual void InitDefaults();
    virtual std::unique_ptr<TVelodraRenderPassMaterialSource> CreateShader() = 0;
    virtual void SetupRenderPass(TRenderPass*) {}
    virtual void EnsureAllowedControls();
    virtual void EnsureIgnoredControls();
    // The renderer's composite-texture event: nothing here.
    virtual void DoCreateCompositeTexture() {}
    void FreeOwnedRenderer();
    void MarkMatricesForRecalculation() { FRecalcViewMatrix = FRecalcProjMatrix = true; }
    // The viewport up the parent chain, or up the owner chain without parent.
    IRenderPassViewport* FindEnclosingViewport() const;
    void TakeSizeFromViewport();

    std::unique_ptr<TVertexBuffer> FRectVBuffer;
    std::unique_ptr<TIndexBuffer> FRectIBuffer;
    TRect FRectLast;
    std::string FId;
    TRenderPassType FType = TRenderPassType::Pre;
    IRenderPassViewport* FViewport = nullptr;
    TRenderPassRenderingProc FRenderProc = TRenderPassRenderingProc::DefaultRendering;
    bool FOwnsRenderer = false;
    TRendererType FRendererType = TRendererType::ForwardRenderer;
    TRendererFlags FRendererFlags;
    IRenderPassRenderer* FRenderer = nullptr;
    std::unique_ptr<IRenderPassRenderer> FOwnedRenderer;
    IRenderPassRenderer* FPreviousRenderer = nullptr;
    bool FOverwriteColor = false;
    TAlphaColor FBackgroundColor = 0;
    std::unique_ptr<TVelodraRenderPassMaterialSource> FShader;
    std::int32_t FIterations = 1;
    std::uint64_t FFrameCount = 0;
    bool FDoSkipRendering = false;
    TRenderPassMethod FMethod = TRenderPassMethod::RenderListToFBO;
    TBlendSettings FBlendings{};
    TMatrix3D FPrevViewMatrix;
    TMatrix3D FPrevProjMatrix;
    TMatrix3D FViewMatrix;
    bool FRecalcViewMatrix = true;
    TMatrix3D FProjMatrix;
    bool FRecalcProjMatrix = true;
    TMatrix3D FTextureMatrix;
    TMatrix3D FBiasMatrix;
    TPoint FViewportSize;
    bool FOverwriteViewportSize = false;
    bool FUseRealViewportSize = false;
    bool FScaleViewportSize = false;
    float FViewportScale = 1.0f;
    std::unique_ptr<TVelodraManagedControls> FAllowedControls;
    std::unique_ptr<TVelodraManagedControls> FIgnoredControls;
};

// Makes a controller of class T and runs its second construction phase.
template <class T> T* CreateRenderPassController(TComponent* AOwner, const std::string& AId) {
    auto* controller = new T(AOwner, AId);
    try {
        controller->AfterConstruction();
    } catch (...) {
        delete controller;
        throw;
    }
    return controller;
}

} // namespace velodra
