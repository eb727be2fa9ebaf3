/*
 * Registers the embedded pass base class and gives it a material source that creates no material,
 * so an embedded controller has a material only when a subclass overrides CreateShader.
 */
#include "viewport/EmbeddedPasses.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmbedded, "Viewport.RenderPass.Embedded")

namespace {

class TEmbeddedMaterialSource : public TVelodraRenderPassMaterialSource {
public:
    using TVelodraRenderPassMaterialSource::TVelodraRenderPassMaterialSource;

protected:
    std::unique_ptr<TVelodraRenderPassMaterial> CreateMaterial() override { return nullptr; }
};

} // namespace

std::unique_ptr<TVelodraRenderPassMaterialSource> TVelodraRenderPassEmbedded::CreateShader() {
    return std::make_unique<TEmbeddedMaterialSource>(this);
}

} // namespace velodra
