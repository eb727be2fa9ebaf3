#pragma once
// The controls a definition's children become below a mesh or a segment: meshes (vertex groups for
// vertex-group definitions), segments and groups, each owned and parented by AParent, not stored,
// and loaded before the next child is made.
#include <string>

namespace velodra {

class TTransformDef;
class TVelodraControl;
class TVelodraMesh;

// Creates and loads the control for AChild. A new mesh is registered in ARegisterIn's sub-meshes
// when it is given. A definition of any other class raises
// "todo: %s type not supported yet in hierarchy" (its class name) and creates nothing.
TVelodraControl* LoadChildDefinition(TVelodraControl& AParent, TTransformDef* AChild, TVelodraMesh* ARegisterIn);

// Each child of ADef in order, as above.
void LoadChildDefinitions(TVelodraControl& AParent, TTransformDef& ADef, TVelodraMesh* ARegisterIn);

} // namespace velodra
