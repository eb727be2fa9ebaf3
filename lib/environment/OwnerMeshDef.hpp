#pragma once
// Where a scene object that makes a definition of its own (a camera, a light) files it: under the
// mesh definition of the engine control that owns the object, when that control was built from one.
// The model's meshes are such controls, so "owned by a mesh" needs no class of its own here.
#include "defs/MeshDef.hpp"

#include <memory>

namespace velodra {

class TComponent;

// The mesh definition of AOwner when it is an engine control built from one, else nullptr.
TMeshDef* OwnerMeshDef(TComponent* AOwner);

// A new definition of kind D under AOwner's mesh definition. One that joined a model belongs to it;
// one whose mesh has no model would belong to nobody, so AKept takes it.
template <class D> D* NewOwnDef(TComponent* AOwner, std::unique_ptr<D>& AKept) {
    auto def = std::make_unique<D>(OwnerMeshDef(AOwner));
    D* result = def.get();
    if (result->GetModel()) def.release();
    else AKept = std::move(def);
    return result;
}

} // namespace velodra
