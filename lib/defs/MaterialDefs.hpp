#pragma once
// Material definitions: the material, references to it, and material behaviours.
#include "defs/CustomDef.hpp"

namespace velodra {

class TModelDef;

class TMaterialDef : public TCustomDef {
    VELODRA_DEF_CLASS(TMaterialDef)
public:
    // With a model and a non-empty id the material registers itself in the model's Materials.
    TMaterialDef(TModelDef* AModel, const std::string& AId);

    std::string TypeName;
    TModelDef* Model() const { return FModel; }

private:
    TModelDef* FModel;
};

// A reference to a material by id (the material is not owned).
class TMaterialRefDef : public TCustomDef {
    VELODRA_DEF_CLASS(TMaterialRefDef)
public:
    TMaterialDef* Reference = nullptr;
};

class TBehaviourDef : public TCustomDef {
    VELODRA_DEF_CLASS(TBehaviourDef)
public:
    std::string PrefabClass;
    TProperties Properties;
    std::int64_t GetSize() const override { return TCustomDef::GetSize() + Properties.GetSize(); }
};

class TMaterialBehaviourDef : public TBehaviourDef {
    VELODRA_DEF_CLASS(TMaterialBehaviourDef)
};

} // namespace velodra
