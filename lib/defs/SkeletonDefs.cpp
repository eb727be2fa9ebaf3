/*
 * Manages ownership and lookup for the skeleton tree. An armature owns its root joint, each joint
 * owns its children through a dictionary keyed by id, and a controller owns its skin. Joint
 * searches walk the tree depth-first, and a joint's global transform combines its own with each
 * ancestor's.
 */
#include "defs/SkeletonDefs.hpp"

#include "defs/ModelDef.hpp"

namespace velodra {

TArmatureDef::TArmatureDef(TModelDef* AModel) : TTransformDef(nullptr) {
    // The armature is owned directly by the model, not through a transform parent, and is named
    // "default" until a document sets its Id.
    SetOwnerInternal(AModel);
    Id = "default";
}

TArmatureDef::~TArmatureDef() { delete FRoot; }

void TArmatureDef::SetRoot(TJointDef* AJoint) {
    // Without this guard, setting the current root again would delete it and leave FRoot dangling.
    if (AJoint == FRoot) return;
    delete FRoot;
    FRoot = AJoint;
}

TModelDef* TArmatureDef::Model() const { return dynamic_cast<TModelDef*>(Owner()); }

TJointDef* TArmatureDef::FindJointById(const std::string& AId) const {
    if (!FRoot) return nullptr;
    if (FRoot->Id == AId) return FRoot;
    return FRoot->FindJointById(AId);
}

void TArmatureDef::AddController(TControllerDef* AController) {
    if (AController && !Controllers.Contains(AController)) Controllers.Add(AController);
}

TControllerDef* TArmatureDef::FindControllerByTransform(const TTransformDef* ATransform) const {
    for (TControllerDef* controller : Controllers) {
        if (controller->Target == ATransform) return controller;
    }
    return nullptr;
}

TJointDef::TJointDef(TArmatureDef* AArmature) : TTransformDef(AArmature) {
    // The counter is pre-incremented, so indices start at 1 in construction order: the root is 1
    // and the first child read is 2.
    if (AArmature) ArmatureIndex = ++AArmature->JointsCount;
}

TJointDef::~TJointDef() {
    Parent = nullptr;
    FJoints.reset();
    SetOwnerInternal(nullptr);
}

TArmatureDef* TJointDef::Armature() const { return dynamic_cast<TArmatureDef*>(Owner()); }

TModelDef* TJointDef::GetModel() const {
    const TArmatureDef* armature = Armature();
    return armature ? armature->Model() : nullptr;
}

bool TJointDef::AddJoint(TJointDef* AJoint) {
    if (!AJoint) return false;
    if (!FJoints) FJoints = std::make_unique<TObjectDictionary<TJointDef>>(true);
    // A duplicate id is refused before Add, so the caller still owns the joint it passed in.
    if (FJoints->ContainsKey(AJoint->Id)) return false;
    FJoints->Add(AJoint->Id, AJoint);
    // A joint built in code knows its parent just like one read from a document.
    AJoint->Parent = this;
    return true;
}

TJointDef* TJointDef::FindJointById(const std::string& AId) const {
    if (!FJoints) return nullptr;
    // Depth-first in pre-order: a child is compared before its subtree is searched, then the next
    // sibling.
    for (const auto& [key, child] : *FJoints) {
        if (child->Id == AId) return child;
        if (TJointDef* hit = child->FindJointById(AId)) return hit;
    }
    return nullptr;
}

std::int32_t TJointDef::JointsCount() const {
    if (!FJoints) return 0;
    std::int32_t count = 0;
    for (const auto& [key, child] : *FJoints) count += 1 + child->JointsCount();
    return count;
}

TMatrix3D TJointDef::EvaluateGlobalTransformation() const {
    // Recurses up through Parent. For root R with child C, C gives C.Transform * R.Transform.
    return Parent ? Transform * Parent->EvaluateGlobalTransformation() : Transform;
}

TControllerDef::TControllerDef(TTransformDef* ATarget) : Target(ATarget) {}

TControllerDef::~TControllerDef() {
    Target = nullptr;
    delete FSkin;
}

void TControllerDef::SetSkin(TSkinDef* ASkin) {
    // Same guard as SetRoot: reassigning the current skin must not delete it.
    if (ASkin == FSkin) return;
    delete FSkin;
    FSkin = ASkin;
}


} // namespace velodra
