#pragma once
// TVelodraViewport: the 2D control that shows the 3D scene. Its 3D children are the scene; it owns
// the main renderer (and through it the GPU context), renders one frame per step of its fixed-rate
// frame timer into the renderer's off-screen target, culls the scene against the camera frustum,
// and paints the finished frame (the renderer's composite texture) onto the form's canvas, so that
// repaints of the form never render the scene again.
//
// A frame that fails (a draw, a shader, a control's render step) is caught where it failed: the
// failing control is reported once and left out of later frames until the scene changes; a failure of
// the frame itself is reported once until a frame succeeds. The timer keeps running either way.
#include "viewport/Frustum.hpp"
#include "viewport/RenderPassHost.hpp"
#include "viewport/RenderPassTypes.hpp"
#include "viewport/ViewportDiagnostics.hpp"

#include "context/Context.hpp"
#include "environment/SmoothCameraViewport.hpp"
#include "platform/math/BoundingBox.hpp"
#include "platform/math/Colors.hpp"
#include "platform/scene/Viewport3D.hpp"
#include "platform/ui/Control.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace velodra {

class TCamera;
class TCanvas;
class TControl3D;
class TVelodraSmoothCameraController;
class TRenderer;
class TVelodraTimer;

// Milliseconds between frames at AFixedRate frames a second; with AVSync a lower display refresh rate
// (when known, i.e. above 0) caps the rate. A rate that is not positive gives one frame a second.
int FrameRateStepFor(int AFixedRate, bool AVSync, int ARefreshRate);

class TVelodraViewport : public TControl,
                         public IViewport3D,
                         public IRenderPassViewport,
                         public ISmoothCameraViewport {
    VELODRA_CLASS(TVelodraViewport, TControl)
public:
    // Raises "owner component not set" without AOwner.
    explicit TVelodraViewport(TComponent* AOwner);
    ~TVelodraViewport() override;

    // Every setting below under its own name (colours as colours, enumerations by name).
    static void RegisterProperties(TPropertyRegistrar<TVelodraViewport>& R);

    // ---- settings ----
    TRendererType RendererType() const { return FRendererType; }
    // Replaces the renderer by one of the type (raises "unsupported renderer type set" for others).
    void SetRendererType(TRendererType AValue);
    bool ManualRendering() const { return FManualRendering; }
    void SetManualRendering(bool AValue) { FManualRendering = AValue; }
    // With the fixed frame rate, a tick renders only when something has changed since the last frame
    // (the scene, the camera, the viewport's settings or size: whatever invalidates the viewport),
    // or while the diagnostics are on. Off by default: every tick renders.
    bool IdleWhenUnchanged() const { return FIdleWhenUnchanged; }
    void SetIdleWhenUnchanged(bool AValue);
    bool UseFixedFrameRate() const { return FUseFixedFrameRate; }
    // Activates or pauses the frame timer.
    void SetUseFixedFrameRate(bool AValue);
    int FixedFrameRate() const { return FFixedFrameRate; }
    void SetFixedFrameRate(int AValue);
    bool FrustumCulling() const { return FFrustumCulling; }
    void SetFrustumCulling(bool AValue) { FFrustumCulling = AValue; }
    bool HighRes() const { return FHighRes; }
    void SetHighRes(bool AValue);
    bool VSync() const { return FVSync; }
    void SetVSync(bool AValue);
    float NearPlane() const { return FNearPlane; }
    void SetNearPlane(float AValue);
    float FarPlane() const { return FFarPlane; }
    void SetFarPlane(float AValue);
    bool Fog() const { return FFog.Enabled; }
    void SetFog(bool AValue);
    float FogDensity() const { return FFog.Density; }
    void SetFogDensity(float AValue);
    float FogStart() const { return FFog.FogStart; }
    void SetFogStart(float AValue);
    float FogEnd() const { return FFog.FogEnd; }
    void SetFogEnd(float AValue);
    TAlphaColor FogColor() const { return FFog.Color.ToAlphaColor(); }
    void SetFogColor(TAlphaColor AValue) { SetFogColorF(TAlphaColorF::FromAlphaColor(AValue)); }
    const TAlphaColorF& FogColorF() const { return FFog.Color; }
    void SetFogColorF(const TAlphaColorF& AValue);
    const TVelodraFogSettings& FogSettings() const { return FFog; }
    float OpaqueSaturation() const { return FSaturation.X; }
    void SetOpaqueSaturation(float AValue);
    float TranslucentSaturation() const { return FSaturation.Y; }
    void SetTranslucentSaturation(float AValue);
    float CompositeSaturation() const { return FSaturation.Z; }
    void SetCompositeSaturation(float AValue);
    const TPoint3D& Saturation() const { return FSaturation; }
    int EmissiveBlur() const { return FEmissiveBlur; }
    void SetEmissiveBlur(int AValue);
    int GlobalIllumDetail() const { return FGlobalIllumDetail; }
    void SetGlobalIllumDetail(int AValue);
    float GlobalIllumSoftness() const { return FGlobalIllumSoftness; }
    void SetGlobalIllumSoftness(float AValue);
    float ShadowStrength() const { return FShadowStrength; }
    void SetShadowStrength(float AValue);
    float ReflectionStrength() const { return FReflectionStrength; }
    void SetReflectionStrength(float AValue);
    int FXAA() const { return FFXAA; }
    void SetFXAA(int AValue);
    bool DiagnosticsActive() const { return FDiagnosticsActive; }
    void SetDiagnosticsActive(bool AValue);
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor AValue);
    // Stored only: the renderer always asks for two samples.
    TMultisample Multisample() const { return FMultisample; }
    void SetMultisample(TMultisample AValue) { FMultisample = AValue; }
    bool UsingDesignCamera() const { return FUsingDesignCamera; }
    void SetUsingDesignCamera(bool AValue);
    // The scene camera (not owned; cleared when it is deleted).
    TCamera* Camera() const { return FCamera; }
    void SetCamera(TCamera* AValue);
    TPoint3D DesignPosition() const;
    void SetDesignPosition(const TPoint3D& AValue);
    TPoint3D DesignRotationAngle() const;
    void SetDesignRotationAngle(const TPoint3D& AValue);

    // ---- read-only state ----
    TCamera* CurrentCamera() const;
    // The form's scale with HighRes, else 1.
    float ViewportScale() const;
    const TBoundingBox& SceneBounds() const { return FSceneBounds; }
    const TVelodraFrustum& CurrentFrustum() const { return FFrustum; }
    TRenderer* Renderer() const { return FRenderer.get(); }
    TCamera* GetDesignCamera() const { return FDesignCamera; }
    TVelodraSmoothCameraController* GetDesignCameraController() const { return FDesignCameraTarget; }
    const std::vector<TControl3D*>& RenderingList() const { return FRenderingList; }
    const std::vector<TLight*>& Lights() const { return FLights; }
    const std::vector<TVelodraRenderPassController*>& RenderPasses() const { return FRenderPasses; }
    // Milliseconds between frame-timer ticks.
    int FrameRateStep() const { return FFrameRateStep; }
    TVelodraTimer& FrameTimer() const { return *FTimer; }
    int DisplayRefreshRate() const { return FDisplayRefreshRate; }
    const TViewportDiagnostics& Diagnostics() const { return FDiagnostics; }
    // Objects drawn by the last drawing of the rendering list.
    int RenderedObjects() const { return FRenderedObjects; }
    // Frames the frame timer rendered since the viewport was made (whether or not diagnostics are on).
    std::int64_t FramesRendered() const { return FFramesRendered; }
    // Controls left out of frames after their drawing failed (until the scene changes).
    bool IsControlFailed(const TControl3D* AControl) const;

    // ---- operations ----
    void Invalidate();
    // Marks the frame out of date (see IdleWhenUnchanged) and the viewport's area dirty.
    void Repaint() override;
    // Renders one frame now and paints it (the way to render with ManualRendering).
    void RenderManual();
    void BeginUpdate() override;
    // Lets a scene camera that asks for it update, then invalidates.
    void EndUpdate() override;
    void EndUpdateWithoutInvalidate();
    bool IsUpdating() const { return FUpdateCount > 0; }
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    void RebuildRenderingList();
    void UpdateRenderPassesOnResize();
    void CleanupRenderPasses();
    void ApplyRenderSettings(TVelodraContext& AContext);
    float GetFPS() const;
    void UpdateDisplayRefreshRate();
    // A point of the control (local coordinates) on the near plane, in world coordinates.
    TPoint3D ScreenToWorld(const TPointF& APoint);
    // A world point in the control's local coordinates.
    TPointF WorldToScreen(const TPoint3D& APoint);
    // The nearest object of the rendering list whose bounds the ray through APoint hits, or nullptr.
    TControl3D* ObjectAtPoint(const TPointF& APoint);
    // Whether the ray hits AObject's bounds; AIntersection receives the nearest hit point.
    bool RayCastIntersect(const TControl3D* AObject, const TPoint3D& ARayPos, const TPoint3D& ARayDir,
                          TPoint3D& AIntersection) const;
    // The last frame, top row first; empty when nothing was rendered yet.
    std::unique_ptr<TBitmap> MakeScreenshot();
    // The texture holding the last finished frame; nullptr before the first frame.
    TTexture* FrameTexture() const;

    // One step of the frame timer: renders a frame and paints it into the form's canvas.
    void TimerTick();

    // ---- IViewport3D ----
    // The context of the current renderer; nullptr while there is none.
    TVelodraContext* GetContext() const override;
    void NeedRender() override { Invalidate(); }
    void AddLight(TLight* ALight) override;
    void RemoveLight(TLight* ALight) override;

    // ---- IRenderPassViewport ----
    float GetWidth() const override { return Width(); }
    float GetHeight() const override { return Height(); }
    float GetViewportScale() const override { return ViewportScale(); }
    TAlphaColor GetColor() const override { return FColor; }
    TVelodraContext* Context() const { return GetContext(); }
    IRenderPassRenderer* GetMainRenderer() const override;
    IRenderPassRenderer* GetCurrentRenderer() const override { return FCurrentRenderer; }
    void SetCurrentRenderer(IRenderPassRenderer* ARenderer) override;
    void ApplyLightSettings(TVelodraContext& AContext) override;
    TMatrix3D GetCurrentCameraMatrix() const override;
    float GetCurrentCameraAngleOfView() const override;
    void AddRenderPass(TVelodraRenderPassController* AController) override;
    void RemoveRenderPass(TVelodraRenderPassController* AController) override;
    void UpdateRenderPasses() override;
    bool IsViewportDestroying() const override { return IsDestroying(); }

    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    void Paint() override;
    void Resize() override;
    // Renders at the new scale when HighRes asks for the form's scale.
    void ScaleChanged() override;
    void DoAddObject(TSceneObject* AObject) override;
    void DoInsertObject(int AIndex, TSceneObject* AObject) override;
    void DoRemoveObject(TSceneObject* AObject) override;

private:
    void CreateDesignCamera();
    void AttachDesignCamera();
    void CreateRenderer();
    void ApplyCompositeSettings();
    // Near and far planes and fog into the current context and the main renderer's.
    void ReapplyRenderSettings();
    void UpdateFrameRateStep();
    void RenderFrame();
    void DrawOpaqueThenTranslucent(TRenderContext& ARenderContext);
    // AOpaque: draw only the objects whose opaque flag equals it; empty: the whole list.
    void DrawRenderingList(std::optional<bool> AOpaque);
    bool IsRenderable(TControl3D* AObject) const;
    void RenderObject(TControl3D* AObject);
    void RebuildFrameRenderingList();
    void AddToRenderingList(TControl3D* AObject, bool ARecursive);
    void DrawFrame();
    void DrawDiagnostics(TCanvas& ACanvas);
    // Renders a frame with the drawing flag set; a failure is reported (once) and not raised.
    bool DrawingFrame();
    // The passes a frame runs: the renderer's own and the registered controllers.
    int RenderPassCount() const;

    // Settings.
    TRendererType FRendererType = TRendererType::ForwardRenderer;
    bool FManualRendering = false;
    bool FUseFixedFrameRate = true;
    int FFixedFrameRate = 60;
    bool FFrustumCulling = true;
    bool FHighRes = false;
    bool FVSync = false;
    float FNearPlane = 0.1f;
    float FFarPlane = 10000.0f;
    TVelodraFogSettings FFog{false, 2, 0.001f, 100.0f, 500.0f, TAlphaColorF(0, 0, 0, 1)};
    TPoint3D FSaturation{0.0f, 1.5f, 0.0f};
    int FEmissiveBlur = 0;
    int FGlobalIllumDetail = 0;
    float FGlobalIllumSoftness = 1.0f;
    float FShadowStrength = 0.4f;
    float FReflectionStrength = 0.0f;
    int FFXAA = 1;
    bool FDiagnosticsActive = false;
    bool FIdleWhenUnchanged = false;
    // Set by every invalidation, cleared when a tick starts rendering.
    bool FChangedSinceFrame = true;
    TAlphaColor FColor = TAlphaColors::Black;
    TMultisample FMultisample = TMultisample::TwoSamples;
    bool FUsingDesignCamera = true;
    TCamera* FCamera = nullptr;

    // Renderers and frame state.
    std::unique_ptr<TRenderer> FRenderer;
    IRenderPassRenderer* FCurrentRenderer = nullptr;
    // The renderer whose composite texture holds the last finished frame.
    IRenderPassRenderer* FFrameSource = nullptr;
    std::vector<TControl3D*> FRenderingList;
    std::vector<TLight*> FLights;
    std::vector<TVelodraRenderPassController*> FRenderPasses;
    std::unique_ptr<TVelodraTimer> FTimer;
    int FFrameRateStep = 16;
    std::atomic<int> FTimerFramesInProgress{0};
    bool FDrawing = false;
    bool FTickPainting = false;
    bool FLockRendering = false;
    bool FManualRequest = false;
    bool FConstructed = false;
    int FUpdateCount = 0;
    std::recursive_mutex FLock;
    TBoundingBox FSceneBounds{-64, -64, -64, 64, 64, 64};
    TVelodraFrustum FFrustum;
    int FRenderedObjects = 0;
    std::int64_t FFramesRendered = 0;
    double FRenderTime = 0;
    int FRenderCycles = 0;
    float FRenderFPS = 0;
    int FDisplayRefreshRate = 0;
    TViewportDiagnostics FDiagnostics;
    int FViewportNumber = 0;
    // Failures already reported: controls left out of frames, and the last failure of a whole frame.
    std::unordered_set<const TControl3D*> FFailedControls;
    std::string FLastFrameFailure;

    // Design camera: the smooth controller's pivot at DesignPosition and a camera parented to it.
    TVelodraSmoothCameraController* FDesignCameraTarget = nullptr;
    TCamera* FDesignCamera = nullptr;
};

} // namespace velodra
