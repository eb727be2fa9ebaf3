/*
 * Bakes an animation into per-mesh buffers. It prepares the data, builds a pose and initializes
 * caching, then opens one buffer for each mesh the animation has buffers for. For each frame it
 * moves the pose and stores every open mesh's vertices, and at the end it stops each buffer and
 * finalizes caching.
 */
#include "defs/AnimationCaching.hpp"

#include "defs/AnimationDefs.hpp"
#include "defs/AnimationPose.hpp"
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

void TAnimationCaching::Execute(TAnimationDef& AAnimation) {
    TModelDef* model = AAnimation.Model();
    if (!model) throw Exception(Format("failed to cache animation %s - model definition not assigned", AAnimation.Id));
    AAnimation.PrepareAnimationData();
    // The pose checks every track before a buffer is made.
    TAnimationPose pose(AAnimation);
    AAnimation.InitializeCaching(model);

    std::vector<std::pair<TMeshDef*, TAnimationBuffer*>> targets;
    if (const auto* buffers = AAnimation.Buffers()) {
        for (const auto& entry : *buffers) {
            // Meshes for which StartCaching returns no buffer are skipped.
            if (TAnimationBuffer* buffer = AAnimation.StartCaching(entry.first))
                targets.emplace_back(entry.first, buffer);
        }
    }
    const bool positionsOnly = FFlags.Contains(TAnimationCachingFlag::VertexPosition);
    const std::int32_t frames = AAnimation.FrameCount;
    for (std::int32_t f = 0; f < frames; ++f) {
        // Example: with a Duration of 2 and 50 frames, frame 25 is posed at 2*25/50 = 1.
        pose.MoveTo(AAnimation.Duration * f / frames);
        for (const auto& [mesh, buffer] : targets) {
            // With the VertexPosition flag only positions are taken from the pose; otherwise the
            // whole vertex records are.
            AAnimation.CacheFrame(buffer, pose.FrameVertices(mesh, positionsOnly), FFlags, mesh->GetIndexSource());
        }
    }
    for (const auto& target : targets) AAnimation.StopCaching(target.second);
    AAnimation.FinalizeCaching();
}

} // namespace velodra
