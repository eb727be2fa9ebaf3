#pragma once
// The material factory: a material definition (or a reference to one) becomes a live material
// source of the kind the definition asks for, owned by AOwner.
#include <string>

namespace velodra {

class TComponent;
class TMaterialDef;
class TMaterialRefDef;
class TModelDef;
class TVelodraDefaultMaterialSource;

class TVelodraMaterial {
public:
    // The source for the definition ARefDef refers to. A definition of another model is first looked
    // for among the sources already made (one whose definition it is is shared); a plain reference is
    // resolved by id in AModel. nullptr without model or reference, or when nothing is found.
    static TVelodraDefaultMaterialSource* CreateMaterial(TComponent* AOwner, TModelDef* AModel, TMaterialRefDef* ARefDef);
    // A new source of the definition's kind. Errors of importing its images propagate.
    static TVelodraDefaultMaterialSource* CreateMaterial(TComponent* AOwner, TMaterialDef* ADef);
    // The source made for ADef among the components under AOwner's topmost owner, depth first.
    static TVelodraDefaultMaterialSource* FindSourceOf(TComponent* AOwner, const TMaterialDef* ADef);
};

} // namespace velodra
