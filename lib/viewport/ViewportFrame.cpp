// The viewport's frames: the timer tick, painting, rendering one frame through the renderer's
// stages, the rendering list and what of it is drawn.
#include "viewport/Viewport.hpp"

#include "viewport/CompositeRenderer.hpp"
#include "viewport/ControllerRenderPass.hpp"
#include "viewport/Renderer.hpp"
#include "viewport/RenderPassController.hpp"

#include "context/Context.hpp"
#include "context/TextureBitmap.hpp"
#include "scene/Control.hpp"
#include "utils/Timer.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/scene/Camera.hpp"
#include "platform/scene/Dummy.hpp"
#include "platform/scene/Light.hpp"
#include "platform/sys/Stopwatch.hpp"
#include "platform/sys/TimerService.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Form.hpp"
#include "platform/image/Bitmap.hpp"

namespace velodra {

namespace {

// Sky boxes are drawn first whatever their place among the children. They live in a layer the
// viewport reaches only by name.
bool IsSkyBox(const TControl3D* AObject) {
    // Walks up the class chain, so subclasses of the sky box match too; the check compares class
    // names as strings.
    for (const TMetaClass* c = &AObject->ClassType(); c; c = c->ClassParent())
        if (c->ClassName() == "TVelodraSkyBox") return true;
    return false;
}

// These kinds skip frustum culling in IsRenderable.
bool IsAlwaysRenderable(const TControl3D* AObject) {
    return dynamic_cast<const TLight*>(AObject) || dynamic_cast<const TDummy*>(AObject) ||
           dynamic_cast<const TCamera*>(AObject) || IsSkyBox(AObject);
}

// Non-standard exceptions become "unknown error".
std::string MessageOf(std::exception_ptr AError) {
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

// ---- the timer and painting ----

void TVelodraViewport::TimerTick() {
    // The counter guards against re-entry: a tick that arrives while another is still inside, for
    // example through ProcessMessages, does nothing.
    if (IsDestroying() || !ParentedVisible() || FTimerFramesInProgress.load() > 0) return;
    // A closed form shows nothing: its hidden window is not drawn into.
    if (const TForm* form = Form(); form && form->Closed()) return;
    // Idle skip: with nothing changed and diagnostics off, the tick renders nothing unless pending
    // input marks the scene changed.
    if (FIdleWhenUnchanged && !FChangedSinceFrame && !FDiagnosticsActive) {
        // Input waiting now may change the scene; if it does, this tick renders after all.
        if (TApplication* application = TApplication::Instance()) application->ProcessMessages();
        // ProcessMessages can start the viewport's destruction, so that state is checked again
        // afterwards.
        if (IsDestroying() || !FChangedSinceFrame) return;
    }
    // The stopwatch times the whole tick, message processing included, and runs only with
    // diagnostics on.
    TStopwatch stopwatch;
    if (FDiagnosticsActive) stopwatch.Start();
    if (TApplication* application = TApplication::Instance()) application->ProcessMessages();
    if (IsDestroying()) return;
    // The counter is raised before BeginScene; TDone ends the scene and lowers the counter on
    // every exit, exceptions included.
    ++FTimerFramesInProgress;
    TCanvas* canvas = Canvas();
    const bool inScene = canvas && canvas->BeginScene();
    bool rendered = false;
    struct TDone {
        TVelodraViewport& Viewport;
        TCanvas* Canvas;
        bool InScene;
        ~TDone() {
            if (InScene) Canvas->EndScene();
            --Viewport.FTimerFramesInProgress;
        }
    } done{*this, canvas, inScene};
    // While a frame is already rendering, the tick only records its time, and rendered stays
    // false.
    if (!FDrawing) {
        // What changes while the frame renders (skinning, bounds) asks for the next one.
        FChangedSinceFrame = false;
        rendered = DrawingFrame();
        if (TForm* form = Form(); form && inScene) {
            // The frame is shown by this tick, not by a later paint of the form.
            FTickPainting = true;
            struct TPainted {
                bool& Flag;
                ~TPainted() { Flag = false; }
            } painted{FTickPainting};
            form->AddUpdateRect(AbsoluteRect());
            form->PaintRects();
        }
    }
    if (rendered) ++FFramesRendered;
    if (FDiagnosticsActive) {
        stopwatch.Stop();
        // Ticks that did not render are counted too, which is why ticks per second and frames per
        // second can differ.
        FDiagnostics.AddFrame(stopwatch.ElapsedSeconds(), rendered);
    }
}

// Returns whether RenderFrame finished without throwing. Failures are caught here, so the timer
// keeps ticking.
bool TVelodraViewport::DrawingFrame() {
    FDrawing = true;
    bool rendered = false;
    try {
        RenderFrame();
        rendered = true;
        // After a success the same failure can be logged again.
        FLastFrameFailure.clear();
    } catch (...) {
        // Reported once: the timer would otherwise repeat it every frame.
        const std::string message = MessageOf(std::current_exception());
        // A failure is logged only when its message differs from the previous one.
        if (message != FLastFrameFailure) DebugLog(TLogLevel::Error, Format("ERROR: viewport frame failed: %s", message));
        FLastFrameFailure = message;
    }
    FDrawing = false;
    return rendered;
}

void TVelodraViewport::Paint() {
    if (!Visible() || FDrawing || !Context() || !FRenderer) return;
    // The tick rendered the frame it paints now.
    if (FTickPainting) {
        DrawFrame();
        return;
    }
    // With a fixed frame rate outside design time, the timer is started. While a tick runs, Paint
    // draws nothing. Otherwise it only shows the last frame, unless a manual request asks for a
    // render.
    if (FUseFixedFrameRate && !TVelodraContext::DesignTime()) {
        if (!FTimer->Active()) FTimer->SetActive(true);
        if (FTimerFramesInProgress.load() > 0) return;
        if (FTimer->Active() && !FManualRequest) {
            DrawFrame();
            return;
        }
    }
    // Manual rendering renders only for requests made through RenderManual.
    if (FManualRendering && !FManualRequest) {
        DrawFrame();
        return;
    }
    if (FLockRendering) return;
    // The result is ignored, so after a failed render DrawFrame shows whatever texture
    // FFrameSource still points at.
    DrawingFrame();
    DrawFrame();
}

void TVelodraViewport::DrawFrame() {
    TCanvas* canvas = Canvas();
    TTexture* frame = FrameTexture();
    // Before the first completed frame FFrameSource is null and nothing is drawn.
    if (!canvas || !frame) return;
    // The whole texture is stretched over the viewport's absolute rectangle at its opacity.
    canvas->DrawTexture(*frame, TRectF(0, 0, static_cast<float>(frame->Width()), static_cast<float>(frame->Height())),
                        AbsoluteRect(), AbsoluteOpacity());
    if (FDiagnosticsActive) DrawDiagnostics(*canvas);
}

// The statistics in white on a dimmed box at the top-left corner of the viewport.
void TVelodraViewport::DrawDiagnostics(TCanvas& ACanvas) {
    constexpr float Margin = 4.0f;
    const std::string text = FDiagnostics.Text();
    const TTextExtent extent = ACanvas.TextExtent(text);
    const TRectF area = AbsoluteRect();
    // The box fits the text plus a margin on each side.
    const TRectF box(area.Left, area.Top, area.Left + static_cast<float>(extent.Width) + 2 * Margin,
                     area.Top + static_cast<float>(extent.Height) + 2 * Margin);
    // A single black pixel is made once and stretched over the box at 0.6 opacity to dim it.
    static const std::unique_ptr<TBitmap> shade = [] {
        auto pixel = std::make_unique<TBitmap>(1, 1);
        pixel->Clear(TAlphaColors::Black);
        return pixel;
    }();
    // Intersect keeps the shade inside the viewport when the text is larger than it.
    ACanvas.DrawBitmap(*shade, TRectF(0, 0, 1, 1), box.Intersect(area), 0.6f);
    ACanvas.FillText(TRectF(box.Left + Margin, box.Top + Margin, area.Right, area.Bottom), text, TAlphaColors::White, 1.0f);
}

void TVelodraViewport::RenderManual() {
    // The request makes Paint render instead of reusing the last frame; TDone clears it on every
    // exit.
    FManualRequest = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FManualRequest};
    Invalidate();
    TCanvas* canvas = Canvas();
    // Without a canvas the frame is rendered into its texture only; if BeginScene fails, nothing
    // happens.
    if (!canvas || !canvas->BeginScene()) {
        if (!canvas) RenderFrame();
        return;
    }
    // The scene is ended on both paths, and a failure is rethrown after that.
    try {
        PaintTo(*canvas);
    } catch (...) {
        canvas->EndScene();
        throw;
    }
    canvas->EndScene();
}

TTexture* TVelodraViewport::FrameTexture() const {
    // Reads the composite texture of the renderer recorded at the end of the last completed frame.
    TVelodraTextureBitmap* bitmap = FFrameSource ? FFrameSource->GetCompositeTexture() : nullptr;
    return bitmap ? &bitmap->Texture() : nullptr;
}

std::unique_ptr<TBitmap> TVelodraViewport::MakeScreenshot() {
    TVelodraContext* context = FFrameSource ? FFrameSource->GetContext() : nullptr;
    // An empty bitmap is returned when there is no context or the copy fails, so the result is
    // never null.
    if (!context) return std::make_unique<TBitmap>();
    auto bitmap = std::make_unique<TBitmap>(context->Width(), context->Height());
    if (!context->CopyToBitmap(*bitmap, TRect{0, 0, context->Width(), context->Height()}))
        return std::make_unique<TBitmap>();
    return bitmap;
}

// ---- one frame ----

void TVelodraViewport::RenderFrame() {
    TVelodraContext* context = Context();
    if (!context) {
        DebugLog("rendering aborted - context not assigned");
        return;
    }
    if (FLockRendering) return;
    std::lock_guard lock(FLock);
    // Pending canvas drawing is flushed before the 3D pass. Render passes are set up lazily, when
    // the context has none.
    if (TCanvas* canvas = Canvas(); canvas && canvas->InScene()) {
        canvas->Flush();
        if (context->Passes().Count() == 0) UpdateRenderPasses();
    }
    // The global blending is saved here and restored at the end, on failure as well.
    const TBlendSetting blending = context->GetGlobalBlending();
    ITimerService* clock = TPlatformServices::TimerService();
    const double start = clock->GetTick();
    ApplyLightSettings(*context);
    context->ResetRenderPasses();
    TVelodraContext::ResetDrawCallDiagnostics();

    TRenderContext rendering;
    rendering.Viewport = this;
    // DefaultRendering draws the whole list without an opaque split; ListRendering draws the two
    // phases. ListRendering captures rendering by reference, so it is valid only during this call.
    rendering.DefaultRendering = [this] { DrawRenderingList(std::nullopt); };
    rendering.ListRendering = [this, &rendering] { DrawOpaqueThenTranslucent(rendering); };
    // The flattened tree is rebuilt every frame, so culling sees the current hierarchy.
    RebuildFrameRenderingList();

    // The camera is dereferenced without a check, so one must exist when a frame renders.
    TCamera* camera = CurrentCamera();
    const TMatrix3D cameraMatrix = camera->CameraMatrix();
    context->SetOriginalCameraMatrix(cameraMatrix);
    context->PreProcessing(&rendering);

    SetCurrentRenderer(FRenderer.get());
    TVelodraContext* main = FRenderer->GetContext();
    FRenderer->BeginMainRenderPass(cameraMatrix, camera->AngleOfView());
    // On a throw, the main pass is closed, the current renderer reset and blending restored before
    // rethrowing; FFrameSource keeps the previous frame's renderer.
    try {
        DrawOpaqueThenTranslucent(rendering);
    } catch (...) {
        FRenderer->EndMainRenderPass();
        SetCurrentRenderer(FRenderer.get());
        if (main) main->SetGlobalBlending(blending);
        throw;
    }
    FRenderer->EndMainRenderPass();
    main->PostProcessing(&rendering);

    FRenderTime += clock->GetTick() - start;
    ++FRenderCycles;
    main->SetGlobalBlending(blending);
    // Statistics close once at least 0.05 s of render time has built up. Example: 3 cycles in 0.06
    // s give 50 renders per second; only then are diagnostics copied and the counters reset.
    if (FRenderTime >= 0.05) {
        FRenderFPS = static_cast<float>(FRenderCycles / FRenderTime);
        if (FDiagnosticsActive) {
            FDiagnostics.PaintTime = FRenderTime;
            FDiagnostics.PaintCycles = FRenderCycles;
            FDiagnostics.PaintRate = FRenderFPS;
            FDiagnostics.Draws = TVelodraContext::DrawCallDiagnostics();
            FDiagnostics.RenderPasses = RenderPassCount();
            FDiagnostics.RenderingListSize = static_cast<int>(FRenderingList.size());
            FDiagnostics.RenderedObjects = FRenderedObjects;
            FDiagnostics.DisplayRefreshRate = FDisplayRefreshRate;
        }
        FRenderTime = 0;
        FRenderCycles = 0;
    }
    // The attached renderer, if any, supplies the texture; otherwise the current or main one does.
    IRenderPassRenderer* current = FCurrentRenderer ? FCurrentRenderer : FRenderer.get();
    IRenderPassRenderer* attached = current->GetAttachedRenderer();
    FFrameSource = attached ? attached : current;
}

// Example with a composite renderer, global illumination and emissive blur on, FXAA off and one
// extra pass: 2 + 3 + 1 + 0 + 1 = 7.
int TVelodraViewport::RenderPassCount() const {
    int count = 0;
    if (const auto* composite = dynamic_cast<const TCompositeRenderer*>(FRenderer.get())) {
        count = 2;
        if (FGlobalIllumDetail > 0 && FGlobalIllumSoftness > 0) count += 3;
        if (FEmissiveBlur > 0) ++count;
        if (FFXAA > 0 && composite->GetFXAACtrl()) ++count;
    }
    return count + static_cast<int>(FRenderPasses.size());
}

// Each phase runs only when its Begin call returns true, and TEnd closes it even on a throw.
// Compositing follows both phases when the renderer is composite.
void TVelodraViewport::DrawOpaqueThenTranslucent(TRenderContext& ARenderContext) {
    TRenderer& renderer = *FRenderer;
    if (renderer.BeginOpaqueRendering()) {
        struct TEnd {
            TRenderer& R;
            ~TEnd() { R.EndOpaqueRendering(); }
        } end{renderer};
        DrawRenderingList(true);
    }
    if (renderer.BeginTranslucentRendering()) {
        struct TEnd {
            TRenderer& R;
            ~TEnd() { R.EndTranslucentRendering(); }
        } end{renderer};
        DrawRenderingList(false);
    }
    if (auto* composite = dynamic_cast<TCompositeRenderer*>(&renderer)) composite->Composite(&ARenderContext);
}

void TVelodraViewport::DrawRenderingList(std::optional<bool> AOpaque) {
    std::lock_guard lock(FLock);
    // An empty list or a missing context returns before FRenderedObjects is reset, so the count
    // from the previous call stays.
    if (FRenderingList.empty()) return;
    TVelodraContext* context = Context();
    if (!context) return;
    const TMatrix3D view = context->CurrentCameraMatrix();
    // The frustum is rebuilt from the current matrices on each call, so each pass culls against
    // its own camera.
    FFrustum = BuildFrustum(context->CurrentProjectionMatrix(), view, EyeFromViewMatrix(view));
    context->SetFrustum(FFrustum);
    const TVelodraRenderPassController* controller = nullptr;
    if (auto* pass = dynamic_cast<TControllerRenderPass*>(context->GetCurrentRenderPass()))
        controller = pass->Controller();
    context->SetSceneBoundary(FSceneBounds);
    // The count covers this call only; with opaque and translucent drawn separately, it holds the
    // last phase's objects.
    FRenderedObjects = 0;
    // Iterates over a copy, so rendering that changes the list does not disturb the loop.
    // RenderFrame already holds FLock here, so the nested lock relies on FLock allowing re-entry
    // by the same thread.
    for (TControl3D* object : std::vector(FRenderingList)) {
        // With a value, only objects whose opacity matches it are drawn; nullopt draws them all.
        if (AOpaque && object->Opaque() != *AOpaque) continue;
        if (controller && controller->IsControlIgnored(object)) continue;
        if (!IsRenderable(object)) continue;
        RenderObject(object);
    }
}

void TVelodraViewport::RenderObject(TControl3D* AObject) {
    try {
        AObject->RenderInternal();
        ++FRenderedObjects;
    } catch (...) {
        // Left out of later frames until the scene changes; said once.
        FFailedControls.insert(AObject);
        DebugLog(TLogLevel::Error, Format("ERROR: rendering of \"%s\" (%s) failed and is disabled: %s", AObject->Name(),
                        AObject->ClassName(), MessageOf(std::current_exception())));
    }
}

bool TVelodraViewport::IsControlFailed(const TControl3D* AControl) const { return FFailedControls.contains(AControl); }

bool TVelodraViewport::IsRenderable(TControl3D* AObject) const {
    if (!AObject || FFailedControls.contains(AObject)) return false;
    const bool designTime = TVelodraContext::DesignTime();
    // Hidden objects are drawn only at design time and only when they are unlocked.
    if (!AObject->Visible() && !(designTime && !AObject->Locked())) return false;
    if (IsAlwaysRenderable(AObject)) return true;
    TBoundingBox bounds;
    if (const auto* engineObject = dynamic_cast<const TVelodraControl*>(AObject)) {
        // Engine controls can opt out of culling through FrustumCullingCheck; at design time, or
        // with culling off, everything is drawn.
        if (designTime || !FFrustumCulling || !engineObject->FrustumCullingCheck()) return true;
        bounds = engineObject->GetAbsoluteBoundingBox();
    } else {
        if (designTime || !FFrustumCulling) return true;
        bounds = AObject->GetGlobalBounds();
    }
    // Tests against the frustum built by the latest DrawRenderingList call.
    return FrustumContainsBox(FFrustum, bounds);
}

// ---- the rendering list ----

void TVelodraViewport::RebuildRenderingList() {
    // Lists only the direct children, and it is the only place where failed controls are cleared.
    if (IsUpdating()) return;
    std::lock_guard lock(FLock);
    FRenderingList.clear();
    FFailedControls.clear();
    for (TSceneObject* child : ChildList())
        if (auto* control = dynamic_cast<TControl3D*>(child)) AddToRenderingList(control, false);
}

// Per-frame rebuild: it lists the whole tree and keeps the failure set.
void TVelodraViewport::RebuildFrameRenderingList() {
    if (IsUpdating()) return;
    std::lock_guard lock(FLock);
    FRenderingList.clear();
    for (TSceneObject* child : ChildList())
        if (auto* control = dynamic_cast<TControl3D*>(child)) AddToRenderingList(control, true);
}

void TVelodraViewport::AddToRenderingList(TControl3D* AObject, bool ARecursive) {
    // Sky boxes go to the front, so several sky boxes end up in the reverse of the order they were
    // added in.
    if (IsSkyBox(AObject)) FRenderingList.insert(FRenderingList.begin(), AObject);
    else FRenderingList.push_back(AObject);
    if (!ARecursive) return;
    // The list holds the whole tree, so that each object is culled on its own: an object's own list
    // stays empty and drawing it draws nothing else.
    AObject->ClearRenderingList();
    // A hidden object is listed itself, but its children are not.
    if (!AObject->Visible()) return;
    for (TSceneObject* child : AObject->ChildList())
        if (auto* control = dynamic_cast<TControl3D*>(child)) AddToRenderingList(control, true);
}

} // namespace velodra
