#pragma once
// A viewport for renderers in tests: a component the renderer and its internal passes find as their
// viewport, with the renderer under test as main and current renderer.
#include "context/GLTestSupport.hpp"

#include "viewport/CompositeRenderer.hpp"
#include "viewport/RenderPassController.hpp"

#include <vector>

namespace velodra::test {

class TRendererViewport : public TComponent, public IRenderPassViewport {
public:
    TRendererViewport(int AWidth, int AHeight) : TComponent(nullptr), Width(AWidth), Height(AHeight) {}
    ~TRendererViewport() override {
        Destroying();
        DestroyComponents();
    }

    float GetWidth() const override { return static_cast<float>(Width); }
    float GetHeight() const override { return static_cast<float>(Height); }
    float GetViewportScale() const override { return 1.0f; }
    TAlphaColor GetColor() const override { return TAlphaColors::Black; }
    TVelodraContext* GetContext() const override { return Current ? Current->GetContext() : nullptr; }
    IRenderPassRenderer* GetMainRenderer() const override { return Main; }
    IRenderPassRenderer* GetCurrentRenderer() const override { return Current; }
    void SetCurrentRenderer(IRenderPassRenderer* ARenderer) override { Current = ARenderer; }
    void ApplyLightSettings(TVelodraContext&) override {}
    TMatrix3D GetCurrentCameraMatrix() const override { return TMatrix3D::Identity(); }
    float GetCurrentCameraAngleOfView() const override { return 45.0f; }
    void AddRenderPass(TVelodraRenderPassController* AController) override { Registered.push_back(AController); }
    void RemoveRenderPass(TVelodraRenderPassController* AController) override { std::erase(Registered, AController); }
    void UpdateRenderPasses() override {}
    bool IsViewportDestroying() const override { return IsDestroying(); }

    // Makes ARenderer the one the frame runs on.
    void Host(IRenderPassRenderer* ARenderer) { Main = Current = ARenderer; }

    int Width;
    int Height;
    IRenderPassRenderer* Main = nullptr;
    IRenderPassRenderer* Current = nullptr;
    std::vector<TVelodraRenderPassController*> Registered;
};

} // namespace velodra::test
