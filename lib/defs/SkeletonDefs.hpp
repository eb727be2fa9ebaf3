#pragma once
// Armatures and joints, and the controllers that bind a mesh to them.
#include "defs/TransformDef.hpp"

namespace velodra {

class TJointDef;
class TControllerDef;
class TSkinDef;

class TArmatureDef : public TTransformDef {
    VELODRA_DEF_CLASS(TArmatureDef)
public:
    explicit TArmatureDef(TModelDef* AModel);
    ~TArmatureDef() override;

    TJointDef* Root() const { return FRoot; }
    // Takes ownership; the previous root is freed.
    void SetRoot(TJointDef* AJoint);
    TObjectList<TControllerDef> Controllers{false};
    std::int32_t JointsCount = 0;

    TModelDef* Model() const;
    TModelDef* GetModel() const override { return Model(); }
    // Root if its id equals AId, else the root's deep search.
    TJointDef* FindJointById(const std::string& AId) const;
    void AddController(TControllerDef* AController);
    TControllerDef* FindControllerByTransform(const TTransformDef* ATransform) const;

private:
    TJointDef* FRoot = nullptr;
};

class TJointDef : public TTransformDef {
    VELODRA_DEF_CLASS(TJointDef)
public:
    explicit TJointDef(TArmatureDef* AArmature);
    ~TJointDef() override;

    TJointDef* Parent = nullptr;
    // Child joints by id; nullptr until the first AddJoint.
    TObjectDictionary<TJointDef>* Joints() const { return FJoints.get(); }
    std::int32_t ArmatureIndex = 0;

    TArmatureDef* Armature() const;
    TModelDef* GetModel() const override;
    // Adds under the joint's id unless the id is taken (then nothing happens and the caller keeps it).
    // Returns whether it was added.
    bool AddJoint(TJointDef* AJoint);
    TJointDef* FindJointById(const std::string& AId) const;
    // Joints in the subtree below.
    std::int32_t JointsCount() const;
    TMatrix3D EvaluateGlobalTransformation() const override;

private:
    std::unique_ptr<TObjectDictionary<TJointDef>> FJoints;
};

// Binds a target mesh to a skin.
class TControllerDef : public TCustomDef {
    VELODRA_DEF_CLASS(TControllerDef)
public:
    explicit TControllerDef(TTransformDef* ATarget = nullptr);
    ~TControllerDef() override;

    std::int32_t Index = -1;
    TTransformDef* Target = nullptr;
    TSkinDef* Skin() const { return FSkin; }
    // Takes ownership; the previous skin is freed.
    void SetSkin(TSkinDef* ASkin);

private:
    TSkinDef* FSkin = nullptr;
};

class TSkinDef : public TTransformDef {
    VELODRA_DEF_CLASS(TSkinDef)
public:
    explicit TSkinDef(TControllerDef* AController);
    TControllerDef* Controller() const { return dynamic_cast<TControllerDef*>(Owner()); }
    TMatrix3D BindShapeMatrix;
};

} // namespace velodra
