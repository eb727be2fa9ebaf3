/*
 * Implements the engine's 3D context on top of TContext3D: construction and default render
 * targets, process-wide settings held in one static TContextGlobals, capability queries routed to
 * the default context class, and scene bracketing. BeginSceneRendering and EndSceneRendering must
 * pair up; each begin takes the canvas lock, and the global nesting count decides when draw
 * statistics reset and when CurrentRendering is cleared. Draw calls go through DrawPrimitives,
 * which publishes the per-call command. DoDrawPrimitives then applies the current render pass's
 * material and redraws once for each intermediate pass. Render passes are run by stage through
 * DoProcessing and ExecuteRenderPass, which always close the scene they open.
 */
#include "context/Context.hpp"

#include "context/ContextGlobals.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/context/Material.hpp"
#include "platform/context/Texture.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/sys/CanvasLock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraContext, "Velodra.Context")

namespace detail {
// A function-local static, so the globals exist on first use regardless of the order in which
// other statics start up.
TContextGlobals& Globals() {
    static TContextGlobals g;
    return g;
}
} // namespace detail

using detail::Globals;

namespace {

// Out-of-range indices fold onto the ends instead of failing: -1 uses plane 0 and 9 uses plane 7.
int ClampPlaneIndex(int AIndex) { return std::clamp(AIndex, 0, 7); }

TVelodraPrimitivesKind ToVelodraKind(TPrimitivesKind AKind) {
    switch (AKind) {
    case TPrimitivesKind::Points: return TVelodraPrimitivesKind::Points;
    case TPrimitivesKind::Lines: return TVelodraPrimitivesKind::Lines;
    case TPrimitivesKind::Triangles: return TVelodraPrimitivesKind::Triangles;
    }
    // Reached only for a value outside the listed enumerators.
    return TVelodraPrimitivesKind::Triangles;
}

} // namespace

// ---- construction ----

TVelodraContext::TVelodraContext(TWindowHandle AParent, int AWidth, int AHeight, TMultisample AMultisample,
                                 bool ADepthStencil)
    : TContext3D(AParent, AWidth, AHeight, AMultisample, ADepthStencil) {}

TVelodraContext::TVelodraContext(TTexture* ATexture, TMultisample AMultisample, bool ADepthStencil)
    : TContext3D(ATexture, AMultisample, ADepthStencil) {}

// Clears the process-wide current pointer if it is this context, so it cannot point at a destroyed
// one.
TVelodraContext::~TVelodraContext() {
    auto& g = Globals();
    if (g.CurrentRendering == this) g.CurrentRendering = nullptr;
    // The stack is cleared before the buffers it may point into are freed.
    FFBOStack.clear();
    FreeBuffer();
    FreeInstanceBuffer();
    FIntermediatePasses.clear();
    FPasses.Clear();
}

void TVelodraContext::AfterConstruction() {
    // Window contexts are set up by the base class; only texture-backed contexts are initialized
    // here.
    if (!Texture()) {
        TContext3D::AfterConstruction();
        return;
    }
    InitContext();
    FFBOStack.clear();
    FSmoothTargets = {};
    // Raises before CreateBuffer, so no buffers are made for an invalid context.
    if (!Valid()) RaiseContextException(this, "TVelodraContext.CreateFromTexture failed - invalid context");
    CreateBuffer();
}

void TVelodraContext::InitContext() {
    FNearPlane = DefaultNearPlane();
    FFarPlane = DefaultFarPlane();
    FShaderLights.clear();
}

void TVelodraContext::FreeBuffer() {
    // Targets about to be freed must not stay on the stack.
    std::erase_if(FFBOStack, [&](TFrameBufferObject* b) {
        return b == FDefaultFrameBuf.get() || b == FDefaultMSFrameBuf.get() || b == FTranslucentBuf.get();
    });
    FDefaultMSFrameBuf.reset();
    FDefaultFrameBuf.reset();
    FTranslucentBuf.reset();
}

void TVelodraContext::Resize() {
    // With multisampling the multisample buffer is the one resized; the plain default buffer is
    // then left at its size.
    if (TFrameBufferObject* main = FDefaultMSFrameBuf ? FDefaultMSFrameBuf.get() : FDefaultFrameBuf.get())
        main->Resize(Width(), Height());
    if (FTranslucentBuf) FTranslucentBuf->Resize(Width(), Height());
}

// ---- process-wide settings ----

float TVelodraContext::DefaultNearPlane() { return Globals().DefaultNear; }
float TVelodraContext::DefaultFarPlane() { return Globals().DefaultFar; }
void TVelodraContext::SetDefaultPlanes(float ANear, float AFar) {
    Globals().DefaultNear = ANear;
    Globals().DefaultFar = AFar;
}
bool TVelodraContext::RaiseOnCompileError() { return Globals().RaiseOnCompileError; }
void TVelodraContext::SetRaiseOnCompileError(bool AValue) { Globals().RaiseOnCompileError = AValue; }
bool TVelodraContext::DesignTime() { return Globals().DesignTime; }
void TVelodraContext::SetDesignTime(bool AValue) { Globals().DesignTime = AValue; }
bool TVelodraContext::ErrorChecks() { return Globals().ErrorChecks; }
void TVelodraContext::SetErrorChecks(bool AValue) { Globals().ErrorChecks = AValue; }
int TVelodraContext::BlendingBufferCount() { return Globals().BlendingBufferCount; }
// The count is clamped, e.g. a negative count is stored as 0 and anything above MaxBlendingBuffers
// as MaxBlendingBuffers.
void TVelodraContext::SetBlendingBufferCount(int ACount) { Globals().BlendingBufferCount = std::clamp(ACount, 0, MaxBlendingBuffers); }
TDrawCallDiagnostics TVelodraContext::DrawCallDiagnostics() { return Globals().Stats; }
void TVelodraContext::ResetDrawCallDiagnostics() { Globals().Stats = {}; }
int TVelodraContext::ShaderSwitches() { return Globals().ShaderSwitches; }
TVelodraContext* TVelodraContext::CurrentRenderingContext() { return Globals().CurrentRendering; }
int TVelodraContext::SceneNesting() { return Globals().SceneNesting; }
void TVelodraContext::SetExceptionCallback(TContextExceptionCallback ACallback) {
    Globals().ExceptionCallback = std::move(ACallback);
}

void TVelodraContext::CountDraw(std::int64_t AInstances, std::int64_t AVertices, std::int64_t AIndices) {
    // These totals are reset when the outermost scene of the process begins.
    auto& s = Globals().Stats;
    ++s.DrawCalls;
    s.Instances += AInstances;
    s.Vertices += AVertices;
    s.Indices += AIndices;
}

// ---- capability queries ----

std::unique_ptr<TTextureBitmap> TVelodraContextClass::CreateTextureBitmap() const {
    return std::make_unique<TVelodraTextureBitmap>();
}

const TVelodraContextClass* TVelodraContext::DefaultClass() {
    // The cast is made once per default class, not on every query (queries run per draw).
    thread_local const TContextClass* seen = nullptr;
    thread_local const TVelodraContextClass* engine = nullptr;
    const TContextClass* current = TContextManager::DefaultContextClass();
    if (current != seen) {
        seen = current;
        engine = dynamic_cast<const TVelodraContextClass*>(current);
    }
    return engine;
}

bool TVelodraContext::IsContextAvailable() {
    const auto* c = TContextManager::DefaultContextClass();
    return c && c->IsContextAvailable();
}
// Every query below answers false, an empty string or 0 when there is no engine default class.
bool TVelodraContext::HasAnyErrors() {
    const auto* c = DefaultClass();
    return c && c->PlatformHasAnyErrors(nullptr);
}
bool TVelodraContext::HasAnyErrors(std::uint32_t& ACode) {
    // Zeroed first, so the caller sees 0 even when no class is there to report.
    ACode = 0;
    const auto* c = DefaultClass();
    return c && c->PlatformHasAnyErrors(&ACode);
}
std::string TVelodraContext::GetVendorName() { const auto* c = DefaultClass(); return c ? c->PlatformGetVendorName() : ""; }
std::string TVelodraContext::GetRendererName() { const auto* c = DefaultClass(); return c ? c->PlatformGetRendererName() : ""; }
std::string TVelodraContext::GetVersion() { const auto* c = DefaultClass(); return c ? c->PlatformGetVersion() : ""; }
std::string TVelodraContext::GetExtensionString() { const auto* c = DefaultClass(); return c ? c->PlatformGetExtensionString() : ""; }
TContextShaderArch TVelodraContext::GetShaderArch() {
    const auto* c = TContextManager::DefaultContextClass();
    return c ? c->ShaderArch() : TContextShaderArch::Undefined;
}
int TVelodraContext::DirectStateAccess() { const auto* c = DefaultClass(); return c ? c->PlatformDirectStateAccess() : 0; }
void TVelodraContext::DoSetTextureFiltering(TTexture& ATexture, TTextureStyles AStyles) {
    if (const auto* c = DefaultClass()) c->PlatformSetTextureFiltering(ATexture, AStyles);
}
void TVelodraContext::SetPixelState(int AWidth, int AHeight, int ADepth, int APitch, int ABytesPerPixel) {
    if (const auto* c = DefaultClass()) c->PlatformSetPixelState(AWidth, AHeight, ADepth, APitch, ABytesPerPixel);
}
void TVelodraContext::UnsetPixelState() {
    if (const auto* c = DefaultClass()) c->PlatformUnsetPixelState();
}
int TVelodraContext::ClassMaxTextureSize() { const auto* c = TContextManager::DefaultContextClass(); return c ? c->MaxTextureSize() : 0; }
int TVelodraContext::MaxTexture3DSize() { const auto* c = DefaultClass(); return c ? c->PlatformMaxTexture3DSize() : 0; }
int TVelodraContext::MaxTextureImageUnits() { const auto* c = DefaultClass(); return c ? c->PlatformMaxTextureImageUnits() : 0; }
int TVelodraContext::MaxVertexShaderUniformBlocks() { const auto* c = DefaultClass(); return c ? c->PlatformMaxVertexShaderUniformBlocks() : 0; }
int TVelodraContext::MaxFragmentShaderUniformBlocks() { const auto* c = DefaultClass(); return c ? c->PlatformMaxFragmentShaderUniformBlocks() : 0; }
int TVelodraContext::MaxUniformBlockSize() { const auto* c = DefaultClass(); return c ? c->PlatformMaxUniformBlockSize() : 0; }
int TVelodraContext::MaxDrawBuffers() { const auto* c = DefaultClass(); return c ? c->PlatformMaxDrawBuffers() : 0; }
int TVelodraContext::ClassMaxLightCount() { const auto* c = TContextManager::DefaultContextClass(); return c ? c->MaxLightCount() : 0; }
TContextStyles TVelodraContext::ClassStyle() { const auto* c = TContextManager::DefaultContextClass(); return c ? c->Style() : TContextStyles{}; }
bool TVelodraContext::TextureCompressionAllowed() { const auto* c = DefaultClass(); return c && c->PlatformTextureCompressionAllowed(); }

int TVelodraContext::TextureIndexFromName(const std::string& AName) {
    static constexpr std::string_view prefix = "texture";
    // Needs at least one character after the prefix: "texture" and "tex" give 0, "texture3" gives
    // 3.
    if (AName.size() <= prefix.size() || AName.compare(0, prefix.size(), prefix) != 0) return 0;
    int value = 0;
    for (std::size_t i = prefix.size(); i < AName.size(); ++i) {
        const char c = AName[i];
        // Any non-digit makes the whole name invalid, e.g. "texture3a" gives 0; "texture0" also
        // gives 0.
        if (c < '0' || c > '9') return 0;
        // Once the value passes 100000, one more digit returns 0, which keeps the result well
        // inside int range.
        if (value > 100000) return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

// ---- scenes ----

bool TVelodraContext::BeginSceneRendering() {
    auto& g = Globals();
    // Every begin takes the lock once, including nested ones; each matching EndSceneRendering
    // releases it once.
    TCanvasLock::Lock();
    const bool outermost = FSceneBeginCount == 0;
    bool counted = false;
    try {
        // Statistics reset only when no context in the process has a scene open.
        if (g.SceneNesting == 0) {
            g.Stats = {};
            g.ShaderSwitches = 0;
        }
        ++g.SceneNesting;
        counted = true;
        // A nested begin on this context only counts; the outermost begin already set the scene
        // up.
        if (!outermost) {
            ++FSceneBeginCount;
            return true;
        }
        // States are pushed only beyond the base level of the state stack; the flag makes the
        // final end pop them again.
        if (ContextStateStackDepth() > 1) {
            PushContextStates();
            FStatesPushedByScene = true;
        }
        g.CurrentRendering = this;
        if (DoBeginScene()) {
            ++FSceneBeginCount;
            return true;
        }
    } catch (...) {
        // A failed begin leaves nothing open: the nesting, the pushed states and the lock are undone.
        if (counted && --g.SceneNesting == 0) g.CurrentRendering = nullptr;
        if (outermost && FStatesPushedByScene) {
            FStatesPushedByScene = false;
            PopContextStates();
        }
        TCanvasLock::Unlock();
        throw;
    }
    // DoBeginScene returned false: the counts, states and lock are undone and FSceneBeginCount
    // stays unchanged.
    if (--g.SceneNesting == 0) g.CurrentRendering = nullptr;
    if (FStatesPushedByScene) {
        FStatesPushedByScene = false;
        PopContextStates();
    }
    TCanvasLock::Unlock();
    return false;
}

void TVelodraContext::EndSceneRendering() {
    // An end without a begin has nothing to close (and no lock to release).
    if (FSceneBeginCount == 0) return;
    auto& g = Globals();
    // The closer's destructor runs even when DoEndScene raises, so the count, the nesting, the
    // pushed states and the lock are always released.
    struct TCloser {
        TVelodraContext& C;
        ~TCloser() {
            auto& gl = Globals();
            --C.FSceneBeginCount;
            if (gl.SceneNesting > 0 && --gl.SceneNesting == 0) gl.CurrentRendering = nullptr;
            if (C.FSceneBeginCount == 0 && C.FStatesPushedByScene) {
                C.FStatesPushedByScene = false;
                C.PopContextStates();
            }
            TCanvasLock::Unlock();
        }
    } closer{*this};
    (void)g;
    // Only the end matching the outermost begin closes the scene; nested ends just count down in
    // the closer.
    if (FSceneBeginCount == 1) DoEndScene();
}

bool TVelodraContext::DoBeginScene() {
    if (!Valid()) return false;
    // DoEndScene puts the context size back from FOldViewport.
    StorePreviousContextSize();
    const TSize size = TargetSize();
    SetContextSize(0, 0, size.Width, size.Height);
    std::uint32_t error = 0;
    if (HasAnyErrors(error))
        RaiseContextException(this, Format("cannot begin rendering scene for %s: %d", ClassName(), error));
    if (!CanBeginScene()) return false;
    if (!TContext3D::DoBeginScene()) return false;
    // With no framebuffer bound, the default one is bound; the flag is set only if that left
    // something on the stack, so DoEndScene unbinds only what this bind added.
    if (!GetCurrentlyBoundBuffer()) {
        BindDefaultBuffer();
        if (!FFBOStack.empty()) FDefaultBufferFallbackBind = true;
    }
    return true;
}

void TVelodraContext::DoEndScene() {
    if (!Valid()) return;
    SetContextSize(FOldViewport);
    std::uint32_t error = 0;
    if (HasAnyErrors(error))
        RaiseContextException(this, Format("cannot end rendering scene for %s: %d", ClassName(), error));
    if (FDefaultBufferFallbackBind) {
        if (!FFBOStack.empty()) UnbindDefaultBuffer();
        FDefaultBufferFallbackBind = false;
    }
    TContext3D::DoEndScene();
}

// ---- render targets ----

void TVelodraContext::BindDefaultBuffer() {
    // The multisample buffer, when present, stands in for the default one as the scene target.
    if (TFrameBufferObject* b = FDefaultMSFrameBuf ? FDefaultMSFrameBuf.get() : FDefaultFrameBuf.get()) b->Bind(this);
}

void TVelodraContext::UnbindDefaultBuffer() {
    if (TFrameBufferObject* b = FDefaultMSFrameBuf ? FDefaultMSFrameBuf.get() : FDefaultFrameBuf.get()) b->Unbind(this);
}

TFrameBufferObject* TVelodraContext::GetCurrentlyBoundBuffer() const {
    // The bound buffer is the top of the stack; an empty stack means none.
    return FFBOStack.empty() ? nullptr : FFBOStack.back();
}

TFrameBufferObject* TVelodraContext::PopFBO() {
    if (FFBOStack.empty()) return nullptr;
    TFrameBufferObject* top = FFBOStack.back();
    FFBOStack.pop_back();
    return top;
}

TTexture* TVelodraContext::GetCurrentTexture() const {
    // The color 0 texture of the bound framebuffer, else the context's own texture.
    if (TFrameBufferObject* top = GetCurrentlyBoundBuffer()) return top->GetTextureByRenderTarget(TRenderTarget::Color_0);
    return Texture();
}

TTexture* TVelodraContext::GetDefaultTexture() const {
    return FDefaultFrameBuf ? FDefaultFrameBuf->GetTextureByRenderTarget(TRenderTarget::Color_0) : nullptr;
}

void TVelodraContext::AttachTextureToDefaultBuffer(TTexture* ATexture, TRenderTarget ATarget) {
    if (!ATexture || !FDefaultFrameBuf) return;
    // The texture's GL object is created before it is attached.
    if (ATexture->Handle() == 0) ATexture->Initialize();
    FDefaultFrameBuf->AttachTexture(this, ATexture, ATarget);
}

void TVelodraContext::AttachTextureToTranslucentBuffer(TTexture* ATexture, TRenderTarget ATarget) {
    if (!ATexture || !FTranslucentBuf) return;
    if (ATexture->Handle() == 0) ATexture->Initialize();
    FTranslucentBuf->AttachTexture(this, ATexture, ATarget);
}

void TVelodraContext::LinkDepthBufferToTranslucentBuffer() {
    TFrameBufferObject* source = FDefaultMSFrameBuf ? FDefaultMSFrameBuf.get() : FDefaultFrameBuf.get();
    if (!source || !FTranslucentBuf) return;
    TTexture* current = GetCurrentTexture();
    // The depth buffer is linked at the size of the texture currently drawn into, or at the target
    // size when there is none.
    const TSize size = current ? current->Size() : TargetSize();
    FTranslucentBuf->AttachDepthBuffer(source->DepthBuf(), size);
}

// ---- render passes ----

void TVelodraContext::BeginRenderPass(TRenderPass* APass) {
    FRenderPassStack.push_back(APass);
    // Passes nest; EndRenderPass makes the enclosing one current again.
    FCurrentPass = APass;
}

void TVelodraContext::EndRenderPass() {
    if (!FRenderPassStack.empty()) FRenderPassStack.pop_back();
    // An extra end on an empty stack is tolerated and leaves no current pass.
    FCurrentPass = FRenderPassStack.empty() ? nullptr : FRenderPassStack.back();
}

void TVelodraContext::AddIntermediatePass(TRenderPass* APass) {
    // Null and already listed passes are ignored, so each intermediate pass draws once per
    // primitive.
    if (APass && std::find(FIntermediatePasses.begin(), FIntermediatePasses.end(), APass) == FIntermediatePasses.end())
        FIntermediatePasses.push_back(APass);
}

bool TVelodraContext::DoProcessing(TRenderPassStage AStage, TRenderContext* ARenderContext) {
    // Returns true whenever there are passes and a render context, even if none of them is in this
    // stage.
    if (!ARenderContext || FPasses.Count() == 0) return false;
    // The stage runs the passes that were enabled when it began: their events may register or free
    // passes meanwhile, so each is looked up again by its id before it runs.
    std::vector<std::string> stage;
    for (const auto& pass : FPasses.Items())
        if (pass->Enabled() && pass->Stage() == AStage) stage.push_back(pass->Id());
    for (const std::string& id : stage)
        if (TRenderPass* pass = FPasses.Find(id); pass && pass->Stage() == AStage) ExecuteRenderPass(pass, ARenderContext);
    return true;
}

void TVelodraContext::ExecuteRenderPass(TRenderPass* APass, TRenderContext* ARenderContext) {
    if (!APass || !APass->OnBeginRendering || !ARenderContext) return;
    // ListRendering picks which callback of the render context the pass draws through.
    const std::function<void()>& draw = APass->ListRendering() ? ARenderContext->ListRendering
                                                               : ARenderContext->DefaultRendering;
    if (!APass->BeginScene()) return;
    // A begun scene is always ended. Not from a destructor: EndScene raises errors of its own, and
    // when it does after a failed iteration, its error is the one the caller gets.
    try {
        // A pass always runs at least one iteration, even with zero or negative Iterations().
        const int iterations = std::max(1, APass->Iterations());
        for (int i = 0; i < iterations; ++i) {
            APass->OnBeginRendering(this, i, APass);
            // Method 0 draws through the render context's callback, 1 renders to this context; any
            // other value only fires the events.
            if (APass->ControllerMethod() == 0) {
                if (draw) draw();
            } else if (APass->ControllerMethod() == 1) {
                APass->RenderToContext(*this, TRect{0, 0, Width(), Height()});
            }
            if (APass->OnEndRendering) APass->OnEndRendering(this, i, APass);
        }
    } catch (...) {
        APass->EndScene();
        throw;
    }
    APass->EndScene();
}

// ---- drawing ----

void TVelodraContext::DrawPrimitives(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                                     const TVertexDeclaration& ADeclaration, std::size_t AVertexSize, int AVertexCount,
                                     int AIndexSize, int AIndexCount, TMaterial* AMaterial, float AOpacity,
                                     const TVelodraDrawCommand& ACommand) {
    // Checked before the command is published, so an invalid command is never seen by the draw
    // code.
    if (ACommand.InstanceCount > 0 && !ACommand.InstanceMatrices)
        throw Exception("TVelodraContext.DrawPrimitives: no matrices for the instances");
    // Restores the previous command on return or throw, so nested draws each see their own command
    // and the outer one gets it back.
    struct TCommandScope {
        TVelodraContext& C;
        const TVelodraDrawCommand* Previous;
        ~TCommandScope() { C.FDrawCommand = Previous; }
    } scope{*this, std::exchange(FDrawCommand, &ACommand)};
    TContext3D::DrawPrimitives(AKind, AVertices, AIndices, ADeclaration, AVertexSize, AVertexCount, AIndexSize,
                               AIndexCount, AMaterial, AOpacity);
}

void TVelodraContext::DrawTriangles(const TVertexBuffer& AVertices, const TIndexBuffer& AIndices, TMaterial* AMaterial,
                                    float AOpacity, const TVelodraDrawCommand& ACommand) {
    DrawPrimitives(TPrimitivesKind::Triangles, AVertices.Buffer(), AIndices.Buffer(), AVertices.GetVertexDeclarations(),
                   AVertices.VertexSize(), static_cast<int>(AVertices.Length()), static_cast<int>(AIndices.IndexSize()),
                   static_cast<int>(AIndices.Length()), AMaterial, AOpacity, ACommand);
}

const TVelodraDrawCommand& TVelodraContext::CurrentDrawCommand() const {
    static const TVelodraDrawCommand none;
    // Outside DrawPrimitives a default-constructed command is returned, never a dangling
    // reference.
    return FDrawCommand ? *FDrawCommand : none;
}

void TVelodraContext::DoDrawPrimitives(TPrimitivesKind AKind, const void* AVertices, const void* AIndices,
                                       const TVertexDeclaration& ADeclaration, std::size_t AVertexSize,
                                       int AVertexCount, int AIndexSize, int AIndexCount) {
    DropInDesignTime("TVelodraContext.DoDrawPrimitives", [&] {
        TMaterial* passMaterial = nullptr;
        if (FCurrentPass) {
            // A primitive kind the current pass does not support is not drawn at all, and nothing
            // further in this call runs.
            if (!FCurrentPass->SupportsPrimitive(ToVelodraKind(AKind))) return;
            passMaterial = FCurrentPass->ControllerMaterial();
            if (passMaterial) {
                // The pass's event may adjust its material before it is applied.
                if (FCurrentPass->OnApplyMaterial) FCurrentPass->OnApplyMaterial(FCurrentPass, passMaterial);
                DoApplyMaterial(passMaterial);
            }
        }
        TContext3D::DoDrawPrimitives(AKind, AVertices, AIndices, ADeclaration, AVertexSize, AVertexCount, AIndexSize,
                                     AIndexCount);
        // Each intermediate pass with a material draws the same primitives again with that
        // material, resetting it before the next one.
        for (const auto& pass : FIntermediatePasses) {
            if (TMaterial* m = pass->ControllerMaterial()) {
                DoApplyMaterial(m);
                TContext3D::DoDrawPrimitives(AKind, AVertices, AIndices, ADeclaration, AVertexSize, AVertexCount,
                                             AIndexSize, AIndexCount);
                DoResetMaterial(m);
            }
        }
        // The pass material is reset only after all intermediate draws, which apply their own
        // materials in between.
        if (passMaterial) DoResetMaterial(passMaterial);
        if (ErrorChecks() && HasAnyErrors())
            RaiseContextException(this, Format("Fehler im Kontext: Methode='%s'.", "DoDrawPrimitives"));
        // Leaves the default program active for the next draw.
        if (Valid()) ActivateDefaultProgram();
    });
}

void TVelodraContext::DoApplyMaterial(TMaterial* AMaterial) {
    if (!AMaterial) return;
    // The material fills the standard matrices it names.
    AMaterial->Apply(*this);
}

void TVelodraContext::DoResetMaterial(TMaterial* AMaterial) {
    if (AMaterial) AMaterial->Reset(*this);
}

// ---- lights ----

void TVelodraContext::AddLight(const TLightDescription& ALight) { FShaderLights.push_back(TVelodraShaderLight::Create(ALight)); }

void TVelodraContext::AddLight(const TVelodraShaderLight& ALight) { FShaderLights.push_back(ALight); }

void TVelodraContext::RemoveLight(int AIndex) {
    if (AIndex < 0 || AIndex >= LightCount()) return;
    // Out-of-range indices are ignored, so a stale index removes nothing.
    FShaderLights.erase(FShaderLights.begin() + AIndex);
}

void TVelodraContext::ClearLights() { FShaderLights.clear(); }

TLightDescription TVelodraContext::GetLightDescription(int AIndex) const {
    // Out-of-range indices go to the base class, which raises.
    if (AIndex < 0 || AIndex >= LightCount()) return TContext3D::GetLightDescription(AIndex); // raises
    return FShaderLights[static_cast<std::size_t>(AIndex)].ToLightDescription();
}

// ---- instancing ----

void TVelodraContext::CreateInstanceBuffer() {
    // Created once; later calls keep the existing buffer.
    if (!FInstanceBuffer)
        FInstanceBuffer = CreateBufferObject(TBufferUsage::DynamicDraw, TBufferBindingTarget::Array, this);
}

void TVelodraContext::FreeInstanceBuffer() { FInstanceBuffer.reset(); }

// ---- states and blending ----

void TVelodraContext::SetContextStates(TContextStates AStates) {
    // The counter brackets the per-state calls and stays balanced on a throw; DoSetContextStates
    // then gets the whole set once.
    ++FMultipleSetContextState;
    try {
        for (int i = 0; i < ContextStateCount; ++i) {
            const auto s = static_cast<TContextState>(i);
            if (AStates.Contains(s)) SetContextState(s);
        }
    } catch (...) {
        --FMultipleSetContextState;
        throw;
    }
    --FMultipleSetContextState;
    DoSetContextStates(AStates);
}

TBlendSetting TVelodraContext::GetDefaultBlending() {
    static const TBlendSetting blending = TBlendSetting::CreateForFMX();
    return blending;
}

void TVelodraContext::SetBlendings(const TBlendSettings& ASettings) {
    // Reset first, so slots that the settings do not change hold the default-constructed setting.
    FBlendingBuffers = {};
    for (int i = 0; i < MaxBlendingBuffers; ++i) DoSetBlendingByIndex(i, ASettings[i]);
}

TBlendSetting TVelodraContext::GetBlendingByIndex(int AIndex) const {
    // Indices beyond the configured blending buffer count read as disabled blending.
    if (AIndex >= 0 && AIndex < BlendingBufferCount() && AIndex < MaxBlendingBuffers) return FBlendingBuffers[AIndex];
    return TBlendSetting::Create(false);
}

std::uint32_t TVelodraContext::MemoryBarrierFlagsToValue(TMemoryBarrierFlags AFlags) const {
    std::uint32_t value = 0;
    for (int i = 0; i < MemoryBarrierFlagCount; ++i) {
        const auto f = static_cast<TMemoryBarrierFlag>(i);
        // Each set flag contributes its own bits, so the result is the bitwise OR of all set
        // flags.
        if (AFlags.Contains(f)) value |= MemoryBarrierFlagToValue(f);
    }
    return value;
}

// ---- matrices, clip planes, frustum ----

TMatrix3D TVelodraContext::CurrentProjectionMatrix() {
    // The perspective is built from the near and far planes only when the stored projection is
    // invalid; SetPlanes invalidates it.
    if (!ProjectionValid()) StoreProjectionMatrix(ComputePerspective(FNearPlane, FFarPlane));
    return TContext3D::CurrentProjectionMatrix();
}

TMatrix3D TVelodraContext::CurrentScreenMatrix() { return TContext3D::CurrentScreenMatrix(); }

void TVelodraContext::SetPlanes(float ANear, float AFar) {
    FNearPlane = ANear;
    FFarPlane = AFar;
    // The next CurrentProjectionMatrix rebuilds the projection with these planes.
    InvalidateProjection();
}

TPoint3D TVelodraContext::ScreenToWorld(const TPointF& APoint, TProjectionKind AProjection) {
    TVector3D pos, dir;
    Pick(APoint.X, APoint.Y, AProjection, pos, dir);
    // The picked position is moved along the pick direction by the position's own length, W
    // included.
    const float length = std::sqrt(pos.X * pos.X + pos.Y * pos.Y + pos.Z * pos.Z + pos.W * pos.W);
    return {pos.X + dir.X * length, pos.Y + dir.Y * length, pos.Z + dir.Z * length};
}

void TVelodraContext::ActivateClipPlane(int AIndex, const TPlaneF& APlane) {
    auto& p = FClippingPlanes[ClampPlaneIndex(AIndex)];
    p.Plane = APlane;
    p.Enabled = true;
}

// Resetting to a default plane also clears Enabled.
void TVelodraContext::DeactivateClipPlane(int AIndex) { FClippingPlanes[ClampPlaneIndex(AIndex)] = TClipPlaneF{}; }

TPlaneF TVelodraContext::GetClippingPlane(int AIndex) const { return FClippingPlanes[ClampPlaneIndex(AIndex)].Plane; }

bool TVelodraContext::IsClippingPlaneActive(int AIndex) const { return FClippingPlanes[ClampPlaneIndex(AIndex)].Enabled; }

void TVelodraContext::SetFrustum(const TVelodraFrustum& AFrustum) {
    FFrustum = AFrustum;
    // The bounding box is computed once here, so readers of the frustum box do not recompute it.
    FFrustumBox = AFrustum.BoundingBox();
}

// ---- diagnostics ----

std::string TVelodraContext::SaveBitmapForDebug(const TBitmap& ABitmap, const std::string& APrefix) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The millisecond part is appended unpadded, e.g. 7 ms gives "-7" after the seconds.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    // localtime_r is the POSIX thread-safe form; the stamp is in local time.
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &tm);
    const std::string name = APrefix + stamp + Format("-%d", static_cast<std::int64_t>(ms)) + ".bmp";
    ABitmap.SaveToFile(name);
    return name;
}

void TVelodraContext::LogProgramBinding(const std::string& AText, TShaderProgram* AProgram, TTexture* ATexture,
                                        int AIndex) const {
    // A missing program or texture is written as "?".
    const std::string program = AProgram ? std::to_string(AProgram->Prog()) : "?";
    const std::string texture = ATexture ? std::to_string(ATexture->Handle()) : "?";
    DebugLog(AText + " - Program = " + program + ", Texture = " + texture + ", Index = " + std::to_string(AIndex));
}

} // namespace velodra
