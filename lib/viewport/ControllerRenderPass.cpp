/*
 * Adapts a render-pass controller to the context's TRenderPass interface. Every query (enabled,
 * iterations, primitive kinds, material, list rendering) asks the controller and falls back to a
 * fixed answer when there is none. BeginScene and EndScene must be called as a pair. BeginScene
 * saves the context size, shrinks the context to the controller's rendering size and pushes the
 * pass. EndScene restores that size and pops the pass.
 */
#include "viewport/ControllerRenderPass.hpp"

#include "viewport/RenderPassController.hpp"

#include "context/Context.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

namespace {
// Appears in the begin and end error messages.
const char* const PassClassName = "TRenderPass";
}

TControllerRenderPass::TControllerRenderPass(TVelodraContext* AContext, TVelodraRenderPassController* AController)
    : FContext(AContext), FController(AController) {}

// A pass without a controller counts as disabled.
bool TControllerRenderPass::Enabled() const { return FController && FController->GetEnabled(); }

void TControllerRenderPass::SetEnabled(bool AValue) {
    if (FController) FController->SetEnabled(AValue);
}

// Zero iterations when there is no controller.
int TControllerRenderPass::Iterations() const { return FController ? FController->GetIterations() : 0; }

bool TControllerRenderPass::SupportsPrimitive(TVelodraPrimitivesKind AKind) const {
    // Without a controller every primitive kind is accepted.
    return !FController || FController->IsPrimitivesKindSupported(AKind);
}

// Null when there is no controller, no shader source, or the source gives no valid material.
TMaterial* TControllerRenderPass::ControllerMaterial() const {
    TVelodraRenderPassMaterialSource* source = FController ? FController->GetShader() : nullptr;
    return source ? source->GetValidMaterial() : nullptr;
}

bool TControllerRenderPass::ListRendering() const {
    // False without a controller; otherwise true only for the ListRendering proc.
    return FController && FController->GetRenderProc() == TRenderPassRenderingProc::ListRendering;
}

// The lambdas keep a raw pointer to the controller, so the events are only valid while the
// controller lives.
void TControllerRenderPass::TakeSettingsFrom(TVelodraRenderPassController& AController) {
    FId = AController.GetId();
    FType = AController.Get_Type();
    FMethod = AController.GetMethod();
    TVelodraRenderPassController* controller = &AController;
    OnBeginRendering = [controller](TVelodraContext* AContext, int ACount, TRenderPass* APass) {
        controller->DoBeginRendering(AContext, ACount, APass);
    };
    OnEndRendering = [controller](TVelodraContext* AContext, int ACount, TRenderPass* APass) {
        controller->DoEndRendering(AContext, ACount, APass);
    };
}

bool TControllerRenderPass::BeginScene() {
    // A pass cannot begin without a context, whether or not it has a controller.
    if (!FContext) TVelodraContext::RaiseContextException(FController, Format("Cannot begin with rendering scene: %s", PassClassName));
    if (Enabled()) {
        // The frame counter only advances for enabled passes. A disabled pass still goes on to
        // resize the context and push itself.
        FController->IncFrameCount();
        // A skipped pass misses this one frame and runs again in the next.
        if (FController->IsRenderingSkipped()) {
            FController->ResetSkippedRendering();
            return false;
        }
    }
    // Saved before any resizing so that EndScene can put the context back to this size.
    FOldViewport = FContext->GetContextSize();
    if (FController) {
        FController->BeginRenderPassRendering(FContext, true, 1.0f, 0);
        // The controller turns the full context size into its own rendering size. The context then
        // draws into the top-left rectangle of that size.
        const TPoint size = FController->ComputeRenderingSize(FContext, FContext->Width(), FContext->Height());
        FContext->SetContextSize(0, 0, size.X, size.Y);
    }
    if (TVelodraContext::HasAnyErrors())
        TVelodraContext::RaiseContextException(FController, Format("Cannot begin with rendering scene: %s", PassClassName));
    // The context is only pushed once no error was raised, so a pass that returns true is always
    // on the stack.
    FContext->BeginRenderPass(this);
    return true;
}

void TControllerRenderPass::EndScene() {
    // Without a context BeginScene would have raised, so there is nothing to undo.
    if (!FContext) return;
    // Undoes what BeginScene did (it does the same for enabled and disabled passes): the pass leaves
    // the stack and the context gets its size back whatever fails on the way.
    struct TRestore {
        TControllerRenderPass& P;
        ~TRestore() {
            P.FContext->SetContextSize(P.FOldViewport);
            P.FContext->EndRenderPass();
        }
    } restore{*this};
    // The guard above is already armed, so raising here still restores the size and pops the pass.
    if (TVelodraContext::HasAnyErrors())
        TVelodraContext::RaiseContextException(FController, Format("Failed to end rendering scene: %s", PassClassName));
    // Runs while the pass is still on the stack; the guard's destructor restores the size and pops
    // the pass after this returns.
    if (FController) FController->EndRenderPassRendering(FContext);
}

void TControllerRenderPass::RenderToContext(TVelodraContext& AContext, const TRect& ARect) {
    // Draws the controller's output texture into ARect of AContext, with the texture's origin at
    // (0, 0); with no controller nothing is drawn.
    if (FController) FController->RenderToContext(&AContext, FController->GetOutputTexture(), TPoint{}, ARect);
}

} // namespace velodra
