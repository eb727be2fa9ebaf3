#pragma once
// glTF mesh primitives as mesh definitions: one interleaved vertex array and a triangle list each.
#include "formats/gltf/GltfImportContext.hpp"
#include "formats/gltf/GltfInfluences.hpp"
#include "formats/gltf/GltfSkinWeights.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TMeshDef;

// Where a skinned primitive's influences go: opened for a skin of Joints joints and handed to
// Begin, on the calling thread, for the weights of its vertices in two parts split at ASplit (a
// large primitive's parts are written on two threads, each beside its part of the vertices and
// triangles).
struct TGltfSkinSink {
    std::size_t Joints = 0;
    std::function<std::unique_ptr<TGltfSkinWeights>(const TGltfInfluenceReader&, std::size_t ASplit)> Begin;
};

// Primitive APrimitive of mesh AMesh into ADef (vertices, triangles, material reference); with
// ASkin, its influences too.
void DecodePrimitive(TGltfContext& AContext, int AMesh, int APrimitive, TMeshDef& ADef, const TGltfSkinSink* ASkin = nullptr);

// The geometry of mesh AMesh in ADef: a single primitive in ADef itself, several as sub-meshes of
// ADef. A mesh placed again is copied from its first placement instead of being decoded again.
void AddNodeMesh(TGltfContext& AContext, int AMesh, TMeshDef& ADef);

// Morph targets (GltfMorphTargets.cpp). The targets of primitive APrimitive of mesh AMesh into
// ADef, whose vertices are read already, with the mesh's default weights.
void ReadMorphTargets(TGltfContext& AContext, int AMesh, int APrimitive, TMeshDef& ADef);
// The morph targets mesh AMesh has (those of its first primitive; every primitive has as many).
std::size_t GltfMorphTargetCount(const TGltfContext& AContext, int AMesh);
// AWeights as floats, or ATargets zeros when empty; raises naming AWhere when the counts differ.
std::vector<float> GltfMorphWeights(TGltfContext& AContext, const std::vector<double>& AWeights, std::size_t ATargets,
                                    const std::string& AWhere);
// A node's own weights (when it gives some) replace the mesh's defaults in ADefs, the definitions
// holding its primitives; each of them becomes one the node's weight animations drive.
void PlaceNodeMorphWeights(TGltfContext& AContext, int ANode, const std::vector<TMeshDef*>& ADefs);

} // namespace velodra
