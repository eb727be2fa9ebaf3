#pragma once
// TVelodraArmature: the runtime skeleton of a model. It builds the joint tree from its definition,
// finds the meshes its skin controllers deform, gives them their per-vertex joints and weights, and
// skins them on the CPU: each frame the joints' current offset matrices are brought up to date and
// every vertex of every deformed mesh is moved by its weighted joints (see SkinningJob.hpp).
//
// A deformed mesh is skinned just before it is drawn, so a frame shows its own pose; the armature's
// own turn in the frame skins the meshes that were not drawn (culled or hidden), so their boxes
// follow the pose too.
#include "scene/Joint.hpp"
#include "scene/SkinningInfluences.hpp"

#include <map>
#include <string>
#include <vector>

namespace velodra {

class TArmatureDef;
class TMeshDef;
class TVelodraMesh;
class TVertexBuffer;

// Where skinned positions go instead of a mesh's own vertex buffer, by mesh definition.
using TSkinBufferMap = std::map<const TMeshDef*, TVertexBuffer*>;

class TVelodraArmature : public TVelodraTransform {
    VELODRA_CLASS(TVelodraArmature, TVelodraTransform)
public:
    // Never culled: drawing it is what skins the meshes that were not drawn.
    explicit TVelodraArmature(TComponent* AOwner);
    ~TVelodraArmature() override;

    TArmatureDef* ArmatureDef() const;
    const std::vector<TVelodraTransform*>& Skeletons() const { return FSkeletons; }
    const std::vector<TVelodraMesh*>& Meshes() const { return FMeshes; }
    // Every joint by its definition; an entry whose joint was freed is empty.
    const std::map<const TJointDef*, TVelodraJoint*>& JointMap() const { return FJointMap; }

    // The first joint linked for a definition stays.
    void LinkJoint(const TJointDef* ADef, TVelodraJoint* AJoint);
    TVelodraJoint* FindJoint(const TJointDef* ADef) const;

    bool ShowJoints() const;
    void SetShowJoints(bool AValue);
    // The first root's colour; opaque white without roots.
    TAlphaColor JointsRenderColor() const;
    void SetJointsRenderColor(TAlphaColor AValue);

    // See ArmatureLoading.cpp.
    void LoadFromDefinition(TCustomDef* ADef) override;
    void LoadChildrenFromDefinition(TCustomDef*) override {}

    void CalculateInverseBindTransformMatrix(TControllerDef* AController);
    // The current offset matrices of every joint for AController.
    void PrepareSkinAnimationStep(TControllerDef* AController);
    // A preparation step that changes nothing (kept for loaders that call it).
    void PrepareSkinAnimation();
    // Skins every deformed mesh (into ABuffers' entry for its definition when there is one).
    void AnimateSkin(const TSkinBufferMap* ABuffers = nullptr);
    // Skins AMesh for the frame being drawn, unless it was skinned since the armature's last turn.
    void SkinBeforeDraw(TVelodraMesh& AMesh);

    void DebugOut();
    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    void Render() override;

private:
    // One deformed mesh with its influences resolved to joint matrix indices.
    struct TSkinBinding {
        TVelodraMesh* Mesh = nullptr;
        const void* Source = nullptr; // the vertex-joints list the influences were built from
        TControllerDef* Controller = nullptr;
        TSkinningInfluences Influences;
        bool Usable = false;
        bool SkinnedThisTurn = false;
    };

    TVelodraJoint* CreateRootJoint(TJointDef* ADef);
    void AttachTarget(TControllerDef* AController, const std::vector<TVelodraJoint*>& AJoints);
    void AttachMesh(TVelodraMesh& AMesh, TControllerDef* AController, const std::vector<TVelodraJoint*>& AJoints,
                    TTransformDef* AExplicitTarget);
    // Whether skinning runs this frame, from the model's current animation.
    bool ShouldSkin() const;
    bool UsesPackedPositions() const;
    // Brings the offset matrices of every controller up to date once per turn.
    void PrepareTurn();
    TSkinBinding& BindingFor(TVelodraMesh& AMesh);
    void RebuildBinding(TSkinBinding& ABinding);
    void Skin(TSkinBinding& ABinding, TVertexBuffer* ATarget);
    void InvalidateBindings() { FBindings.clear(); }

    std::vector<TVelodraTransform*> FSkeletons;
    std::vector<TVelodraMesh*> FMeshes;
    std::map<const TJointDef*, TVelodraJoint*> FJointMap;
    // Matrix index k of every binding is joint FJointOrder[k].
    std::vector<TVelodraJoint*> FJointOrder;
    std::vector<TMatrix3D> FMatrices;
    std::vector<TSkinBinding> FBindings;
    bool FPrepared = false;
};

} // namespace velodra
