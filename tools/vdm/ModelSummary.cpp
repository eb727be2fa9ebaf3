/*
 * Counts what a model definition holds by walking its transform tree once, adding each custom mesh
 * and its vertices to the model's own, then reading materials, armature joints and animations from
 * the model's collections.
 */
#include "ModelSummary.hpp"

#include "defs/DefTypes.hpp"

namespace velodra {

TModelSummary SummarizeModel(TModelDef& AModel) {
    TModelSummary summary;
    summary.Vertices = AModel.VertexCount();
    AModel.Traverse(true, [&](TTransformDef*, std::int32_t, TTransformDef* AChild) {
        if (const auto* mesh = dynamic_cast<const TCustomMeshDef*>(AChild)) {
            ++summary.Meshes;
            summary.Vertices += mesh->VertexCount();
        }
        return true;
    });
    summary.Materials = AModel.Materials.Count();
    if (const auto* armatures = AModel.Armatures()) {
        for (const TArmatureDef* armature : *armatures) {
            // The 1 counts the root joint itself besides the joints below it; an armature without
            // a root adds nothing.
            if (armature->Root() != nullptr) summary.Joints += 1 + armature->Root()->JointsCount();
        }
    }
    if (const auto* animations = AModel.Animations()) summary.Animations = animations->Count();
    return summary;
}

} // namespace velodra
