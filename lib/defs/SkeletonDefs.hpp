#pragma once
// Armatures and joints, and the controllers that bind a mesh to them.
#include "defs/TransformDef.hpp"
#include "platform/core/Memory.hpp"

#include <array>
#include <memory>
#include <vector>

namespace velodra {

class TJointDef;
class TControllerDef;
class TSkinDef;
class TMeshDef;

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
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
    bool LateResolveFromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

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
    // Adds under the joint's id and becomes its Parent, unless the id is taken (then nothing happens
    // and the caller keeps it).
    // Returns whether it was added.
    bool AddJoint(TJointDef* AJoint);
    TJointDef* FindJointById(const std::string& AId) const;
    // Joints in the subtree below.
    std::int32_t JointsCount() const;
    TMatrix3D EvaluateGlobalTransformation() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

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
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

private:
    TSkinDef* FSkin = nullptr;
};

class TJointRefDef;

// The joints of one vertex (up to 16) with their weights.
struct TVertexJoints {
    static constexpr int MaxJoints = 16;
    static constexpr const char* TooManyJointsMessage =
        "TVertexJoints.Add(): failed to add joint for vertex - range exceeded - too many joints on a single vertex";
    TPoint3D Position;
    std::uint8_t JointsCount = 0;
    std::array<TJointDef*, MaxJoints> JointsArray{};
    std::array<float, MaxJoints> WeightsArray{};

    bool JointExists(const TJointDef* AJoint) const;
    // Does nothing for a joint already present; a 17th joint raises.
    void Add(TJointDef* AJoint, float AWeight);
};

class TVertexJointsList {
public:
    TVertexJointsList(TControllerDef* AController, std::int32_t ACapacity);
    TControllerDef* Controller() const { return FController; }
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    // Item access checks the index: an index from a damaged skin raises
    // EArgumentOutOfRangeException instead of reading or writing outside the list.
    const TVertexJoints& GetItem(std::int32_t AIndex) const { return FItems[Checked(AIndex)]; }
    TVertexJoints* GetItemPtr(std::int32_t AIndex) { return &FItems[Checked(AIndex)]; }
    void SetItem(std::int32_t AIndex, const TVertexJoints& AValue) { FItems[Checked(AIndex)] = AValue; }
    void Clear() { FItems.clear(); }

private:
    std::size_t Checked(std::int32_t AIndex) const;

    TControllerDef* FController;
    std::vector<TVertexJoints> FItems;
};

// The joints that deform a mesh: linked joint references with per-joint weights, skeleton roots and
// bind poses.
class TSkinDef : public TTransformDef {
    VELODRA_DEF_CLASS(TSkinDef)
public:
    explicit TSkinDef(TControllerDef* AController);
    ~TSkinDef() override;

    TObjectList<TJointRefDef> LinkedJoints{true};
    // Skeleton roots; references marked standalone are freed by the skin.
    TObjectList<TJointRefDef> Skeletons{false};
    TMatrix3D BindShapeMatrix;
    std::vector<TMatrix3D> BindPoses;

    TControllerDef* Controller() const { return dynamic_cast<TControllerDef*>(Owner()); }
    void SetController(TControllerDef* AController) { SetOwner(AController); }
    TTransformDef* Target() const;
    void SetTarget(TTransformDef* ATarget);

    // Appends (taking ownership) and stores the position in LinkIndex; returns the reference.
    TJointRefDef* LinkJoint(TJointRefDef* AJointRef);
    // The existing reference for AJoint, or a new one linked for it.
    TJointRefDef* LinkJoint(TJointDef* AJoint);
    TJointRefDef* GetJointRef(const std::string& AId) const;
    TJointRefDef* GetJointRef(const TJointDef* AJoint) const;
    std::int32_t GetJointIndex(const std::string& AId) const;
    std::int32_t GetJointIndex(const TJointDef* AJoint) const;
    std::string LinkedJointsToString() const;
    void SetBindPosesArrayLength(std::int32_t ACount);
    void AdjustBindPosesArrayLength(std::int32_t AIndex);
    bool BindShapeMatrixIsIdentity() const;
    void ApplyBindPoses();
    // Entry i := ATransform x (joint i's Transform x inverse(BindPoses[i])).
    void GetSkeletonJointTransformations(std::vector<TMatrix3D>& AJointTransfArr, const TMatrix3D& ATransform) const;
    TMatrix3D CalculateInverseBindTransformMatrix(const TMatrix3D& ABindShapeMatrix);

    // A new per-vertex list for the mesh (the target when AMeshDef is nullptr); the caller owns it.
    std::unique_ptr<TVertexJointsList> GenerateVertexJoints(const TMatrix3D& ABindShapeMatrix, TMeshDef* AMeshDef);
    void ApplyVertexJointsRelation(TVertexJointsList* AVertices);
    void NormalizeJointVertexWeights(float AWeightTolerance);
    // 0 when every examined vertex is attached with total weight 1; see the result codes in the .cpp.
    std::int32_t CheckMeshVerticesToBeAttachedCorrectly(float AWeightTolerance);

    std::int64_t GetSize() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

private:
    // Sum of the weights every linked reference gives source vertex AVertex.
    float WeightSum(std::uint32_t AVertex) const;
};

// One joint as a skin sees it: the source vertices it influences with their weights, and its
// inverse bind matrix.
class TJointRefDef : public TCustomDef {
    VELODRA_DEF_CLASS(TJointRefDef)
public:
    TJointRefDef(TJointDef* AJoint, TControllerDef* AController, bool AIsStandalone);

    std::int32_t LinkIndex = -1;
    bool IsStandalone = false;
    TJointDef* Joint = nullptr;
    TControllerDef* Controller = nullptr;
    TOverwriteVector<float> Weights;
    TOverwriteVector<std::int32_t> Indices;
    std::vector<float> LowerLimit;
    std::vector<float> UpperLimit;

    TTransformDef* Target() const { return Controller ? Controller->Target : nullptr; }
    TMatrix3D InvBindMatrix() const { return FInvBindMatrix; }
    void SetInvBindMatrix(const TMatrix3D& AMatrix) {
        FInvBindMatrix = AMatrix;
        FInvBindMatAvail = true;
    }
    bool IsInvBindMatrixAvailable() const { return FInvBindMatAvail; }

    bool IsSkeletonRoot(const TSkinDef* ASkin) const;
    virtual void ApplyBindPose(TSkinDef* ASkin);
    TMatrix3D EvaluateGlobalTransformation() const;
    void ClearWeightsAndIndices(std::int32_t ALength);
    void AdjustLengthOfWeightsAndIndices(std::int32_t ALength);
    std::int64_t GetSize() const override;
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

private:
    TMatrix3D FInvBindMatrix;
    bool FInvBindMatAvail = false;
};

} // namespace velodra
