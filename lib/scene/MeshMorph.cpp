// TVelodraMesh morph targets: the blender made from the definition, the weights property the
// animations write, and the blend before the mesh is drawn or skinned.
#include "scene/Mesh.hpp"

#include "defs/MeshDef.hpp"
#include "scene/MorphBlend.hpp"

namespace velodra {

void TVelodraMesh::LoadMorphFromDefinition(const TMeshDef& ADef) {
    FMorph.reset();
    if (ADef.MorphTargets.Empty()) return;
    // The base is what the mesh draws unmorphed: its records as loaded (normals the definition
    // lacked computed), or the definition's own for a static mesh, whose records stay empty.
    const TVertexBuffer& records = FData->VertexBuffer();
    const TVertexBuffer* base = records.Length() == ADef.VertexCount() ? &records : ADef.GetVertexSource();
    if (!base) return;
    FMorph = std::make_unique<TMorphBlender>(ADef.MorphTargets, *base, ADef.Id);
    VertexPositionsChanged();
}

std::vector<float> TVelodraMesh::MorphWeights() const {
    if (FMorph) return FMorph->Weights();
    for (const TVelodraMesh* mesh : FMeshes)
        if (mesh->FMorph) return mesh->MorphWeights();
    return {};
}

void TVelodraMesh::SetMorphWeights(const std::vector<float>& AValue) {
    if (!FMorph) {
        for (TVelodraMesh* mesh : FMeshes) mesh->SetMorphWeights(AValue);
        return;
    }
    if (FMorph->SetWeights(AValue)) Repaint();
}

bool TVelodraMesh::UpdateMorph() {
    if (!FMorph || !FMorph->Update()) return false;
    // A skinned mesh's records are written by its skinning, from the blended arrays.
    if (!FVertexJoints) FMorph->WriteTo(FData->VertexBuffer());
    VertexPositionsChanged();
    return true;
}

} // namespace velodra
