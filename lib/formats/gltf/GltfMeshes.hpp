#pragma once
// glTF mesh primitives as mesh definitions: one interleaved vertex array and a triangle list each.
#include "formats/gltf/GltfImportContext.hpp"

#include <cstdint>
#include <vector>

namespace velodra {

class TMeshDef;

// A skinned primitive's influences: Slots joint numbers (of the skin's joint list) and weights per
// vertex, four per JOINTS_n / WEIGHTS_n pair; weights are scaled to sum to one.
struct TGltfInfluences {
    int Slots = 0;
    std::vector<std::uint16_t> Joints;
    std::vector<float> Weights;
};

// Primitive APrimitive of mesh AMesh into ADef (vertices, triangles, material reference). With
// AInfluences the skin's influences are read too and checked against ASkinJoints joints.
void DecodePrimitive(TGltfContext& AContext, int AMesh, int APrimitive, TMeshDef& ADef,
                     TGltfInfluences* AInfluences = nullptr, std::size_t ASkinJoints = 0);

// The geometry of mesh AMesh in ADef: a single primitive in ADef itself, several as sub-meshes of
// ADef. A mesh placed again is copied from its first placement instead of being decoded again.
void AddNodeMesh(TGltfContext& AContext, int AMesh, TMeshDef& ADef);

} // namespace velodra
