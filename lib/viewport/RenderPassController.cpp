/*
 * Gives one extra drawing step of a viewport frame its renderer, material and settings, and links
 * it to the viewport found up the parent or owner chain. FRenderer reaches either the owned
 * renderer (FOwnedRenderer) or a borrowed one, and that renderer's context is where the pass
 * draws. The pass object itself sits in the viewport context's dictionary under FId and is
 * refreshed by UpdateRenderPass. DoBeginRendering and BeginRenderPassRendering save the camera
 * matrix and swap in this renderer as the viewport's current one; DoEndRendering and
 * EndRenderPassRendering restore them, so each begin needs its end. View and projection matrices
 * are cached and rebuilt only after their recalculation flags are raised.
 */
#include "viewport/RenderPassController.hpp"

#include "viewport/ControllerRenderPass.hpp"

#include "context/Context.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/scene/Control3D.hpp"

#include <cmath>
#include <numbers>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassController, "Viewport.RenderPass")

namespace {

int RoundToInt(double AValue) { return static_cast<int>(Round(AValue)); }

// Yields nullptr for a viewport that is not a component; callers then skip the free-notification
// link, so such a viewport's removal never reaches Notification.
TComponent* AsComponent(IRenderPassViewport* AViewport) { return dynamic_cast<TComponent*>(AViewport); }

// Maps the unit cube onto texture space: x, y and z scaled by 0.5, then moved by 0.5.
TMatrix3D BiasMatrix() {
    TMatrix3D m;
    m.M[0][0] = m.M[1][1] = m.M[2][2] = 0.5f;
    // The translation sits in row 3, so a point taken as a row vector maps x = -1 to -1 * 0.5 +
    // 0.5 = 0, and x = 1 to 1.
    m.M[3][0] = m.M[3][1] = m.M[3][2] = 0.5f;
    m.M[3][3] = 1.0f;
    return m;
}

} // namespace

// Both control lists exist from here on, so IsControlIgnored and Notification dereference them
// without checks; the viewport, renderer and shader come only with AfterConstruction.
TVelodraRenderPassController::TVelodraRenderPassController(TComponent* AOwner, const std::string& AId)
    : TVelodraController(AOwner), FId(AId), FAllowedControls(std::make_unique<TVelodraManagedControls>()),
      FIgnoredControls(std::make_unique<TVelodraManagedControls>()) {}

TVelodraRenderPassController::~TVelodraRenderPassController() {
    Destroying();
    FEnabled = false;
    // Detaching unregisters the controller and frees its pass; a viewport on its way out has already
    // let its controllers go.
    try {
        if (FViewport && !FViewport->IsViewportDestroying()) SetViewport(nullptr);
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, Format("<ERROR> %s - detaching from the viewport failed: %s", ClassName(), e.what()));
    }
    // Cleared even when the detach threw or was skipped, so nothing later in teardown reaches the
    // viewport; the owned renderer goes last, and a borrowed one is left to its owner.
    FViewport = nullptr;
    FreeOwnedRenderer();
}

void TVelodraRenderPassController::AfterConstruction() {
    InitDefaults();
    // InitDefaults must run first because it finds the viewport; CreateRenderer and ResetRenderer
    // both return at once without one, leaving such a controller without a renderer until
    // SetViewport makes one.
    CreateRenderer();
    // For an owned renderer this goes on through RecreateRenderer into CreateRenderer again, so
    // the renderer made one line above is replaced by a new one of the same type.
    ResetRenderer();
    MarkMatricesForRecalculation();
    FTextureMatrix = TMatrix3D::Identity();
    FBiasMatrix = BiasMatrix();
}

void TVelodraRenderPassController::InitDefaults() {
    FType = TRenderPassType::Pre;
    FMethod = TRenderPassMethod::RenderListToFBO;
    FRenderProc = TRenderPassRenderingProc::DefaultRendering;
    FIterations = 1;
    FOverwriteViewportSize = FScaleViewportSize = FUseRealViewportSize = false;
    FOverwriteColor = false;
    FBackgroundColor = 0;
    FRendererType = TRendererType::ForwardRenderer;
    // Renderers start without emissive blur and global illumination; these flags reach the
    // renderer class in CreateRenderer.
    FRendererFlags = {TRendererFlag::IgnoreEmissiveBlur, TRendererFlag::IgnoreGlobalIllum};
    FBlendings = {};
    FTextureMatrix = TMatrix3D::Identity();
    FBiasMatrix = BiasMatrix();
    MarkMatricesForRecalculation();
    FViewport = FindEnclosingViewport();
    if (FViewport) {
        TakeSizeFromViewport();
        // Registers for the viewport's removal, which Notification then handles by detaching.
        if (TComponent* c = AsComponent(FViewport)) FreeNotification(c);
    }
    // CreateShader is pure virtual; the call reaches the subclass override only because
    // InitDefaults runs from AfterConstruction on a fully built object, never from the
    // constructor.
    SetShader(CreateShader());
}

IRenderPassViewport* TVelodraRenderPassController::FindEnclosingViewport() const {
    const TComponent* at = Owner();
    // The walk starts at the owner, not at the controller itself. At each step a scene parent wins
    // over the owner, so an object parented under a viewport but owned by a form still finds the
    // viewport; the walk yields nullptr when both links run out.
    while (at) {
        if (auto* viewport = dynamic_cast<IRenderPassViewport*>(const_cast<TComponent*>(at))) return viewport;
        const auto* object = dynamic_cast<const TSceneObject*>(at);
        at = object && object->Parent() ? object->Parent() : at->Owner();
    }
    return nullptr;
}

void TVelodraRenderPassController::TakeSizeFromViewport() {
    // Rounds the viewport's float size, so 800.4 x 600.6 becomes 800 x 601, and takes the scale
    // unchanged.
    FViewportSize = {RoundToInt(FViewport->GetWidth()), RoundToInt(FViewport->GetHeight())};
    FViewportScale = FViewport->GetViewportScale();
}

// ---- renderer ----

TVelodraContext* TVelodraRenderPassController::RendererContext() const {
    return FRenderer ? FRenderer->GetContext() : nullptr;
}

void TVelodraRenderPassController::FreeOwnedRenderer() {
    // Clears FRenderer only when it points at the owned renderer, so a borrowed renderer stays in
    // use; FOwnsRenderer itself is left as it was.
    if (FOwnsRenderer && FRenderer == FOwnedRenderer.get()) FRenderer = nullptr;
    FOwnedRenderer.reset();
}

void TVelodraRenderPassController::CreateRenderer() {
    if (!FViewport) return;
    // The old owned renderer is freed before the lookup, so a throw below leaves no owned renderer
    // while FOwnsRenderer is already true.
    FreeOwnedRenderer();
    FOwnsRenderer = true;
    const TRendererClass& rendererClass = RendererClass(FRendererType);
    // An empty class from RendererClass means the type has no registered renderer; the exception
    // names the pass id.
    if (!rendererClass) throw Exception("renderer type not supported in render-pass " + FId);
    FOwnedRenderer = rendererClass(FId, this, FRendererFlags);
    FRenderer = FOwnedRenderer.get();
}

void TVelodraRenderPassController::SetBorrowedRenderer(IRenderPassRenderer* ARenderer) {
    FreeOwnedRenderer();
    // With the flag off, RecreateRenderer keeps this renderer and only applies it, instead of
    // building an owned one.
    FOwnsRenderer = false;
    FRenderer = ARenderer;
}

void TVelodraRenderPassController::SetRendererType(TRendererType AValue) {
    FRendererType = AValue;
    FreeOwnedRenderer();
    // A borrowed renderer is dropped as well, so changing the type always ends borrowing; the new
    // owned renderer appears only when a viewport is set.
    if (!FOwnsRenderer) FRenderer = nullptr;
    CreateRenderer();
}

void TVelodraRenderPassController::ApplyRenderer() {
    if (FRenderer) FRenderer->Apply();
}

void TVelodraRenderPassController::ResizeRenderer(TPoint ASize, float AScale) {
    if (FRenderer) FRenderer->Resize(ASize, AScale);
}

void TVelodraRenderPassController::SetRendererColor(const TAlphaColorF& AColor) {
    if (FRenderer) FRenderer->SetColor(AColor);
}

void TVelodraRenderPassController::RecreateRenderer(int, int) {
    // An owned renderer is rebuilt whole and a borrowed one is kept; either way, Apply runs on the
    // result.
    if (!FRenderer || FOwnsRenderer) CreateRenderer();
    ApplyRenderer();
}

void TVelodraRenderPassController::ResetRenderer() {
    if (!FViewport) return;
    // The current renderer is reset before RecreateRenderer replaces an owned one, so even a
    // renderer about to be freed sees Reset.
    if (FRenderer) FRenderer->Reset();
    const float scale = FViewport->GetViewportScale();
    RecreateRenderer(RoundToInt(FViewport->GetWidth() * scale), RoundToInt(FViewport->GetHeight() * scale));
}

void TVelodraRenderPassController::UpdateRendererColor() {
    if (!FRenderer) return;
    // Priority goes to the controller's own background when FOverwriteColor is set, then to the
    // viewport's color, then to opaque black. BeginSetup calls this on each pass, so a changed
    // viewport color reaches the renderer on the next pass.
    if (FOverwriteColor)
        SetRendererColor(TAlphaColorF::FromAlphaColor(FBackgroundColor));
    else if (FViewport)
        SetRendererColor(TAlphaColorF::FromAlphaColor(FViewport->GetColor()));
    else
        SetRendererColor(TAlphaColorF(0, 0, 0, 1));
}

void TVelodraRenderPassController::SetOverwriteColor(bool AValue) {
    FOverwriteColor = AValue;
    UpdateRendererColor();
}

void TVelodraRenderPassController::SetBackgroundColor(TAlphaColor AValue) {
    FBackgroundColor = AValue;
    UpdateRendererColor();
}

TFrameBufferObject* TVelodraRenderPassController::GetFBO() const {
    TVelodraContext* context = RendererContext();
    // This is the renderer context's default frame buffer, not one held by the controller; it is
    // nullptr without a renderer or context.
    return context ? context->DefaultFrameBuffer() : nullptr;
}

TVelodraTextureBitmap* TVelodraRenderPassController::GetFBOTexture() const {
    return FRenderer ? FRenderer->GetCompositeTexture() : nullptr;
}

// ---- material ----

void TVelodraRenderPassController::SetShader(std::unique_ptr<TVelodraRenderPassMaterialSource> AValue) {
    FShader = std::move(AValue);
}

void TVelodraRenderPassController::SetInputPass(TVelodraRenderPassController* APass) {
    if (!FShader) return;
    // The old pass loses its free notification only when a different pass replaces it, so setting
    // the same pass twice keeps the link; without a shader the call does nothing.
    if (TVelodraRenderPassController* old = FShader->GetInputPass(); old && old != APass) RemoveFreeNotification(old);
    // Lets Notification clear the input pass when that controller is freed.
    if (APass) FreeNotification(APass);
    FShader->SetInputPass(APass);
}

TVelodraRenderPassController* TVelodraRenderPassController::GetInputPass() const {
    return FShader ? FShader->GetInputPass() : nullptr;
}

// ---- settings that reach the viewport ----

void TVelodraRenderPassController::SetViewport(IRenderPassViewport* AValue) {
    if (FViewport && FViewport != AValue) {
        // The old viewport drops this controller and its removal notice before anything else
        // changes.
        FViewport->RemoveRenderPass(this);
        if (TComponent* c = AsComponent(FViewport)) RemoveFreeNotification(c);
    }
    // Runs while FViewport still names the old viewport, so the pass under the current id leaves
    // that viewport's context. Passing the same viewport again also drops the pass, and
    // UpdateRenderPass adds it back when next run.
    RemoveViewportPasses(FId, FId);
    FViewport = AValue;
    if (!FViewport) return;
    if (TComponent* c = AsComponent(FViewport)) FreeNotification(c);
    // A size set earlier is kept; only a zero width, height or scale is replaced by the viewport's
    // values.
    if (FViewportSize.X == 0 || FViewportSize.Y == 0 || FViewportScale == 0) TakeSizeFromViewport();
    if (!FRenderer) CreateRenderer();
    if (FRenderer) ResizeRenderer(FViewportSize, FViewportScale);
    ResetRenderer();
    // Registration comes last, after the renderer exists and has been sized and reset.
    FViewport->AddRenderPass(this);
}

void TVelodraRenderPassController::SetViewportSizeAndScaleWithoutResize(IRenderPassViewport* AViewport, TPoint ASize,
                                                                       float AScale) {
    FViewportSize = ASize;
    FViewportScale = AScale;
    // A null viewport keeps the current one. A new one is taken without a free notification or a
    // renderer resize, and the matrices are rebuilt on the next query.
    if (AViewport) FViewport = AViewport;
    MarkMatricesForRecalculation();
}

void TVelodraRenderPassController::SetViewportSize(TPoint AValue) {
    FViewportSize = AValue;
    MarkMatricesForRecalculation();
    // Unlike SetViewportWidth and SetViewportHeight, which only mark the matrices stale, this also
    // resizes the renderer.
    ResizeRenderer(FViewportSize, FViewportScale);
}

void TVelodraRenderPassController::SetViewportWidth(int AValue) {
    FViewportSize.X = AValue;
    MarkMatricesForRecalculation();
}

void TVelodraRenderPassController::SetViewportHeight(int AValue) {
    FViewportSize.Y = AValue;
    MarkMatricesForRecalculation();
}

void TVelodraRenderPassController::UpdateOnResize() {
    MarkMatricesForRecalculation();
    if (!FViewport) return;
    // Replaces any size set by hand with the viewport's, even when FOverwriteViewportSize is on.
    TakeSizeFromViewport();
    ResetRenderer();
}

void TVelodraRenderPassController::SetId(const std::string& AValue) {
    const std::string old = FId;
    FId = AValue;
    // Both ids leave the context. Renaming "Blur" to "Glow", for example, drops the "Blur" pass
    // and any pass already under "Glow", so UpdateRenderPass builds a fresh one under the new id.
    if (old != AValue) RemoveViewportPasses(old, AValue);
    // An empty id makes no pass, so the viewport is not asked to rebuild.
    if (!AValue.empty() && FViewport) FViewport->UpdateRenderPasses();
}

void TVelodraRenderPassController::Set_Type(TRenderPassType AValue) {
    FType = AValue;
    if (!FId.empty() && FViewport) FViewport->UpdateRenderPasses();
}

void TVelodraRenderPassController::SetName(const std::string& AName) {
    TVelodraController::SetName(AName);
    // At design time the id follows the component name.
    if (TVelodraContext::DesignTime()) SetId(AName);
}

void TVelodraRenderPassController::RemoveContextPasses(TVelodraContext* AContext, const std::string& AOldId,
                                                       const std::string& ANewId) {
    // Nothing is removed without a context or with an empty dictionary.
    if (!AContext || AContext->Passes().Count() == 0) return;
    AContext->Passes().Remove(AOldId);
    AContext->Passes().Remove(ANewId);
}

void TVelodraRenderPassController::RemoveViewportPasses(const std::string& AOldId, const std::string& ANewId) {
    if (FViewport) RemoveContextPasses(FViewport->GetContext(), AOldId, ANewId);
}

void TVelodraRenderPassController::UpdateRenderPass() {
    // A controller not yet linked first attaches itself to the enclosing viewport, with all of
    // SetViewport's set-up.
    if (!FViewport) {
        IRenderPassViewport* viewport = FindEnclosingViewport();
        if (!viewport) return;
        SetViewport(viewport);
    }
    TVelodraContext* viewportContext = FViewport->GetContext();
    // Internal passes are run by their renderer and stay out of the dictionary; without either
    // context no pass is made.
    if (!viewportContext || !RendererContext() || IsInternalRenderPass()) return;
    TRenderPass* pass = viewportContext->Passes().Find(FId);
    if (!pass) {
        // The pass draws on the renderer's context but is stored in the viewport context's
        // dictionary under FId.
        pass = viewportContext->Passes().Add(std::make_unique<TControllerRenderPass>(RendererContext(), this));
        static_cast<TControllerRenderPass*>(pass)->TakeSettingsFrom(*this);
        if (FType == TRenderPassType::Intermediate) viewportContext->AddIntermediatePass(pass);
    }
    auto* own = dynamic_cast<TControllerRenderPass*>(pass);
    // A pass under this id that is not a TControllerRenderPass is left untouched, and
    // SetupRenderPass is not called for it.
    if (!own) return;
    own->TakeSettingsFrom(*this);
    // Settings are copied on every update; subclasses then adjust the pass in SetupRenderPass.
    SetupRenderPass(own);
}

std::unique_ptr<TRenderPass> TVelodraRenderPassController::CreateRenderPassInstance(TVelodraContext*) {
    // The pass is built on the renderer's context, whatever context is passed.
    if (!RendererContext()) return nullptr;
    auto pass = std::make_unique<TControllerRenderPass>(RendererContext(), this);
    pass->TakeSettingsFrom(*this);
    return pass;
}

// ---- frame ----

void TVelodraRenderPassController::BeginSetup(int ACount, TRenderPass* APass) {
    // Marks the cached view matrix stale so that GetViewMatrix reads the camera afresh for this
    // pass.
    FRecalcViewMatrix = true;
    TVelodraContext* context = RendererContext();
    if (!context) return;
    // Saved after OnBeginRender has run in DoBeginRendering, so a camera set by that handler is
    // the one EndSetup restores.
    FPrevViewMatrix = context->CurrentCameraMatrix();
    FPrevProjMatrix = context->CurrentProjectionMatrix();
    UpdateRendererColor();
    if (OnBeginSetup) OnBeginSetup(this, context, ACount, APass);
}

void TVelodraRenderPassController::EndSetup(int ACount, TRenderPass* APass) {
    // Runs before the camera is restored, so the handler still sees this pass's camera; it fires
    // only with a renderer.
    if (OnEndSetup && FRenderer) OnEndSetup(this, RendererContext(), ACount, APass);
    FRecalcViewMatrix = true;
    if (TVelodraContext* context = RendererContext()) context->SetCameraMatrix(FPrevViewMatrix);
}

void TVelodraRenderPassController::DoBeginRendering(TVelodraContext*, int ACount, TRenderPass* APass) {
    if (OnBeginRender && FRenderer) OnBeginRender(this, RendererContext(), ACount, APass);
    // OnBeginRender fires before setup, while the cached view matrix may still come from the
    // previous pass.
    BeginSetup(ACount, APass);
}

void TVelodraRenderPassController::DoEndRendering(TVelodraContext*, int ACount, TRenderPass* APass) {
    EndSetup(ACount, APass);
    // Fires after EndSetup, so the camera is already restored. Unlike the other three handlers, it
    // fires even with no renderer, and then gets a null context.
    if (OnEndRender) OnEndRender(this, RendererContext(), ACount, APass);
}

void TVelodraRenderPassController::BindRenderer() {
    TVelodraContext* context = RendererContext();
    if (!context) return;
    // The default buffer is bound before scene rendering begins; UnbindRenderer undoes the two
    // steps in reverse order.
    context->BindDefaultBuffer();
    context->BeginSceneRendering();
}

void TVelodraRenderPassController::UnbindRenderer() {
    TVelodraContext* context = RendererContext();
    if (!context) return;
    context->EndSceneRendering();
    context->UnbindDefaultBuffer();
}

void TVelodraRenderPassController::BeginRenderPassRendering(TVelodraContext*, bool, float, int) {
    TVelodraContext* context = RendererContext();
    if (!FViewport || !context) return;
    // The renderer that was current before this pass is kept for EndRenderPassRendering, which
    // puts it back; lights are applied to this renderer's context.
    FPreviousRenderer = FViewport->GetCurrentRenderer();
    FViewport->SetCurrentRenderer(FRenderer);
    FViewport->ApplyLightSettings(*context);
    BindRenderer();
}

void TVelodraRenderPassController::EndRenderPassRendering(TVelodraContext*) {
    if (!RendererContext()) return;
    UnbindRenderer();
    // Without a viewport the buffer is still unbound, but the previous renderer is not restored.
    if (!FViewport) return;
    FViewport->SetCurrentRenderer(FPreviousRenderer);
    // The viewport copies the frame from the renderer the last post pass attached.
    if (FType == TRenderPassType::Post && FPreviousRenderer) FPreviousRenderer->SetAttachedRenderer(FRenderer);
}

TPoint TVelodraRenderPassController::ComputeRenderingSize(TVelodraContext*, int AWidth, int AHeight) const {
    TVelodraContext* context = RendererContext();
    // Returns 0 x 0 without a renderer context.
    if (!context) return {};
    // Suppose a request of 800 x 600 with FScaleViewportSize set and a viewport scale of 0.5: it
    // becomes 400 x 300, and a context scale of 2 then gives 800 x 600. FOverwriteViewportSize
    // replaces the request with FViewportSize, and a width or height below 1 falls back to the
    // context's size.
    TPoint size{AWidth, AHeight};
    if (FOverwriteViewportSize)
        size = FViewportSize;
    else if (AWidth < 1 || AHeight < 1)
        size = {context->Width(), context->Height()};
    if (FScaleViewportSize) size = {RoundToInt(size.X * FViewportScale), RoundToInt(size.Y * FViewportScale)};
    return {RoundToInt(size.X * context->Scale()), RoundToInt(size.Y * context->Scale())};
}

void TVelodraRenderPassController::RenderToContext(TVelodraContext*, TTexture* ATexture, TPoint, const TRect& ARect) {
    TVelodraContext* context = RendererContext();
    if (!context) return;
    const bool designTime = TVelodraContext::DesignTime();
    // Only RectToFBO draws at run time. At design time, other methods go on with no texture, and
    // the texture check below does not apply then.
    if (FMethod != TRenderPassMethod::RectToFBO) {
        if (!designTime)
            throw Exception(FMethod == TRenderPassMethod::RenderListToFBO
                                ? "TRenderPassMethod.RenderListToFBO failed - unsupported for rendering branch"
                                : "TRenderPassMethod.<unknown> failed - unsupported for rendering branch");
        ATexture = nullptr;
    }
    if (!ATexture && !designTime) throw Exception("RenderToContext failed - invalid destination texture");
    // A failed begin draws nothing; once it succeeds, every path, thrown or not, ends scene
    // rendering.
    if (!context->BeginSceneRendering()) return;
    try {
        // The corners are the rectangle's own: a rectangle of the same size elsewhere needs new ones.
        if (!FRectVBuffer || ARect != FRectLast) {
            // Each vertex has two attributes, position and first texture coordinate, for the four
            // corners of the quad.
            FRectVBuffer = std::make_unique<TVertexBuffer>(TVertexFormats{TVertexFormat::Vertex, TVertexFormat::TexCoord0}, 4);
            const auto l = static_cast<float>(ARect.Left), t = static_cast<float>(ARect.Top);
            const auto r = static_cast<float>(ARect.Right), b = static_cast<float>(ARect.Bottom);
            // For a rect of (0, 0, 256, 128), the corners are (0,0), (256,0), (0,128) and
            // (256,128), in strip order.
            const TPoint3D corners[4] = {{l, t, 0}, {r, t, 0}, {l, b, 0}, {r, b, 0}};
            // The top edge samples v = 1 and the bottom v = 0, so the texture is flipped
            // vertically against the rect's rows.
            const TPointF uvs[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
            for (int i = 0; i < 4; ++i) {
                FRectVBuffer->SetVertex(i, corners[i]);
                FRectVBuffer->SetTexCoord(0, i, uvs[i]);
            }
            // The two triangles of the strip 0-1-2-3: the batch draw knows no strips of the
            // caller's vertices.
            FRectIBuffer = std::make_unique<TIndexBuffer>(6, TIndexFormat::UInt16);
            const std::uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
            for (int i = 0; i < 6; ++i) FRectIBuffer->SetIndex(i, indices[i]);
            FRectLast = ARect;
        }
        // Without a valid material nothing is drawn: silently at design time, and with an
        // exception at run time.
        TVelodraRenderPassMaterial* material = FShader ? FShader->GetValidMaterial() : nullptr;
        if (material) {
            context->SetMatrix(TMatrix3D::Identity());
            // A flat 2D draw with depth test, depth write and scissor off, so the rectangle covers
            // whatever the target holds.
            context->SetContextStates({TContextState::cs2DScene, TContextState::csZTestOff, TContextState::csZWriteOff,
                                       TContextState::csScissorOff, TContextState::csFrontFace});
            // The context's blend settings are saved and restored on both the normal and the
            // throwing path, so the pass's FBlendings never carry into later drawing.
            const TBlendSettings saved = context->GetBlendings();
            context->SetBlendings(FBlendings);
            // Inside the pass the context applies the pass material itself; drawn on its own, the
            // rectangle brings its material along.
            TRenderPass* current = context->GetCurrentRenderPass();
            TMaterial* drawMaterial = current && current->ControllerMaterial() == material ? nullptr : material;
            try {
                context->DrawTriangles(*FRectVBuffer, *FRectIBuffer, drawMaterial, 1.0f);
            } catch (...) {
                context->SetBlendings(saved);
                throw;
            }
            context->SetBlendings(saved);
        } else if (!designTime) {
            throw Exception("pass-controller: failed to render to context - missing material shader");
        }
    } catch (...) {
        context->EndSceneRendering();
        throw;
    }
    context->EndSceneRendering();
}

// ---- matrices ----

TMatrix3D TVelodraRenderPassController::GetViewMatrix() {
    // Without a renderer this returns identity and leaves the cache untouched.
    return FRenderer ? GetViewMatrix(RendererContext()) : TMatrix3D::Identity();
}

TMatrix3D TVelodraRenderPassController::GetViewMatrix(TVelodraContext* AContext) {
    if (FRecalcViewMatrix) {
        // Sources are tried in order: the viewport's camera, the renderer context's camera, the
        // given context's camera, then identity. The result, identity included, stays cached until
        // BeginSetup, EndSetup or MarkMatricesForRecalculation raises the flag.
        if (FViewport)
            FViewMatrix = FViewport->GetCurrentCameraMatrix();
        else if (TVelodraContext* context = RendererContext())
            FViewMatrix = context->CurrentCameraMatrix();
        else if (AContext)
            FViewMatrix = AContext->CurrentCameraMatrix();
        else
            FViewMatrix = TMatrix3D::Identity();
        FRecalcViewMatrix = false;
    }
    return FViewMatrix;
}

TMatrix3D TVelodraRenderPassController::GetProjectionMatrix() { return GetProjectionMatrix(RendererContext()); }

TMatrix3D TVelodraRenderPassController::GetProjectionMatrix(TVelodraContext*) {
    // Only MarkMatricesForRecalculation raises this flag. Unlike the view matrix, the projection
    // therefore stays cached across passes until a size setter or UpdateOnResize runs.
    if (!FRecalcProjMatrix) return FProjMatrix;
    TVelodraContext* context = RendererContext();
    if (FOverwriteViewportSize) {
        const float angle = FViewport ? FViewport->GetCurrentCameraAngleOfView() : 45.0f;
        const float aspect = FViewportSize.Y == 0 ? 1.0f : static_cast<float>(FViewportSize.X) / static_cast<float>(FViewportSize.Y);
        const float nearPlane = context ? context->NearPlane() : TVelodraContext::DefaultNearPlane();
        const float farPlane = context ? context->FarPlane() : TVelodraContext::DefaultFarPlane();
        // A 1024 x 512 size and a 45-degree camera, for example, give a field of view of about
        // 0.785 radians and an aspect of 2; a height of 0 falls back to an aspect of 1.
        FProjMatrix = TMatrix3D::CreatePerspectiveFovRH(angle * std::numbers::pi_v<float> / 180.0f, aspect, nearPlane, farPlane);
    } else if (context) {
        FProjMatrix = context->CurrentProjectionMatrix();
    } else {
        // Identity is returned without caching, so a later call retries once a renderer context
        // exists.
        return TMatrix3D::Identity();
    }
    FRecalcProjMatrix = false;
    return FProjMatrix;
}

TMatrix3D TVelodraRenderPassController::GetTextureMatrix(TVelodraContext*, bool AUseBias) const {
    // With the identity texture matrix set in AfterConstruction, the biased result equals the bias
    // matrix.
    return AUseBias ? FTextureMatrix * FBiasMatrix : FTextureMatrix;
}

TMatrix3D TVelodraRenderPassController::GetCurrentModelViewProjectionMatrix() const {
    TVelodraContext* context = RendererContext();
    return context ? context->CurrentModelViewProjectionMatrix() : TMatrix3D::Identity();
}

// ---- outputs ----

TTexture* TVelodraRenderPassController::GetOutputTexture() const {
    // Without a viewport this is nullptr even when the renderer holds a composite texture, and
    // every such call logs a warning.
    TVelodraTextureBitmap* bitmap = FViewport ? GetFBOTexture() : nullptr;
    if (!bitmap) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> %s - Output-Texture not assigned, maybe because Viewport not linked", ClassName()));
        return nullptr;
    }
    return &bitmap->Texture();
}

// ---- controls ----

namespace {

// Lists ACtrl and, below it, every owned 3D control not listed yet.
void ListWithOwnedControls(TVelodraManagedControls& AList, TControl3D* ACtrl, TComponent& ANotified) {
    // The membership check stops repeats and ownership cycles. Each listed control gets a free
    // notification, so its removal reaches Notification and it leaves the list.
    if (!ACtrl || AList.Contains(ACtrl)) return;
    AList.Add(ACtrl);
    ANotified.FreeNotification(ACtrl);
    for (TComponent* owned : ACtrl->ComponentList())
        if (auto* control = dynamic_cast<TControl3D*>(owned)) ListWithOwnedControls(AList, control, ANotified);
}

} // namespace

void TVelodraRenderPassController::AllowControl(TControl3D* ACtrl) { ListWithOwnedControls(*FAllowedControls, ACtrl, *this); }

void TVelodraRenderPassController::IgnoreControl(TControl3D* ACtrl) { ListWithOwnedControls(*FIgnoredControls, ACtrl, *this); }

bool TVelodraRenderPassController::IsControlIgnored(const TControl3D* ACtrl) const {
    if (!ACtrl) return true;
    // A non-empty allow list acts as a whitelist, and the ignore list still applies on top. With
    // allowed {A} and ignored {A}, A is ignored, and any other control B is ignored for not being
    // allowed. With an empty allow list only the ignore list counts, and a null control is always
    // ignored.
    if (FAllowedControls->Count() > 0 && !FAllowedControls->Contains(ACtrl)) return true;
    return FIgnoredControls->Contains(ACtrl);
}

void TVelodraRenderPassController::EnsureAllowedControls() {
    // Builds a list only when it is missing, leaving an existing one and its entries as they are.
    if (!FAllowedControls) FAllowedControls = std::make_unique<TVelodraManagedControls>();
}

void TVelodraRenderPassController::EnsureIgnoredControls() {
    if (!FIgnoredControls) FIgnoredControls = std::make_unique<TVelodraManagedControls>();
}

void TVelodraRenderPassController::Notification(TComponent* AComponent, TOperation AOperation) {
    TVelodraController::Notification(AComponent, AOperation);
    if (AOperation != TOperation::opRemove) return;
    if (FViewport && AsComponent(FViewport) == AComponent) {
        // While the controller is being destroyed only the pointer is dropped; otherwise the full
        // detach of SetViewport runs.
        if (IsDestroying())
            FViewport = nullptr;
        else
            SetViewport(nullptr);
    }
    // Clears the input pass without removing a free notification.
    if (FShader && FShader->GetInputPass() == AComponent) FShader->SetInputPass(nullptr);
    // Both lists are told of every removal, whether or not the component was listed.
    FAllowedControls->RemovalNotification(AComponent);
    FIgnoredControls->RemovalNotification(AComponent);
}

} // namespace velodra
