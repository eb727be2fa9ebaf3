#pragma once
// The base of the internal passes of a composite renderer beside the deferred composite and FXAA
// (BlurPasses.hpp: emissive blur and the blur of global illumination; GlobalIllumPasses.hpp:
// voxelization and global illumination). The renderer drives them only through their settings and
// their output texture.
#include "viewport/RenderPassController.hpp"

#include <memory>

namespace velodra {

// A controller that lends itself no renderer and whose source makes no material.
class TVelodraRenderPassEmbedded : public TVelodraRenderPassController {
    VELODRA_CLASS(TVelodraRenderPassEmbedded, TVelodraRenderPassController)
public:
    using TVelodraRenderPassController::TVelodraRenderPassController;
    bool IsInternalRenderPass() const override { return true; }
    void CreateRenderer() override { FOwnsRenderer = false; }

protected:
    std::unique_ptr<TVelodraRenderPassMaterialSource> CreateShader() override;
};

} // namespace velodra
