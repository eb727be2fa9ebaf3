#pragma once
// TVelodraVertexGroup: a sub-mesh that draws its own indices over its parent mesh's vertices, so
// that parts of one vertex array can carry different materials.
#include "scene/Mesh.hpp"

namespace velodra {

class TVelodraVertexGroup : public TVelodraMesh {
    VELODRA_CLASS(TVelodraVertexGroup, TVelodraMesh)
public:
    using TVelodraMesh::TVelodraMesh;
    ~TVelodraVertexGroup() override;

    // The mesh's loading; then the parent mesh's vertex buffer takes the place of its own (which is
    // kept, and used again when the parent goes).
    void LoadFromDefinition(TCustomDef* ADef) override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    void StopSharing();

    TVelodraMesh* FSharedWith = nullptr;
};

} // namespace velodra
