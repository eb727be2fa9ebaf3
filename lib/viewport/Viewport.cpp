/*
 * Implements the viewport control's construction and teardown, its property setters, renderer
 * creation and resizing, light and render-pass bookkeeping, and child tracking. Each setter stores
 * its value and then pushes it on. Plane and fog values reach the contexts through
 * ReapplyRenderSettings; composite values reach the main renderer only when it is a
 * TCompositeRenderer; frame-rate values become the timer interval. Resize creates the main
 * renderer on first use, sizes it at the viewport scale, reapplies lights and render settings,
 * makes it current and then lets the render-pass controllers follow. The light and render-pass
 * lists are guarded by FLock, and free notifications drop the camera, controllers and 3D controls
 * as they are deleted.
 */
#include "viewport/Viewport.hpp"

#include "viewport/CompositeRenderer.hpp"
#include "viewport/Renderer.hpp"
#include "viewport/RenderPassController.hpp"

#include "context/Context.hpp"
#include "context/ContextGLESWindows.hpp"
#include "utils/Timer.hpp"
#include "context/ShaderLightSource.hpp"
#include "environment/Camera.hpp"
#include "environment/SmoothCameraController.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "platform/scene/Camera.hpp"
#include "platform/scene/Light.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/WindowSystem.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraViewport, "Viewport")

void TVelodraViewport::RegisterProperties(TPropertyRegistrar<TVelodraViewport>& R) {
    using V = TVelodraViewport;
    // Wraps a colour getter and setter as functions over TAlphaColorValue, so FogColor and Color
    // register as colour values rather than as plain TAlphaColor fields.
    const auto colour = [](TAlphaColor (V::*AGet)() const, void (V::*ASet)(TAlphaColor)) {
        return std::pair{[AGet](const V& v) { return TAlphaColorValue{(v.*AGet)()}; },
                         [ASet](V& v, TAlphaColorValue c) { (v.*ASet)(c.Value); }};
    };
    R.Add("RendererType", &V::RendererType, &V::SetRendererType);
    R.Add("ManualRendering", &V::ManualRendering, &V::SetManualRendering);
    R.Add("UseFixedFrameRate", &V::UseFixedFrameRate, &V::SetUseFixedFrameRate);
    R.Add("FixedFrameRate", &V::FixedFrameRate, &V::SetFixedFrameRate);
    R.Add("FrustumCulling", &V::FrustumCulling, &V::SetFrustumCulling);
    R.Add("HighRes", &V::HighRes, &V::SetHighRes);
    R.Add("VSync", &V::VSync, &V::SetVSync);
    R.Add("NearPlane", &V::NearPlane, &V::SetNearPlane);
    R.Add("FarPlane", &V::FarPlane, &V::SetFarPlane);
    R.Add("Fog", &V::Fog, &V::SetFog);
    R.Add("FogDensity", &V::FogDensity, &V::SetFogDensity);
    R.Add("FogStart", &V::FogStart, &V::SetFogStart);
    R.Add("FogEnd", &V::FogEnd, &V::SetFogEnd);
    const auto fog = colour(&V::FogColor, &V::SetFogColor);
    R.Add("FogColor", fog.first, fog.second);
    R.Add("OpaqueSaturation", &V::OpaqueSaturation, &V::SetOpaqueSaturation);
    R.Add("TranslucentSaturation", &V::TranslucentSaturation, &V::SetTranslucentSaturation);
    R.Add("CompositeSaturation", &V::CompositeSaturation, &V::SetCompositeSaturation);
    R.Add("EmissiveBlur", &V::EmissiveBlur, &V::SetEmissiveBlur);
    R.Add("GlobalIllumDetail", &V::GlobalIllumDetail, &V::SetGlobalIllumDetail);
    R.Add("GlobalIllumSoftness", &V::GlobalIllumSoftness, &V::SetGlobalIllumSoftness);
    R.Add("ShadowStrength", &V::ShadowStrength, &V::SetShadowStrength);
    R.Add("ReflectionStrength", &V::ReflectionStrength, &V::SetReflectionStrength);
    R.Add("FXAA", &V::FXAA, &V::SetFXAA);
    R.Add("DiagnosticsActive", &V::DiagnosticsActive, &V::SetDiagnosticsActive);
    const auto background = colour(&V::Color, &V::SetColor);
    R.Add("Color", background.first, background.second);
    R.Add("Multisample", &V::Multisample, &V::SetMultisample);
}

namespace {

// Design objects carry this tag and are never stored.
constexpr std::int64_t DesignObjectTag = 0xFFFE;

// Numbers start at 1 and are atomic, so viewports built on different threads still get distinct
// numbers; CreateRenderer uses the number in the renderer id.
int NextViewportNumber() {
    static std::atomic<int> counter{0};
    return ++counter;
}

// Walks the owner chain upward starting at AOwner itself and returns the nearest form, or nullptr
// when no owner is a form.
TForm* OwningForm(TComponent* AOwner) {
    for (TComponent* c = AOwner; c; c = c->Owner())
        if (auto* form = dynamic_cast<TForm*>(c)) return form;
    return nullptr;
}

} // namespace

TVelodraViewport::TVelodraViewport(TComponent* AOwner) : TControl(AOwner), FViewportNumber(NextViewportNumber()) {
    RegisterContextOpenGLWindows();
    if (!AOwner) throw Exception("owner component not set");
    // The GL context needs the form's native window handle; without a form owner no handle is set
    // here.
    if (TForm* form = OwningForm(AOwner)) TCustomContextWindows::SetWindowHandle(form->Handle());
    SetAutoCapture(true);
    SetShowHint(true);
    SetSize(100, 100);
    // The design camera must exist before the timer and before AttachDesignCamera, which
    // dereferences FDesignCameraTarget.
    CreateDesignCamera();
    if (auto* parent = dynamic_cast<TControl*>(AOwner)) {
        SetAlign(TAlignLayout::Client);
        SetParent(parent);
    }
    FTimer = std::make_unique<TVelodraTimer>();
    UpdateFrameRateStep();
    FTimer->SetOnTimer([this](TVelodraTimer*) { TimerTick(); });
    UpdateDisplayRefreshRate();
    // Only set after the timer exists: AttachDesignCamera returns early before this, and
    // SetUseFixedFrameRate touches the timer only after it.
    FConstructed = true;
    AttachDesignCamera();
    Invalidate();
}

TVelodraViewport::~TVelodraViewport() {
    // Destroying comes first so Invalidate and DoRemoveObject stop repainting. The timer goes next
    // so no tick renders into a half-destroyed viewport.
    Destroying();
    FTimer.reset();
    CleanupRenderPasses();
    // The 3D children call back into the viewport while they leave: they go while it is whole.
    DestroyComponents();
    DeleteChildren();
    // The list, frame source and current renderer may point at objects being released, so they are
    // cleared before the owned renderer is reset.
    FRenderingList.clear();
    FFrameSource = nullptr;
    FCurrentRenderer = nullptr;
    FRenderer.reset();
}

// The design controller stays disabled until AttachDesignCamera. Both objects carry
// DesignObjectTag and are unstored and locked. The camera is parented to the controller and
// targets it, and the controller is told its camera, so moving the controller moves the view.
void TVelodraViewport::CreateDesignCamera() {
    FDesignCameraTarget = new TVelodraSmoothCameraController(this);
    FDesignCameraTarget->SetEnabled(false);
    FDesignCameraTarget->SetName("DesignCameraTarget");
    FDesignCameraTarget->Tag = DesignObjectTag;
    FDesignCameraTarget->SetStored(false);
    FDesignCameraTarget->SetLocked(true);
    FDesignCameraTarget->SetParent(this);
    FDesignCamera = new TCamera(this);
    FDesignCamera->SetName("DesignCamera");
    FDesignCamera->Tag = DesignObjectTag;
    FDesignCamera->SetStored(false);
    FDesignCamera->SetLocked(true);
    FDesignCamera->SetParent(FDesignCameraTarget);
    FDesignCamera->SetTarget(FDesignCameraTarget);
    FDesignCameraTarget->SetCamera(FDesignCamera);
}

// The design camera follows the mouse on this viewport only while the viewport shows through it.
void TVelodraViewport::AttachDesignCamera() {
    if (!FConstructed) return;
    FDesignCameraTarget->SetHookedViewport(FUsingDesignCamera ? this : nullptr);
    FDesignCameraTarget->SetEnabled(true);
}

// ---- settings ----

void TVelodraViewport::SetRendererType(TRendererType AValue) {
    // Only these two types are accepted; any other value raises before FRendererType changes.
    if (AValue != TRendererType::ForwardRenderer && AValue != TRendererType::LegacyRenderer)
        throw Exception("unsupported renderer type set");
    FRendererType = AValue;
    // Without a renderer only the type is stored, and the first Resize creates a renderer of that
    // type.
    if (FRenderer) {
        CreateRenderer();
        Resize();
    }
}

void TVelodraViewport::SetUseFixedFrameRate(bool AValue) {
    FUseFixedFrameRate = AValue;
    // During construction the value is only stored, because the timer may not exist yet.
    if (FConstructed) FTimer->SetActive(AValue);
}

void TVelodraViewport::SetFixedFrameRate(int AValue) {
    FFixedFrameRate = AValue;
    UpdateFrameRateStep();
}

void TVelodraViewport::SetVSync(bool AValue) {
    FVSync = AValue;
    UpdateFrameRateStep();
}

// Example: fixed 60, VSync on, refresh 50 gives rate 50 and a 20 ms step. With refresh 144 the
// rate stays 60 and the step is 1000/60 = 16 ms, truncated. A fixed rate of 0 gives 1000 ms.
int FrameRateStepFor(int AFixedRate, bool AVSync, int ARefreshRate) {
    int rate = AFixedRate;
    if (AVSync && ARefreshRate > 0 && ARefreshRate < rate) rate = ARefreshRate;
    if (rate <= 0) rate = AFixedRate;
    // A rate that is still not positive would divide by zero.
    return rate > 0 ? 1000 / rate : 1000;
}

void TVelodraViewport::UpdateFrameRateStep() {
    // VSync never caps the rate at design time.
    FFrameRateStep = FrameRateStepFor(FFixedFrameRate, FVSync && !TVelodraContext::DesignTime(), FDisplayRefreshRate);
    // Null only while the constructor has not yet made the timer.
    if (FTimer) FTimer->SetInterval(FFrameRateStep);
}

void TVelodraViewport::UpdateDisplayRefreshRate() {
    FDisplayRefreshRate = TWindowSystem::DisplayRefreshRate();
    UpdateFrameRateStep();
}

void TVelodraViewport::SetHighRes(bool AValue) {
    // An unchanged value returns early, so it costs no renderer resize.
    if (FHighRes == AValue) return;
    FHighRes = AValue;
    Resize();
}

// The current context may belong to a render pass; the main renderer's context is updated as well
// so both keep the same planes and fog.
void TVelodraViewport::ReapplyRenderSettings() {
    if (TVelodraContext* context = Context()) ApplyRenderSettings(*context);
    if (FRenderer && FRenderer->GetContext() && FRenderer->GetContext() != Context())
        ApplyRenderSettings(*FRenderer->GetContext());
}

void TVelodraViewport::SetNearPlane(float AValue) {
    FNearPlane = AValue;
    ReapplyRenderSettings();
}

void TVelodraViewport::SetFarPlane(float AValue) {
    FFarPlane = AValue;
    ReapplyRenderSettings();
}

void TVelodraViewport::SetFog(bool AValue) {
    FFog.Enabled = AValue;
    ReapplyRenderSettings();
}

void TVelodraViewport::SetFogDensity(float AValue) {
    FFog.Density = AValue;
    ReapplyRenderSettings();
}

void TVelodraViewport::SetFogStart(float AValue) {
    FFog.FogStart = AValue;
    ReapplyRenderSettings();
}

void TVelodraViewport::SetFogEnd(float AValue) {
    FFog.FogEnd = AValue;
    ReapplyRenderSettings();
}

void TVelodraViewport::SetFogColorF(const TAlphaColorF& AValue) {
    FFog.Color = AValue;
    ReapplyRenderSettings();
}

void TVelodraViewport::SetOpaqueSaturation(float AValue) {
    FSaturation.X = AValue;
    ApplyCompositeSettings();
}

void TVelodraViewport::SetTranslucentSaturation(float AValue) {
    FSaturation.Y = AValue;
    ApplyCompositeSettings();
}

void TVelodraViewport::SetCompositeSaturation(float AValue) {
    FSaturation.Z = AValue;
    ApplyCompositeSettings();
}

void TVelodraViewport::SetEmissiveBlur(int AValue) {
    // Clamped before storing, so the getter and the renderer see the same value: 20 becomes 15 and
    // -3 becomes 0.
    FEmissiveBlur = std::clamp(AValue, 0, 15);
    ApplyCompositeSettings();
}

void TVelodraViewport::SetGlobalIllumDetail(int AValue) {
    FGlobalIllumDetail = AValue;
    ApplyCompositeSettings();
}

void TVelodraViewport::SetGlobalIllumSoftness(float AValue) {
    FGlobalIllumSoftness = std::clamp(AValue, 0.0f, 5.0f);
    ApplyCompositeSettings();
}

void TVelodraViewport::SetShadowStrength(float AValue) {
    FShadowStrength = std::clamp(AValue, 0.0f, 10.0f);
    ApplyCompositeSettings();
}

void TVelodraViewport::SetReflectionStrength(float AValue) {
    FReflectionStrength = std::clamp(AValue, 0.0f, 10.0f);
    ApplyCompositeSettings();
}

void TVelodraViewport::SetFXAA(int AValue) {
    FFXAA = std::clamp(AValue, 0, 8);
    ApplyCompositeSettings();
}

// The clamped values travel on, so the renderer never sees what the viewport refused.
void TVelodraViewport::ApplyCompositeSettings() {
    // With a non-composite renderer the values only stay on the viewport; CreateRenderer calls
    // this again for each new renderer.
    auto* composite = dynamic_cast<TCompositeRenderer*>(FRenderer.get());
    if (!composite) return;
    composite->SetSaturation(FSaturation);
    composite->SetEmissiveBlur(FEmissiveBlur);
    composite->SetGlobalIllumDetail(FGlobalIllumDetail);
    composite->SetGlobalIllumSoftness(FGlobalIllumSoftness);
    composite->SetShadowStrength(FShadowStrength);
    composite->SetReflectionStrength(FReflectionStrength);
    composite->SetFXAA(FFXAA);
}

void TVelodraViewport::SetDiagnosticsActive(bool AValue) {
    FDiagnosticsActive = AValue;
    // Toggling resets the collected diagnostics, so counts never mix the two states.
    FDiagnostics = {};
    Invalidate();
}

void TVelodraViewport::SetColor(TAlphaColor AValue) {
    FColor = AValue;
    // Without a renderer the colour is only stored; CreateRenderer copies FColor into the new
    // renderer.
    if (FRenderer) FRenderer->SetColor(TAlphaColorF::FromAlphaColor(AValue));
    Repaint();
}

void TVelodraViewport::SetUsingDesignCamera(bool AValue) {
    FUsingDesignCamera = AValue;
    AttachDesignCamera();
    Invalidate();
}

void TVelodraViewport::SetCamera(TCamera* AValue) {
    // Re-setting the same camera would otherwise register a second free notification.
    if (FCamera == AValue) return;
    // The old camera stops notifying, so its later deletion cannot clear a newer FCamera.
    if (FCamera) FCamera->RemoveFreeNotification(this);
    FCamera = AValue;
    if (FCamera) FCamera->FreeNotification(this);
    Invalidate();
}

// The design position and rotation live on the controller, and the design camera follows as its
// child.
TPoint3D TVelodraViewport::DesignPosition() const { return FDesignCameraTarget->Position().Point(); }

void TVelodraViewport::SetDesignPosition(const TPoint3D& AValue) { FDesignCameraTarget->Position().SetPoint(AValue); }

TPoint3D TVelodraViewport::DesignRotationAngle() const { return FDesignCameraTarget->RotationAngle().Point(); }

void TVelodraViewport::SetDesignRotationAngle(const TPoint3D& AValue) {
    FDesignCameraTarget->RotationAngle().SetPoint(AValue);
}

TCamera* TVelodraViewport::CurrentCamera() const {
    // The design camera is used at design time, when asked for, or when no scene camera is set, so
    // the result is never null once constructed.
    if (!FCamera || FUsingDesignCamera || TVelodraContext::DesignTime()) return FDesignCamera;
    return FCamera;
}

TMatrix3D TVelodraViewport::GetCurrentCameraMatrix() const { return CurrentCamera()->CameraMatrix(); }

float TVelodraViewport::GetCurrentCameraAngleOfView() const { return CurrentCamera()->AngleOfView(); }

// Example: with HighRes on a form of scale 2, a 400×300 control renders at 800×600.
float TVelodraViewport::ViewportScale() const {
    if (!FHighRes) return 1.0f;
    const TForm* form = Form();
    return form ? form->Scale() : 1.0f;
}

// ---- renderers ----

TVelodraContext* TVelodraViewport::GetContext() const {
    // This is the current renderer's context, which may be a render pass's rather than the main
    // renderer's.
    return FCurrentRenderer ? FCurrentRenderer->GetContext() : nullptr;
}

IRenderPassRenderer* TVelodraViewport::GetMainRenderer() const { return FRenderer.get(); }

void TVelodraViewport::CreateRenderer() {
    // These pointers may refer to the old renderer, so they are cleared before it is released.
    FCurrentRenderer = nullptr;
    FFrameSource = nullptr;
    FRenderer.reset();
    const std::string id = Format("Viewport@%d", FViewportNumber);
    FRenderer = CreateRendererOfType(FRendererType, id, this, {});
    FRenderer->SetColor(TAlphaColorF::FromAlphaColor(FColor));
    if (TVelodraContext* context = FRenderer->GetContext()) {
        ApplyRenderSettings(*context);
        ApplyLightSettings(*context);
    }
    ApplyCompositeSettings();
    // FCurrentRenderer was cleared above, so this call never takes its early return and always
    // applies the settings.
    SetCurrentRenderer(FRenderer.get());
}

void TVelodraViewport::SetCurrentRenderer(IRenderPassRenderer* ARenderer) {
    if (FCurrentRenderer == ARenderer) return;
    FCurrentRenderer = ARenderer;
    TVelodraContext* context = Context();
    TVelodraContext* main = FRenderer ? FRenderer->GetContext() : nullptr;
    // Switching back to the main renderer only reloads its lights.
    if (ARenderer == FRenderer.get()) {
        if (context) ApplyLightSettings(*context);
    } else if (context && main && context != main) {
        // A pass renderer with its own context first takes fog, planes and scene boundary from the
        // main context, then the lights.
        context->Fog = main->Fog;
        context->SetPlanes(main->NearPlane(), main->FarPlane());
        context->SetSceneBoundary(main->GetSceneBoundary());
        ApplyLightSettings(*context);
    }
    // The viewport's own planes and fog are then written to the new current context and, if it
    // differs, to the main one.
    if (context) ApplyRenderSettings(*context);
    if (main && main != context) ApplyRenderSettings(*main);
}

void TVelodraViewport::ApplyRenderSettings(TVelodraContext& AContext) {
    AContext.SetPlanes(FNearPlane, FFarPlane);
    AContext.Fog = FFog;
}

void TVelodraViewport::ApplyLightSettings(TVelodraContext& AContext) {
    // Clearing first means a repeated call never duplicates lights. A light that is a shader light
    // source supplies its shader light; any other light supplies its description.
    AContext.ClearLights();
    for (TLight* light : FLights) {
        if (auto* source = dynamic_cast<IShaderLightSource*>(light)) AContext.AddLight(source->ShaderLight());
        else AContext.AddLight(light->LightDescription());
    }
}

void TVelodraViewport::AddLight(TLight* ALight) {
    std::lock_guard lock(FLock);
    // Adding a light that is already in the list is ignored.
    if (std::find(FLights.begin(), FLights.end(), ALight) == FLights.end()) FLights.push_back(ALight);
}

void TVelodraViewport::RemoveLight(TLight* ALight) {
    std::lock_guard lock(FLock);
    std::erase(FLights, ALight);
}

void TVelodraViewport::Resize() {
    TControl::Resize();
    const float scale = ViewportScale();
    // Example: width 0.4 at scale 1 rounds to 0, so the resize is logged as an error and the
    // renderer is left as it was.
    const int w = static_cast<int>(std::lround(Width() * scale));
    const int h = static_cast<int>(std::lround(Height() * scale));
    if (w < 1 || h < 1) {
        DebugLog(TLogLevel::Error, Format("ERROR: Illegal viewport resize(%d, %d)", w, h));
        return;
    }
    // Nulling the current renderer keeps SetCurrentRenderer below from returning early, so the
    // resized renderer's contexts get their settings again.
    FCurrentRenderer = nullptr;
    FFrameSource = nullptr;
    if (!FRenderer) CreateRenderer();
    FRenderer->Resize({w, h}, scale);
    if (TVelodraContext* context = FRenderer->GetContext()) {
        ApplyLightSettings(*context);
        ApplyRenderSettings(*context);
    }
    // Apply runs after the size, lights and render settings are in place.
    FRenderer->Apply();
    SetCurrentRenderer(FRenderer.get());
    // Controllers adapt only after the main renderer is current at its new size.
    UpdateRenderPassesOnResize();
    Invalidate();
}

void TVelodraViewport::ScaleChanged() {
    TControl::ScaleChanged();
    // The base class updates first, so the scale read by Resize is the new one.
    Resize();
}

// ---- render passes ----

void TVelodraViewport::AddRenderPass(TVelodraRenderPassController* AController) {
    if (!AController) return;
    {
        std::lock_guard lock(FLock);
        // A controller already registered is ignored, which also avoids a second free
        // notification.
        if (std::find(FRenderPasses.begin(), FRenderPasses.end(), AController) != FRenderPasses.end()) return;
        FRenderPasses.push_back(AController);
        // Lets Notification remove the controller from the list when it is deleted.
        AController->FreeNotification(this);
    }
    // The controllers update after the lock scope has ended.
    UpdateRenderPasses();
}

void TVelodraViewport::RemoveRenderPass(TVelodraRenderPassController* AController) {
    std::lock_guard lock(FLock);
    // The notification is removed only when the controller was actually registered.
    if (std::erase(FRenderPasses, AController) > 0) AController->RemoveFreeNotification(this);
}

void TVelodraViewport::UpdateRenderPasses() {
    // Iterates over a copy, so a controller that adds or removes passes during its update cannot
    // break the loop.
    for (TVelodraRenderPassController* controller : std::vector(FRenderPasses)) controller->UpdateRenderPass();
}

void TVelodraViewport::UpdateRenderPassesOnResize() {
    for (TVelodraRenderPassController* controller : std::vector(FRenderPasses)) controller->UpdateOnResize();
}

void TVelodraViewport::CleanupRenderPasses() {
    // Deleted controllers must not call Notification on a viewport that is going away.
    for (TVelodraRenderPassController* controller : std::vector(FRenderPasses)) controller->RemoveFreeNotification(this);
    FRenderPasses.clear();
}

// ---- children ----

void TVelodraViewport::DoAddObject(TSceneObject* AObject) {
    TControl::DoAddObject(AObject);
    // Only 3D controls affect the rendering list; other children skip the rebuild.
    if (dynamic_cast<TControl3D*>(AObject)) RebuildRenderingList();
}

void TVelodraViewport::DoInsertObject(int AIndex, TSceneObject* AObject) {
    TControl::DoInsertObject(AIndex, AObject);
    if (dynamic_cast<TControl3D*>(AObject)) RebuildRenderingList();
}

void TVelodraViewport::DoRemoveObject(TSceneObject* AObject) {
    TControl::DoRemoveObject(AObject);
    if (auto* control = dynamic_cast<TControl3D*>(AObject)) {
        // Forgetting the failure means a control that is added again is drawn again.
        FFailedControls.erase(control);
        RebuildRenderingList();
        // No repaint while the viewport tears its children down.
        if (!IsDestroying()) Repaint();
    }
}

void TVelodraViewport::Notification(TComponent* AComponent, TOperation AOperation) {
    TControl::Notification(AComponent, AOperation);
    if (AOperation != TOperation::opRemove) return;
    // The camera is being deleted, so it is only cleared here, without RemoveFreeNotification.
    if (AComponent == FCamera) FCamera = nullptr;
    if (auto* controller = dynamic_cast<TVelodraRenderPassController*>(AComponent)) {
        std::lock_guard lock(FLock);
        std::erase(FRenderPasses, controller);
    }
    if (auto* control = dynamic_cast<TControl3D*>(AComponent)) {
        FFailedControls.erase(control);
        // Removes the control from the list directly instead of rebuilding it.
        std::erase(FRenderingList, control);
    }
}

void TVelodraViewport::BeginUpdate() { ++FUpdateCount; }

void TVelodraViewport::EndUpdate() {
    EndUpdateWithoutInvalidate();
    // Each EndUpdate lets a TVelodraCamera that asks for it update, even inside nested updates.
    if (auto* camera = dynamic_cast<TVelodraCamera*>(FCamera); camera && camera->UpdateNeeded()) camera->Update();
    // Example: after two BeginUpdate calls, the first EndUpdate leaves a count of 1 and does not
    // invalidate; the second reaches 0 and does.
    if (FUpdateCount == 0) Invalidate();
}

void TVelodraViewport::EndUpdateWithoutInvalidate() {
    // Never goes below zero, so an unmatched EndUpdate is harmless.
    if (FUpdateCount > 0) --FUpdateCount;
}

void TVelodraViewport::SetIdleWhenUnchanged(bool AValue) {
    FIdleWhenUnchanged = AValue;
    Invalidate();
}

void TVelodraViewport::Repaint() {
    // Set before the base repaint so the next tick renders even with IdleWhenUnchanged on.
    FChangedSinceFrame = true;
    TControl::Repaint();
}

void TVelodraViewport::Invalidate() {
    // During destruction nothing repaints, so teardown never marks the frame changed.
    if (IsDestroying()) return;
    Repaint();
}

float TVelodraViewport::GetFPS() const {
    // Without a context nothing renders, so the rate is 0. An active fixed-rate timer reports its
    // own rate; otherwise the measured render rate is returned.
    if (!Context()) return 0.0f;
    if (FUseFixedFrameRate && FTimer && FTimer->Active()) return FTimer->FPS();
    return FRenderFPS;
}

} // namespace velodra
