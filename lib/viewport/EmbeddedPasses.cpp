#include "viewport/EmbeddedPasses.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmbedded, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmissiveBlur, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmbeddedVoxelize, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmbeddedGlobalIllum, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassGlobalIllumBlur, "Viewport.RenderPass.Embedded")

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

void TVelodraRenderPassEmbeddedGlobalIllum::SetVoxelGeometry(TVelodraRenderPassEmbeddedVoxelize* AValue) {
    if (FVoxelGeometry == AValue) return;
    if (FVoxelGeometry) RemoveFreeNotification(FVoxelGeometry);
    FVoxelGeometry = AValue;
    if (FVoxelGeometry) FreeNotification(FVoxelGeometry);
}

void TVelodraRenderPassEmbeddedGlobalIllum::Notification(TComponent* AComponent, TOperation AOperation) {
    TVelodraRenderPassEmbedded::Notification(AComponent, AOperation);
    if (AOperation == TOperation::opRemove && AComponent == FVoxelGeometry) FVoxelGeometry = nullptr;
}

} // namespace velodra
