#pragma once
// The pose of a model's skeletons and meshes at a point of an animation, computed from the
// definitions alone: what the frame cache stores for every frame.
//
// Every joint of the model's armatures gets a stand-in 3D control (the framework's TControl3D)
// loaded from the joint definition's transform, so that tracks write Position, Scale and
// RotationAngle through the same property paths, incremental rotation and matrix rebuild as live
// joints. Meshes are skinned from those controls as the armature does it at run time: per-vertex
// joint weights from the skin, inverse bind transforms from the bind pose (or the skin's inverse
// bind matrices), current offset matrices, then the weighted blend of the bind positions.
//
// Tracks of joints, and vertex tracks of meshes, change what is cached; tracks of other nodes move
// those nodes as a whole, which cached mesh-space vertices do not show, so they are left out.
#include "defs/AnimationDefs.hpp"
#include "platform/comp/PropertyPath.hpp"
#include "platform/gfx/VertexBuffer.hpp"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace velodra {

class TControl3D;
class TControllerDef;
class TJointDef;
class TSkinDef;
class TVertexJointsList;

class TAnimationPose {
public:
    // Builds the stand-in skeleton in the bind pose. Raises the messages the runtime animation
    // raises for tracks it cannot play: a track without reference ("point3d interpolator definition
    // %s reference not set", ...), a joint that belongs to no armature of the model ("position
    // interpolator - target %s not found", ...), a controller index outside 0..15.
    explicit TAnimationPose(const TAnimationDef& AAnimation);
    ~TAnimationPose();
    TAnimationPose(const TAnimationPose&) = delete;
    TAnimationPose& operator=(const TAnimationPose&) = delete;

    // Plays every track to ATime seconds after the start, each on its own clock. Call it with
    // growing times, as playback does: rotations are applied as differences to the previous angles.
    void MoveTo(double ATime);

    // AMesh's vertices in the current pose: positions only (a vertex array with just positions) or
    // whole records. nullptr when the mesh has no vertex array. Valid until the next call.
    const TVertexBuffer* FrameVertices(const TMeshDef* AMesh, bool APositionsOnly);

    // The stand-in of a joint (nullptr for a joint of no armature of the model).
    const TControl3D* JointNode(const TJointDef* AJoint) const;

private:
    struct TTrack;
    struct TSkinnedMesh;
    struct TControllerPose;

    void BuildArmatures(const TModelDef& AModel);
    void AddJointTree(TJointDef* ARoot);
    void AddJoint(TJointDef* AJoint, TControl3D* AParent, std::set<const TJointDef*>& APath);
    void AddInverseBinds(TControllerPose& APose, const TJointDef* AJoint, const TMatrix3D& AParentGlobal);
    // Per-vertex joint weights for the meshes the controller's skin deforms, from its own roots.
    void BuildController(TControllerPose& APose, const std::vector<TJointDef*>& ARoots);
    // AJoint's weights, then those of the joints below it, on the vertices of the skin's target (or
    // of AExplicitTarget, a sub-mesh with an index map of its own).
    void ApplyJointWeights(const TSkinDef& ASkin, TJointDef* AJoint, TVertexJointsList& AVertices,
                           TMeshDef* AExplicitTarget);
    void BuildTracks(const TAnimationDef& AAnimation);
    void UpdateOffsets();
    void SkinPositions(const TSkinnedMesh& AMesh, std::vector<TPoint3D>& APositions) const;

    std::vector<std::unique_ptr<TControl3D>> FNodes;
    std::map<const TJointDef*, TControl3D*> FJointMap;
    std::vector<std::unique_ptr<TControllerPose>> FControllers;
    std::vector<std::unique_ptr<TSkinnedMesh>> FSkinnedMeshes;
    std::vector<std::unique_ptr<TTrack>> FTracks;
    // Vertex positions written by vertex tracks, per mesh.
    std::map<const TMeshDef*, std::vector<TPoint3D>> FCoordinates;
    std::unique_ptr<TVertexBuffer> FFrame;
};

} // namespace velodra
