#pragma once
// Where a scene object that makes a definition of its own (a camera, a light) files it: under the
// mesh definition of the engine control that owns the object, when that control was built from one.
// The model's meshes are such controls, so "owned by a mesh" needs no class of its own here.
namespace velodra {

class TComponent;
class TMeshDef;

// The mesh definition of AOwner when it is an engine control built from one, else nullptr.
TMeshDef* OwnerMeshDef(TComponent* AOwner);

} // namespace velodra
