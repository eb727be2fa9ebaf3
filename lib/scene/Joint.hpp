#pragma once
// TVelodraJoint: one joint of an armature's skeleton. Animations move and turn it like any scene
// node; skinning reads its absolute matrix. Per skin controller (index 0 ... 15) it keeps the local
// bind transform, the inverse bind transform and the current offset matrix
//     inverse bind x (absolute x inverse(armature absolute)) x inverse(target mesh definition transform)
// that maps a bind-pose vertex to where the joint has taken it. With ShowJoint on it draws itself as a
// wire cube with a line to its parent joint.
#include "platform/math/Colors.hpp"
#include "scene/Transform.hpp"

#include <array>
#include <memory>
#include <vector>

namespace velodra {

class TControllerDef;
class TJointDef;
class TTransformDef;
class TVelodraArmature;
class TVertexJointsList;

constexpr int MaxSkinControllers = 16;
using TVelodraJointLocalTransform = std::array<TMatrix3D, MaxSkinControllers>;

class TVelodraJoint : public TVelodraTransform {
    VELODRA_CLASS(TVelodraJoint, TVelodraTransform)
public:
    // Never culled: the skin follows it wherever it is.
    explicit TVelodraJoint(TComponent* AOwner);

    TVelodraJointLocalTransform LocalBindTransform;
    TVelodraJointLocalTransform InverseBindTransform;
    TVelodraJointLocalTransform CurrentOffsetMatrix;
    bool Skinned = false;
    TPoint3D JointRenderSize{0.25f, 0.25f, 0.25f};

    TJointDef* JointDef() const;
    // The parent when it is an armature, else the parent joint's armature.
    TVelodraArmature* Armature() const;
    bool IsSkeletonRoot() const;

    // The child joints (not owned here; they are owned components of this joint).
    const std::vector<TVelodraJoint*>& Joints() const;
    void AddJoint(TVelodraJoint* AJoint);
    void ClearJoints();
    // Depth first: a child built from ADef, else a child's own FindJoint.
    TVelodraJoint* FindJoint(const TJointDef* ADef) const;

    // The entry of the controller's index; the identity outside 0 ... 15.
    TMatrix3D GetLocalBindTransform(const TControllerDef* AController) const;
    TMatrix3D GetCurrentOffsetMatrix(const TControllerDef* AController) const;
    // An index outside 0 ... 15 raises "invalid controller index to set LocalBindTransform in HAnim
    // joint - max. 16 controllers allowed".
    void SetLocalBindTransformMatrix(const TControllerDef* AController, const TMatrix3D& AMatrix);
    // The absolute matrix in armature space.
    TMatrix3D GetSkeletonTransformMatrix() const;

    bool ShowJoint() const { return FShowJoint; }
    TAlphaColor JointRenderColor() const { return FJointRenderColor; }
    // Set here and on every joint below.
    void SetShowJoint(bool AValue);
    void SetJointRenderColor(TAlphaColor AValue);

    // Loads the joint tree below ADef: the bind pose is the starting pose. A nullptr ADef raises
    // "failed to load joint instance - definition missing".
    void LoadFromDefinition(TCustomDef* ADef) override;
    void LoadChildrenFromDefinition(TCustomDef*) override {}
    // Adds this joint's weights (and those of the joints below) from AController's skin to AVertices.
    // ATarget, when given, is the mesh definition the weights are for.
    void ApplyJointInfoToArmature(TControllerDef* AController, TVertexJointsList* AVertices,
                                  TTransformDef* ATarget = nullptr);
    // Inverse bind transforms for AController, from the skin's inverse bind matrices or from the bind
    // pose accumulated down from AParent.
    void CalculateInverseBindTransformMatrix(TControllerDef* AController, const TMatrix3D& AParent);
    // The current offset matrices for AController, here and below; AInverseTarget is the inverse of
    // the transform of the controller's target mesh definition.
    void PrepareSkinAnimationStep(TControllerDef* AController, const TMatrix3D& AInverseTarget);

    void DebugOut(const std::string& ATab);
    void DoDuplicate(const TVelodraControl& ASource, const TDuplicateMap& AMap) override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    void Render() override;
    // The wire cube at the joint and the line to its parent, in world coordinates.
    void DrawJoint(TContext3D& AContext);

private:
    std::unique_ptr<std::vector<TVelodraJoint*>> FJoints;
    bool FShowJoint = false;
    TAlphaColor FJointRenderColor = 0xFFFF0000u;
};

// The controller's index, raising the message for AWhat ("LocalBindTransform", ...) outside 0 ... 15.
std::size_t ControllerSlot(const TControllerDef* AController, const char* AWhat);

} // namespace velodra
