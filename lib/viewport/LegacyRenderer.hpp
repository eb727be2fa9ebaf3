#pragma once
// TLegacyRenderer: one colour target; opaque and translucent objects blend straight into the
// composite texture, with no composition step.
#include "viewport/Renderer.hpp"

namespace velodra {

class TLegacyRenderer : public TRenderer {
    VELODRA_CLASS(TLegacyRenderer, TRenderer)
public:
    void Create(const std::string& AId, TComponent* AOwner, TRendererFlags AFlags,
                TOnRendererCreateCompositeTexture ACompositeTextureEvent) override;
    bool BeginTranslucentRendering() override;
    void EndTranslucentRendering() override;

protected:
    void ClearOpaqueTargets(TFrameBufferObject& ABuffer) override;
};

} // namespace velodra
