#pragma once
// Placeholder nodes of a model's tree. A segment stands where objects hang below a joint that exists
// only once the armature is built; the model then moves its contents to the joint. A group keeps a
// prefab's objects together with who made it.
#include "platform/comp/Events.hpp"
#include "scene/Transform.hpp"

namespace velodra {

class TTransformDef;

class TVelodraSegment : public TVelodraTransform {
    VELODRA_CLASS(TVelodraSegment, TVelodraTransform)
public:
    using TVelodraTransform::TVelodraTransform;
    // The transform, Def, the names as meshes take them, then the children: meshes or vertex
    // groups (not registered as sub-meshes) and segments; anything else raises
    // "todo: %s type not supported yet in hierarchy".
    void LoadFromDefinition(TCustomDef* ADef) override;
    void LoadChildrenFromDefinition(TCustomDef* ADef) override;
};

class TVelodraGroup : public TVelodraTransform {
    VELODRA_CLASS(TVelodraGroup, TVelodraTransform)
public:
    using TVelodraTransform::TVelodraTransform;

    std::string Author;
    double Timestamp = 0.0;
    std::string Version;
    std::string License;
    std::string Link;
    std::string Descr;
    TNotifyEvent OnPrefabLoaded;
    TNotifyEvent OnPrefabStored;

    // The transform; a group definition's descriptive fields. No children are made.
    void LoadFromDefinition(TCustomDef* ADef) override;
    void StoreToDefinition(TCustomDef* ADef) override;
    void LoadChildrenFromDefinition(TCustomDef*) override {}
};

// Component name and qualified name of a control loaded from ADef, as meshes and segments take them.
void TakeDefinitionNames(TVelodraControl& AControl, TTransformDef& ADef);

} // namespace velodra
