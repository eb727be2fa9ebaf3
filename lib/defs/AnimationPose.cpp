/*
 * Builds a standalone pose of an animation. It creates a control node for each joint of the
 * model's armatures, collects each skin controller's inverse bind matrices and per-vertex joint
 * weights, and makes one track for each interpolator whose reference is a joint node or a mesh.
 * The constructor builds the armatures before the tracks, because tracks look up joint nodes in
 * FJointMap. MoveTo evaluates every track at the given time, writes the values into the nodes or
 * stores mesh coordinates, and then recomputes each controller's joint offsets. FrameVertices then
 * assembles a vertex buffer for a mesh from its source vertices, any stored coordinates, and
 * skinning by those offsets. The returned buffer belongs to the pose and is replaced by the next
 * call.
 */
#include "defs/AnimationPose.hpp"

#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "defs/TrackPlayback.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/scene/Control3D.hpp"

#include <set>

namespace velodra {

namespace {

// The valid controller indices are 0 to 15, so at most 16 controllers are allowed.
constexpr std::int32_t MaxControllerIndex = 15;

// What a live transform does when it is given a whole matrix: the matrix becomes the local matrix,
// and position, scale and rotation are taken from it; later angle changes turn that rotation
// further (the saved angles start at zero).
void LoadNodeFromMatrix(TControl3D& ANode, const TMatrix3D& M) {
    // Each axis's scale is the length of its row. For example, a row of (2, 0, 0) gives a scale of
    // 2 on that axis.
    const TPoint3D scale(M.Row(0).Length(), M.Row(1).Length(), M.Row(2).Length());
    // Row 3 holds the translation.
    ANode.Position().SetPointNoChange(M.Row(3));
    ANode.Scale().SetPointNoChange(scale);
    // Multiplying by the inverse scaling divides each row by its length, which leaves only
    // rotation for the quaternion.
    ANode.SetQuaternion(TQuaternion3D::FromMatrix(TMatrix3D::CreateScaling(scale).Inverse() * M));
    ANode.SetSavedRotationAngle(TPoint3D::Zero());
    // The matrix itself is set last, as the node's local matrix.
    ANode.SetLocalMatrix(M);
}

} // namespace

// Def is the interpolator being played. Node is the target of the point, vector, quaternion and
// transformation kinds, and Mesh is the target of coordinate tracks. Path is resolved into Target
// at most once; Resolved stays set even when resolution found nothing.
struct TAnimationPose::TTrack {
    enum class TKind { Point, Vector, Quaternion, Transformation, Coordinates };
    const TCustomInterpolatorDef* Def = nullptr;
    TKind Kind = TKind::Point;
    TControl3D* Node = nullptr;
    const TMeshDef* Mesh = nullptr;
    std::string Path;
    TPropertyTarget Target;
    bool Resolved = false;
};

// InverseTarget and InverseBind are fixed when the controller is built. UpdateOffsets rebuilds
// Offsets for the current pose.
struct TAnimationPose::TControllerPose {
    TControllerDef* Controller = nullptr;
    TMatrix3D InverseTarget;
    std::map<const TJointDef*, TMatrix3D> InverseBind;
    std::map<const TJointDef*, TMatrix3D> Offsets;
};

// Controller points into a pose kept in FControllers through unique_ptr, so the address stays
// valid while FControllers grows.
struct TAnimationPose::TSkinnedMesh {
    const TMeshDef* Mesh = nullptr;
    const TControllerPose* Controller = nullptr;
    std::unique_ptr<TVertexJointsList> Joints;
};

TAnimationPose::TAnimationPose(const TAnimationDef& AAnimation) {
    if (const TModelDef* model = AAnimation.Model()) BuildArmatures(*model);
    BuildTracks(AAnimation);
    // Offsets are computed once for the rest pose, so FrameVertices works before any call to
    // MoveTo.
    UpdateOffsets();
}

TAnimationPose::~TAnimationPose() {
    // Tracks hold raw node pointers, so they are cleared first.
    FTracks.clear();
    // Children first, so that no control outlives the parent it points to.
    while (!FNodes.empty()) FNodes.pop_back();
}

const TControl3D* TAnimationPose::JointNode(const TJointDef* AJoint) const {
    const auto it = FJointMap.find(AJoint);
    return it == FJointMap.end() ? nullptr : it->second;
}

// --- skeletons --------------------------------------------------------------------------------------

void TAnimationPose::BuildArmatures(const TModelDef& AModel) {
    const auto* armatures = AModel.Armatures();
    if (!armatures) return;
    for (TArmatureDef* armature : *armatures) {
        // An armature without controllers only gets its root's node tree, for its tracks to drive.
        if (armature->Controllers.Empty()) {
            if (armature->Root()) AddJointTree(armature->Root());
            continue;
        }
        std::vector<TJointDef*> roots;
        for (TControllerDef* controller : armature->Controllers) {
            // The raise comes before this controller's pose is made; poses already made for
            // earlier controllers remain.
            if (controller->Index < 0 || controller->Index > MaxControllerIndex) {
                throw Exception("invalid controller index to set LocalBindTransform in HAnim joint - max. 16 "
                                "controllers allowed");
            }
            // The controller's own skeleton roots; a root an earlier controller made is not made again.
            std::vector<TJointDef*> own;
            if (const TSkinDef* skin = controller->Skin()) {
                for (const TJointRefDef* ref : skin->Skeletons) {
                    TJointDef* joint = ref ? ref->Joint : nullptr;
                    // Null references, and roots already built by an earlier controller of this
                    // armature, are skipped.
                    if (!joint || std::find(roots.begin(), roots.end(), joint) != roots.end()) continue;
                    AddJointTree(joint);
                    roots.push_back(joint);
                    own.push_back(joint);
                }
            }
            FControllers.push_back(std::make_unique<TControllerPose>());
            TControllerPose& pose = *FControllers.back();
            pose.Controller = controller;
            // Inverse binds cover every root built so far in this armature, including roots shared
            // with earlier controllers.
            for (const TJointDef* root : roots) AddInverseBinds(pose, root, TMatrix3D());
            // Only the roots this controller built itself take part in vertex weighting.
            BuildController(pose, own);
        }
    }
}

void TAnimationPose::AddJointTree(TJointDef* ARoot) {
    std::set<const TJointDef*> path;
    AddJoint(ARoot, nullptr, path);
}

void TAnimationPose::AddJoint(TJointDef* AJoint, TControl3D* AParent, std::set<const TJointDef*>& APath) {
    // The set holds only the current chain of ancestors, so reaching one of them again raises. It
    // is emptied again as the recursion unwinds at the end.
    if (!APath.insert(AJoint).second) {
        throw Exception(Format("failed to pose skeleton - joint %s is its own descendant", AJoint->Id));
    }
    // The node has no owner; FNodes alone keeps it alive.
    FNodes.push_back(std::make_unique<TControl3D>(nullptr));
    TControl3D* node = FNodes.back().get();
    LoadNodeFromMatrix(*node, AJoint->Transform);
    if (AParent) node->SetParent(AParent);
    // If a joint already has a node, emplace keeps the first one.
    FJointMap.emplace(AJoint, node);
    if (const auto* children = AJoint->Joints()) {
        for (const auto& entry : *children) AddJoint(entry.second, node, APath);
    }
    APath.erase(AJoint);
}

void TAnimationPose::AddInverseBinds(TControllerPose& APose, const TJointDef* AJoint, const TMatrix3D& AParentGlobal) {
    // The skin's inverse bind matrix when it has one (and no bind shape to apply), else the inverse
    // of the bind pose accumulated from the root.
    const TSkinDef* skin = APose.Controller->Skin();
    const TJointRefDef* ref = skin ? skin->GetJointRef(AJoint) : nullptr;
    TMatrix3D global;
    TMatrix3D inverse;
    // The skin's matrix is used only when one is available and the bind shape is the identity. In
    // that case the joint's global bind pose is the inverse of that matrix.
    if (ref && ref->IsInvBindMatrixAvailable() && skin->BindShapeMatrixIsIdentity()) {
        inverse = ref->InvBindMatrix();
        global = inverse.Inverse();
    } else {
        // Otherwise the global matrix is the joint's local Transform followed by its parent's
        // global matrix.
        global = AJoint->Transform * AParentGlobal;
        inverse = global.Inverse();
    }
    APose.InverseBind.emplace(AJoint, inverse);
    if (const auto* children = AJoint->Joints()) {
        for (const auto& entry : *children) AddInverseBinds(APose, entry.second, global);
    }
}

void TAnimationPose::BuildController(TControllerPose& APose, const std::vector<TJointDef*>& ARoots) {
    TSkinDef* skin = APose.Controller->Skin();
    auto* target = dynamic_cast<TMeshDef*>(APose.Controller->Target);
    // InverseTarget is set for any mesh target, even when there is no skin.
    if (target) APose.InverseTarget = target->Transform.Inverse();
    if (!skin || !target) return;

    // A target with vertices of its own is the skinned mesh; otherwise its sub-meshes are, each
    // weighted through its own index map.
    std::vector<TMeshDef*> meshes;
    bool subMeshes = false;
    // A target with no vertices of its own hands the skinning to its mesh children. If it has
    // none, the target itself is used.
    if (target->VertexCount() == 0) {
        if (const auto* children = target->Meshes()) {
            for (TTransformDef* child : *children) {
                if (auto* mesh = dynamic_cast<TMeshDef*>(child)) meshes.push_back(mesh);
            }
        }
        subMeshes = !meshes.empty();
    }
    if (!subMeshes) meshes = {target};

    for (TMeshDef* mesh : meshes) {
        const bool skinned = std::any_of(FSkinnedMeshes.begin(), FSkinnedMeshes.end(),
                                         [&](const auto& entry) { return entry->Mesh == mesh; });
        // A mesh already skinned by an earlier controller keeps that controller.
        if (skinned) continue;
        // A mesh for which the skin yields no joint list is left unskinned.
        std::unique_ptr<TVertexJointsList> joints = skin->GenerateVertexJoints(TMatrix3D(), mesh);
        if (!joints) continue;
        // For sub-meshes, the mesh itself replaces each reference's own target.
        for (TJointDef* root : ARoots) ApplyJointWeights(*skin, root, *joints, subMeshes ? mesh : nullptr);
        auto entry = std::make_unique<TSkinnedMesh>();
        entry->Mesh = mesh;
        entry->Controller = &APose;
        entry->Joints = std::move(joints);
        FSkinnedMeshes.push_back(std::move(entry));
    }
}

void TAnimationPose::ApplyJointWeights(const TSkinDef& ASkin, TJointDef* AJoint, TVertexJointsList& AVertices,
                                       TMeshDef* AExplicitTarget) {
    if (const TJointRefDef* ref = ASkin.GetJointRef(AJoint)) {
        // Without a target the reference weighs nothing, and neither do the joints below it.
        TTransformDef* target = AExplicitTarget ? AExplicitTarget : ref->Target();
        if (!target) return;
        if (const auto* mesh = dynamic_cast<const TMeshDef*>(target)) {
            // Index and weight pairs past the shorter of the two lists are ignored.
            const std::size_t entries = std::min(ref->Indices.size(), ref->Weights.size());
            for (std::size_t i = 0; i < entries; ++i) {
                const std::int32_t k = ref->Indices[i];
                const float w = ref->Weights[i];
                if (mesh->VertexIndexMap.Count() == 0) {
                    // Without an index map the skin names assembled vertices directly.
                    if (k < 0 || k >= AVertices.Count()) {
                        // Without an index map, an index outside the joint list raises.
                        throw Exception(Format("invalid index on TVertexJointsList (%d / %d",
                                               static_cast<std::int64_t>(i), AVertices.Count()));
                    }
                    AVertices.GetItemPtr(k)->Add(AJoint, w);
                } else if (k >= 0) {
                    if (const auto* vertices = mesh->VertexIndexMap.Find(static_cast<std::uint32_t>(k))) {
                        for (std::uint32_t m : *vertices) {
                            if (m < static_cast<std::uint32_t>(AVertices.Count())) {
                                AVertices.GetItemPtr(static_cast<std::int32_t>(m))->Add(AJoint, w);
                            }
                        }
                    }
                }
            }
        }
    }
    // Children are visited even when this joint has no reference in the skin.
    if (const auto* children = AJoint->Joints()) {
        for (const auto& entry : *children) ApplyJointWeights(ASkin, entry.second, AVertices, AExplicitTarget);
    }
}

// --- tracks ---------------------------------------------------------------------------------------

void TAnimationPose::BuildTracks(const TAnimationDef& AAnimation) {
    const auto* stages = AAnimation.Stages();
    if (!stages) return;
    for (const TAnimationStageDef* stage : *stages) {
        if (!stage) continue;
        const TCustomDef* reference = stage->Reference();
        for (const TCustomInterpolatorDef* inter : stage->Interpolators) {
            auto track = std::make_unique<TTrack>();
            track->Def = inter;
            const char* noReference = nullptr;
            const char* noTarget = nullptr;
            const char* defaultPath = nullptr;
            if (dynamic_cast<const TPoint3DInterpolatorDef*>(inter)) {
                track->Kind = TTrack::TKind::Point;
                noReference = "point3d interpolator definition %s reference not set";
                noTarget = "position interpolator - target %s not found";
                defaultPath = "Position.Point";
            } else if (dynamic_cast<const TVector3DInterpolatorDef*>(inter)) {
                track->Kind = TTrack::TKind::Vector;
                noReference = "vector3D interpolator definition %s reference not set";
                noTarget = "orientation interpolator - target %s not found";
                defaultPath = "RotationAngle.Vector";
            } else if (dynamic_cast<const TQuaternion3DInterpolatorDef*>(inter)) {
                track->Kind = TTrack::TKind::Quaternion;
                noReference = "Quaternion3D interpolator definition %s reference not set";
                noTarget = "orientation interpolator - target %s not found";
                defaultPath = "Quaternion";
            } else if (dynamic_cast<const TTransformationInterpolatorDef*>(inter)) {
                track->Kind = TTrack::TKind::Transformation;
                noReference = "transformation interpolator definition %s reference not set";
                defaultPath = "TransformMatrix";
            } else if (dynamic_cast<const TMeshInterpolatorDef*>(inter)) {
                track->Kind = TTrack::TKind::Coordinates;
                noReference = "mesh interpolator definition %s reference not set";
                defaultPath = "Coordinates";
            } else {
                // Other interpolator kinds get no track.
                continue;
            }
            // Every recognised kind needs a stage reference, and the error names the stage's Id.
            if (!reference) throw Exception(Format(noReference, stage->Id));
            // An empty Path falls back to the kind's default.
            track->Path = inter->Path.empty() ? std::string(defaultPath) : inter->Path;

            if (track->Kind == TTrack::TKind::Coordinates) {
                track->Mesh = dynamic_cast<const TMeshDef*>(reference);
                // A mesh track is kept only for a mesh reference whose path is "Coordinates"; any
                // other case is dropped without an error.
                if (!track->Mesh || track->Path != "Coordinates") continue;
            } else {
                const auto* joint = dynamic_cast<const TJointDef*>(reference);
                // Point, vector, quaternion and transformation tracks are kept only for joint
                // references.
                if (!joint) continue;
                const auto node = FJointMap.find(joint);
                if (node == FJointMap.end()) {
                    // A transformation track whose joint has no node is logged and skipped. Point,
                    // vector and quaternion tracks raise instead.
                    if (!noTarget) {
                        DebugLog(Format("%s interpolator - target %s not found", SanitizeComponentName(AAnimation.Id),
                                        joint->Id));
                        continue;
                    }
                    throw Exception(Format(noTarget, joint->Id));
                }
                track->Node = node->second;
            }
            FTracks.push_back(std::move(track));
        }
    }
}

namespace {

// Writes a record value through the track's property path (resolved once); a path that leads
// nowhere, or to a property of another type, is skipped as playback skips it.
template <class TTrackT> void WriteRecord(TTrackT& ATrack, const TValue& AValue) {
    // The path is resolved only once, so a path that resolved to nothing is not tried again.
    if (!ATrack.Resolved) {
        ATrack.Target = ResolvePropertyPath(*ATrack.Node, ATrack.Path);
        ATrack.Resolved = true;
    }
    const TPropertyInfo* property = ATrack.Target.Property;
    // A write happens only when the target exists and is a writable record property whose value
    // kind matches the value.
    if (!ATrack.Target || property->Kind() != TPropertyKind::Record || property->ValueKind() != AValue.Kind() ||
        !property->IsWritable()) {
        return;
    }
    ATrack.Target.SetValue(AValue);
}

} // namespace

void TAnimationPose::MoveTo(double ATime) {
    for (const auto& trackPtr : FTracks) {
        TTrack& track = *trackPtr;
        // Each track's time is computed from its own definition.
        const float t = TrackNormalizedTime(*track.Def, ATime);
        switch (track.Kind) {
        case TTrack::TKind::Point: {
            TPoint3D value;
            // When PlaybackValue yields no value, the property keeps its last value.
            if (PlaybackValue(static_cast<const TPoint3DInterpolatorDef&>(*track.Def), t, value))
                WriteRecord(track, value);
            break;
        }
        case TTrack::TKind::Vector: {
            TVector3D value;
            if (PlaybackValue(static_cast<const TVector3DInterpolatorDef&>(*track.Def), t, value))
                WriteRecord(track, value);
            break;
        }
        case TTrack::TKind::Quaternion: {
            TQuaternion3D value;
            if (!PlaybackValue(static_cast<const TQuaternion3DInterpolatorDef&>(*track.Def), t, value)) break;
            // The paths "Quaternion" and "Rotation" set the node's rotation directly. Any other
            // path receives the four components as a vector record.
            if (track.Path == "Quaternion" || track.Path == "Rotation") {
                // The rotation itself; later angle changes turn it further.
                track.Node->SetQuaternion(value);
                track.Node->SetSavedRotationAngle(TPoint3D::Zero());
                track.Node->MatrixChanged();
            } else {
                WriteRecord(track, TVector3D(value.X, value.Y, value.Z, value.W));
            }
            break;
        }
        case TTrack::TKind::Transformation: {
            TMatrix3D value;
            if (!PlaybackValue(static_cast<const TTransformationInterpolatorDef&>(*track.Def), t, value)) break;
            // A "TransformMatrix" track reloads the node's position, scale and rotation from the
            // matrix.
            if (track.Path == "TransformMatrix") {
                LoadNodeFromMatrix(*track.Node, value);
            } else {
                WriteRecord(track, value);
            }
            break;
        }
        case TTrack::TKind::Coordinates: {
            std::vector<TPoint3D> value;
            if (PlaybackValue(static_cast<const TMeshInterpolatorDef&>(*track.Def), t, value)) {
                // Coordinates are stored for each mesh, replace the previous ones, and take effect
                // in FrameVertices.
                FCoordinates[track.Mesh] = std::move(value);
            }
            break;
        }
        }
    }
    // Offsets are recomputed after all tracks have run, so skinning sees the new pose.
    UpdateOffsets();
}

// --- skinning -------------------------------------------------------------------------------------

void TAnimationPose::UpdateOffsets() {
    for (const auto& controller : FControllers) {
        // Offsets are rebuilt from scratch for every joint node, including joints of other
        // armatures.
        controller->Offsets.clear();
        for (const auto& [joint, node] : FJointMap) {
            const auto bind = controller->InverseBind.find(joint);
            // A joint with no inverse bind for this controller uses the identity matrix.
            const TMatrix3D inverseBind = bind == controller->InverseBind.end() ? TMatrix3D() : bind->second;
            // The roots have no parent here, so a node's absolute matrix is its pose in armature space.
            controller->Offsets.emplace(joint, inverseBind * node->AbsoluteMatrix() * controller->InverseTarget);
        }
    }
}

void TAnimationPose::SkinPositions(const TSkinnedMesh& AMesh, std::vector<TPoint3D>& APositions) const {
    const TVertexJointsList& list = *AMesh.Joints;
    const auto& offsets = AMesh.Controller->Offsets;
    // Only as many vertices as both lists hold are skinned.
    const std::size_t count = std::min(static_cast<std::size_t>(list.Count()), APositions.size());
    for (std::size_t k = 0; k < count; ++k) {
        const TVertexJoints& vertex = list.GetItem(static_cast<std::int32_t>(k));
        const TVector3D bind(vertex.Position);
        TVector3D sum(0.0f, 0.0f, 0.0f, 0.0f);
        float weights = 0.0f;
        for (int j = 0; j < vertex.JointsCount; ++j) {
            const float w = vertex.WeightsArray[static_cast<std::size_t>(j)];
            weights += w;
            const TJointDef* joint = vertex.JointsArray[static_cast<std::size_t>(j)];
            const auto offset = offsets.find(joint);
            if (offset == offsets.end()) {
                // A weight on a joint that has no node in this pose raises.
                throw EKeyNotFound(Format("joint \"%s\" of vertex %d is not part of the armature",
                                          joint ? joint->Id : std::string(), static_cast<std::int64_t>(k)));
            }
            // Each vertex is transformed from its bind position in the joint list, not from the
            // positions passed in.
            const TVector3D moved = bind * offset->second;
            sum = {sum.X + w * moved.X, sum.Y + w * moved.Y, sum.Z + w * moved.Z, sum.W + w * moved.W};
        }
        // Weights that do not sum to 1 still give an affine blend; the bind position makes up the rest.
        APositions[k] = vertex.Position * (1.0f - weights) + sum.ToPoint3D();
    }
}

const TVertexBuffer* TAnimationPose::FrameVertices(const TMeshDef* AMesh, bool APositionsOnly) {
    if (!AMesh) return nullptr;
    // A mesh without a vertex source gives no frame.
    const TVertexBuffer* vertices = AMesh->GetVertexSource();
    if (!vertices) return nullptr;
    // A vertex group shows its owner's vertices.
    const TMeshDef* source = AMesh;
    if (dynamic_cast<const TVertexGroupDef*>(AMesh)) {
        // A group's positions still come from its own vertex source, but coordinates and skinning
        // are looked up for its owner.
        if (const auto* owner = dynamic_cast<const TMeshDef*>(AMesh->GetOwnerTransform())) source = owner;
    }
    const auto count = static_cast<std::size_t>(vertices->Length());
    std::vector<TPoint3D> positions(count);
    for (std::size_t i = 0; i < count; ++i) positions[i] = vertices->Vertex(static_cast<std::int64_t>(i));
    const auto coordinates = FCoordinates.find(source);
    if (coordinates != FCoordinates.end()) {
        // Stored coordinates replace the source positions, up to the shorter of the two lengths.
        std::copy_n(coordinates->second.begin(), std::min(count, coordinates->second.size()), positions.begin());
    }
    for (const auto& skinned : FSkinnedMeshes) {
        // Skinning starts from the bind positions in the joint list, so for the vertices it covers
        // it replaces any stored coordinates.
        if (skinned->Mesh == source) SkinPositions(*skinned, positions);
    }
    if (APositionsOnly) {
        // With APositionsOnly, the frame holds positions only, with as many vertices as the
        // source.
        FFrame = std::make_unique<TVertexBuffer>(TVertexFormats{TVertexFormat::Vertex}, vertices->Length());
    } else {
        FFrame = std::make_unique<TVertexBuffer>(vertices->Format());
        // Otherwise every record is copied from the source, and only the positions are overwritten
        // below.
        FFrame->Assign(*vertices);
    }
    for (std::size_t i = 0; i < count; ++i) FFrame->SetVertex(static_cast<std::int64_t>(i), positions[i]);
    // The buffer belongs to the pose, and the next call frees it.
    return FFrame.get();
}

} // namespace velodra
