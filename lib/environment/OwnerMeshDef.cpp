/*
 * Returns AOwner's mesh definition only when AOwner is an engine control whose Def is a TMeshDef.
 */
#include "environment/OwnerMeshDef.hpp"

#include "scene/Control.hpp"

namespace velodra {

TMeshDef* OwnerMeshDef(TComponent* AOwner) {
    auto* control = dynamic_cast<TVelodraControl*>(AOwner);
    return control ? dynamic_cast<TMeshDef*>(control->Def) : nullptr;
}

} // namespace velodra
