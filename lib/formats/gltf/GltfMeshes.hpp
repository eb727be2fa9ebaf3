#pragma once
// glTF mesh primitives as mesh definitions: one interleaved vertex array and a triangle list each.
#include "formats/gltf/GltfImportContext.hpp"
#include "formats/gltf/GltfInfluences.hpp"

#include <cstdint>
#include <functional>

namespace velodra {

class TMeshDef;

// Where a skinned primitive's influences go: opened for a skin of Joints joints and handed to Add
// (on the calling thread; a large primitive's vertices and triangles are written on another
// meanwhile).
struct TGltfSkinSink {
    std::size_t Joints = 0;
    std::function<void(const TGltfInfluenceReader&)> Add;
};

// Primitive APrimitive of mesh AMesh into ADef (vertices, triangles, material reference); with
// ASkin, its influences too.
void DecodePrimitive(TGltfContext& AContext, int AMesh, int APrimitive, TMeshDef& ADef, const TGltfSkinSink* ASkin = nullptr);

// The geometry of mesh AMesh in ADef: a single primitive in ADef itself, several as sub-meshes of
// ADef. A mesh placed again is copied from its first placement instead of being decoded again.
void AddNodeMesh(TGltfContext& AContext, int AMesh, TMeshDef& ADef);

} // namespace velodra
