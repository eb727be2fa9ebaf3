/*
 * Shares the parent mesh's vertex buffer with a loaded vertex group, and ends that sharing on
 * reload, on destruction or when the parent is removed. FSharedWith holds the parent while a free
 * notification on it is registered, so Notification can stop the sharing before the parent goes.
 */
#include "scene/VertexGroup.hpp"

#include "platform/comp/ClassRegistration.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraVertexGroup, "Velodra.Mesh")

TVelodraVertexGroup::~TVelodraVertexGroup() { StopSharing(); }

void TVelodraVertexGroup::LoadFromDefinition(TCustomDef* ADef) {
    TVelodraMesh::LoadFromDefinition(ADef);
    StopSharing();
    if (auto* parent = dynamic_cast<TVelodraMesh*>(Parent())) {
        FSharedWith = parent;
        FSharedWith->FreeNotification(this);
        FData->ShareVertexBuffer(&parent->MeshData().VertexBuffer());
    }
}

void TVelodraVertexGroup::Notification(TComponent* AComponent, TOperation AOperation) {
    if (AOperation == TOperation::opRemove && AComponent && AComponent == FSharedWith) StopSharing();
    TVelodraMesh::Notification(AComponent, AOperation);
}

void TVelodraVertexGroup::StopSharing() {
    if (FData) FData->ShareVertexBuffer(nullptr);
    // A parent that is already being destroyed is not asked to drop the notification.
    if (FSharedWith && !FSharedWith->IsDestroying()) FSharedWith->RemoveFreeNotification(this);
    FSharedWith = nullptr;
}

} // namespace velodra
