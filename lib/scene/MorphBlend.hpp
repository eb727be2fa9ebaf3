#pragma once
// TMorphBlender: the morph targets of one mesh blended into flat arrays, three floats per vertex:
//   position = base + sum over targets of weight x displacement (normals and tangents alike).
// A blend runs only when the weights differ from those of the previous blend; weights that are all
// zero give the base vertices. Each blend copies the base once and then makes one pass per target
// whose weight is not zero (dense targets over every vertex, sparse ones over their listed
// vertices), so that its cost follows the targets in use; Update allocates nothing.
//
// A skinned mesh skins from the blended arrays (they are bind-space values); an unskinned one has
// them written into the vertex records it draws (WriteTo).
#include "defs/MorphTargets.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace velodra {

class TVertexBuffer;

class TMorphBlender {
public:
    // The targets (kept by reference: the mesh definition outlives the blender, and its targets do
    // not change while the blender lives) and the base
    // vertices: positions, and normals and tangents where ABase has them and a target displaces
    // them. Raises, naming AMesh and the target, when the targets do not fit ABase's vertices.
    TMorphBlender(const TMorphTargets& ATargets, const TVertexBuffer& ABase, const std::string& AMesh);

    std::int32_t VertexCount() const { return FVertexCount; }
    std::size_t TargetCount() const { return FTargets.Count(); }

    // The weights to blend with, one per target: extra weights are ignored, missing ones and those
    // that are not finite are 0.
    // True when a weight changed.
    bool SetWeights(std::span<const float> AWeights);
    const std::vector<float>& Weights() const { return FWeights; }

    // Blends when the weights differ from those of the previous blend; true when it blended.
    bool Update();
    // Whether the blended arrays differ from the base (some weight of the last blend is not 0).
    bool Displaced() const { return FDisplaced; }
    // Blends done so far.
    std::int64_t BlendCount() const { return FBlendCount; }

    // The blended arrays; nullptr for an attribute that is not morphed.
    const float* Positions() const { return FPositions.data(); }
    const float* Normals() const { return FNormals.empty() ? nullptr : FNormals.data(); }
    const float* Tangents() const { return FTangents.empty() ? nullptr : FTangents.data(); }

    // Writes the blended positions, normals and tangents (the directions of unit length again) into
    // AVertices' records; nothing unless it has this blender's vertex count.
    void WriteTo(TVertexBuffer& AVertices) const;

private:
    const TMorphTargets& FTargets;
    std::int32_t FVertexCount = 0;
    std::vector<float> FBasePositions, FBaseNormals, FBaseTangents;
    std::vector<float> FPositions, FNormals, FTangents;
    std::vector<float> FWeights, FBlendedWeights;
    bool FDisplaced = false;
    std::int64_t FBlendCount = 0;
};

} // namespace velodra
