#include "viewport/GlobalIllumPasses.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmbeddedVoxelize, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassEmbeddedGlobalIllum, "Viewport.RenderPass.Embedded")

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
