#pragma once
// The pass instance a controller makes: what the context executes. It draws with its controller's
// renderer context and asks the controller for everything else.
#include "viewport/RenderPassTypes.hpp"

#include "context/ContextTypes.hpp"
#include "context/RenderPass.hpp"

#include <string>

namespace velodra {

class TVelodraRenderPassController;

class TControllerRenderPass : public TRenderPass {
public:
    // Neither is owned; the controller must outlive the pass.
    TControllerRenderPass(TVelodraContext* AContext, TVelodraRenderPassController* AController);

    std::string Id() const override { return FId; }
    bool Enabled() const override;
    TRenderPassStage Stage() const override { return StageOf(FType); }
    int Iterations() const override;
    bool SupportsPrimitive(TVelodraPrimitivesKind AKind) const override;
    TMaterial* ControllerMaterial() const override;
    int ControllerMethod() const override { return static_cast<int>(FMethod); }
    bool ListRendering() const override;
    bool BeginScene() override;
    void EndScene() override;
    void RenderToContext(TVelodraContext& AContext, const TRect& ARect) override;

    void SetEnabled(bool AValue);
    TRenderPassType Type() const { return FType; }
    TRenderPassMethod Method() const { return FMethod; }
    TVelodraContext* Context() const { return FContext; }
    TVelodraRenderPassController* Controller() const { return FController; }
    // Copies id, type and method from the controller and routes the begin and end events to it.
    void TakeSettingsFrom(TVelodraRenderPassController& AController);

private:
    std::string FId;
    TRenderPassType FType = TRenderPassType::Pre;
    TRenderPassMethod FMethod = TRenderPassMethod::RenderListToFBO;
    TVelodraContext* FContext = nullptr;
    TVelodraRenderPassController* FController = nullptr;
    TVelodraContextSize FOldViewport;
};

} // namespace velodra
