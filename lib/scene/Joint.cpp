/*
 * Implements the skeleton joint: a transform control that builds a tree of child joints from a
 * joint definition, links each one to its armature and model, and keeps one matrix per skin
 * controller in fixed arrays of MaxSkinControllers slots. Skinning runs in three steps:
 * ApplyJointInfoToArmature adds vertex weights, CalculateInverseBindTransformMatrix derives
 * inverse bind matrices down the owned components, and PrepareSkinAnimationStep combines them with
 * the joint's current matrix relative to the armature. Child joints are listed in FJoints, which
 * is created on the first AddJoint and pruned through free notifications. A shown joint draws
 * itself as a cube, with a line to its parent.
 */
#include "scene/Joint.hpp"

#include "context/Context.hpp"
#include "defs/MeshDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "scene/Armature.hpp"
#include "scene/Model.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraJoint, "Velodra.Joint")

namespace {

constexpr TAlphaColor BoneLineColor = 0xFFFFFFFFu; // opaque white

// A shared empty list, so Joints can return a reference while FJoints has never been created.
const std::vector<TVelodraJoint*>& NoJoints() {
    static const std::vector<TVelodraJoint*> empty;
    return empty;
}

// Restores the context's world matrix however the drawing ends.
struct TWorldMatrixScope {
    TContext3D& Context;
    TMatrix3D Saved;
    explicit TWorldMatrixScope(TContext3D& AContext) : Context(AContext), Saved(AContext.CurrentMatrix()) {}
    ~TWorldMatrixScope() { Context.SetMatrix(Saved); }
};

} // namespace

// Maps a controller to its slot in the per-controller arrays. It raises for a null controller or
// an index outside 0..MaxSkinControllers-1. The setters use it, while the getters fall back to
// identity.
std::size_t ControllerSlot(const TControllerDef* AController, const char* AWhat) {
    const int index = AController ? AController->Index : -1;
    if (index < 0 || index >= MaxSkinControllers)
        throw Exception(Format("invalid controller index to set %s in HAnim joint - max. 16 controllers allowed", AWhat));
    return static_cast<std::size_t>(index);
}

// Every slot starts as identity, so a controller that was never set reads as no transform; joints
// also turn off frustum culling.
TVelodraJoint::TVelodraJoint(TComponent* AOwner) : TVelodraTransform(AOwner) {
    LocalBindTransform.fill(TMatrix3D::Identity());
    InverseBindTransform.fill(TMatrix3D::Identity());
    CurrentOffsetMatrix.fill(TMatrix3D::Identity());
    SetFrustumCullingCheck(false);
}

TJointDef* TVelodraJoint::JointDef() const { return dynamic_cast<TJointDef*>(Def); }

TVelodraArmature* TVelodraJoint::Armature() const {
    // Climbs through parent joints until it reaches an armature; a joint under anything else has
    // none.
    if (auto* armature = dynamic_cast<TVelodraArmature*>(Parent())) return armature;
    if (auto* joint = dynamic_cast<TVelodraJoint*>(Parent())) return joint->Armature();
    return nullptr;
}

bool TVelodraJoint::IsSkeletonRoot() const {
    const TVelodraArmature* armature = Armature();
    if (!armature) return false;
    const auto& roots = armature->Skeletons();
    // A root is a joint the armature lists among its skeletons, compared by pointer.
    return std::find(roots.begin(), roots.end(), this) != roots.end();
}

const std::vector<TVelodraJoint*>& TVelodraJoint::Joints() const { return FJoints ? *FJoints : NoJoints(); }

void TVelodraJoint::AddJoint(TVelodraJoint* AJoint) {
    if (!AJoint) return;
    // The list is created on first use, and null or duplicate joints are ignored; FreeNotification
    // lets Notification drop the child when it is deleted.
    if (!FJoints) FJoints = std::make_unique<std::vector<TVelodraJoint*>>();
    if (std::find(FJoints->begin(), FJoints->end(), AJoint) != FJoints->end()) return;
    FJoints->push_back(AJoint);
    AJoint->FreeNotification(this);
}

// Drops only the list, not the joints; Joints then returns the shared empty list.
void TVelodraJoint::ClearJoints() { FJoints.reset(); }

// Depth-first through FJoints: each child is compared before its own subtree, so the first match
// in list order wins, and this joint itself is never compared.
TVelodraJoint* TVelodraJoint::FindJoint(const TJointDef* ADef) const {
    for (TVelodraJoint* joint : Joints()) {
        if (joint && joint->Def == ADef) return joint;
        if (TVelodraJoint* found = joint ? joint->FindJoint(ADef) : nullptr) return found;
    }
    return nullptr;
}

// Unlike the setter, a null controller or an index out of range yields identity instead of
// raising.
TMatrix3D TVelodraJoint::GetLocalBindTransform(const TControllerDef* AController) const {
    const int index = AController ? AController->Index : -1;
    return index >= 0 && index < MaxSkinControllers ? LocalBindTransform[static_cast<std::size_t>(index)]
                                                    : TMatrix3D::Identity();
}

TMatrix3D TVelodraJoint::GetCurrentOffsetMatrix(const TControllerDef* AController) const {
    const int index = AController ? AController->Index : -1;
    return index >= 0 && index < MaxSkinControllers ? CurrentOffsetMatrix[static_cast<std::size_t>(index)]
                                                    : TMatrix3D::Identity();
}

void TVelodraJoint::SetLocalBindTransformMatrix(const TControllerDef* AController, const TMatrix3D& AMatrix) {
    LocalBindTransform[ControllerSlot(AController, "LocalBindTransform")] = AMatrix;
}

// Expresses the joint relative to its armature by following its absolute matrix with the
// armature's inverse absolute matrix; without an armature it is just the absolute matrix.
TMatrix3D TVelodraJoint::GetSkeletonTransformMatrix() const {
    const TVelodraArmature* armature = Armature();
    return armature ? AbsoluteMatrix() * armature->InvAbsoluteMatrix() : AbsoluteMatrix();
}

void TVelodraJoint::SetShowJoint(bool AValue) {
    // The flag spreads down the whole FJoints subtree, so showing a root shows its skeleton; the
    // colour setter below does not repaint.
    FShowJoint = AValue;
    for (TVelodraJoint* joint : Joints()) joint->SetShowJoint(AValue);
    Repaint();
}

void TVelodraJoint::SetJointRenderColor(TAlphaColor AValue) {
    FJointRenderColor = AValue;
    for (TVelodraJoint* joint : Joints()) joint->SetJointRenderColor(AValue);
}

// ---- loading ----

void TVelodraJoint::LoadFromDefinition(TCustomDef* ADef) {
    // Only a joint definition is accepted. The id becomes the qualified name only when none is
    // set, but the sanitized id always becomes the component name.
    auto* def = dynamic_cast<TJointDef*>(ADef);
    if (!def) throw Exception("failed to load joint instance - definition missing");
    TVelodraTransform::LoadFromDefinition(def);
    if (QualifiedName().empty()) SetQualifiedName(def->Id);
    SetName(SanitizeComponentName(def->Id));
    Skinned = true;
    TVelodraArmature* armature = Armature();
    // Armature and model are looked up once. Each child is parented to this joint before it loads,
    // so its own Armature walk reaches the same armature while it builds its own children.
    auto* model = armature ? dynamic_cast<TVelodraModel*>(armature->Parent()) : nullptr;
    if (const auto* children = def->Joints()) {
        for (const auto& [key, childDef] : *children) {
            auto* joint = new TVelodraJoint(this);
            joint->SetStored(false);
            joint->SetParent(this);
            joint->LoadFromDefinition(childDef);
            AddJoint(joint);
            if (armature) armature->LinkJoint(childDef, joint);
            if (model) model->ResolvingSegment(childDef->Id, joint);
        }
    }
    // Every controller of the armature definition gets this joint's definition transform as its
    // local bind matrix; an index outside the slots raises.
    if (const TArmatureDef* armatureDef = def->Armature())
        for (const TControllerDef* controller : armatureDef->Controllers)
            SetLocalBindTransformMatrix(controller, def->Transform);
}

void TVelodraJoint::ApplyJointInfoToArmature(TControllerDef* AController, TVertexJointsList* AVertices,
                                             TTransformDef* ATarget) {
    // A null controller or vertex list returns at once, without visiting the children.
    if (!AController || !AVertices) return;
    TJointDef* def = JointDef();
    TSkinDef* skin = AController->Skin();
    if (const TJointRefDef* reference = def && skin ? skin->GetJointRef(def) : nullptr) {
        // An explicit target overrides each reference's own target, for this joint and every
        // child.
        TTransformDef* target = ATarget ? ATarget : reference->Target();
        if (!target) {
            DebugLog(Format("TVelodraJoint.ApplyJointInfoToArmature - target not set for reference-joint %s", def->Id));
            return;
        }
        // Only mesh targets receive weights; for any other target the walk goes straight on to the
        // children.
        if (const auto* mesh = dynamic_cast<const TMeshDef*>(target)) {
            const std::int32_t count = AVertices->Count();
            const std::size_t n = std::min(reference->Indices.size(), reference->Weights.size());
            // Index and weight lists of different lengths raise before any weight is added.
            if (reference->Indices.size() != reference->Weights.size())
                throw Exception(Format("joint `%s` lists %d vertices but %d weights", def->Id,
                                       static_cast<std::int64_t>(reference->Indices.size()),
                                       static_cast<std::int64_t>(reference->Weights.size())));
            for (std::size_t i = 0; i < n; ++i) {
                const std::int32_t k = reference->Indices[i];
                const float weight = reference->Weights[i];
                // Without a vertex index map, an index is a vertex position and must lie in
                // 0..count-1. With a map, each index expands to its listed vertices, skipping
                // unknown indices and vertices at or past count: index 5 mapped to {5, 40} with
                // count 30 adds the weight to vertex 5 only.
                if (mesh->VertexIndexMap.Count() == 0) {
                    if (k < 0 || k >= count)
                        throw Exception(Format("invalid index on TVertexJointsList (%d / %d",
                                               static_cast<std::int64_t>(i), static_cast<std::int64_t>(count)));
                    AVertices->GetItemPtr(k)->Add(def, weight);
                } else if (const auto* listed = k >= 0 ? mesh->VertexIndexMap.Find(static_cast<std::uint32_t>(k))
                                                       : nullptr) {
                    for (std::uint32_t m : *listed)
                        if (static_cast<std::int64_t>(m) < count) AVertices->GetItemPtr(static_cast<std::int32_t>(m))->Add(def, weight);
                }
            }
        }
    }
    for (TVelodraJoint* joint : Joints()) {
        // A null child raises here, whereas PrepareSkinAnimationStep and FindJoint skip null
        // children.
        if (!joint) throw Exception("failed to ApplyJointInfoToArmature - joint is empty");
        joint->ApplyJointInfoToArmature(AController, AVertices, ATarget);
    }
}

void TVelodraJoint::CalculateInverseBindTransformMatrix(TControllerDef* AController, const TMatrix3D& AParent) {
    if (!AController) return;
    const int index = AController->Index;
    const TSkinDef* skin = AController->Skin();
    const TJointRefDef* reference = skin && JointDef() ? skin->GetJointRef(JointDef()) : nullptr;
    TMatrix3D global;
    TMatrix3D inverse;
    // The stored inverse bind matrix is used when the reference has one and either the skin's bind
    // shape matrix is identity or the joint has no armature; otherwise the controller's local bind
    // transform is combined with the parent's global matrix and inverted.
    if (reference && reference->IsInvBindMatrixAvailable() && (skin->BindShapeMatrixIsIdentity() || !Armature())) {
        inverse = reference->InvBindMatrix();
        global = inverse.Inverse();
    } else {
        const TMatrix3D local = index >= 0 && index < MaxSkinControllers ? LocalBindTransform[static_cast<std::size_t>(index)]
                                                                         : TMatrix3D::Identity();
        // This global matrix is what child joints receive as AParent.
        global = local * AParent;
        inverse = global.Inverse();
    }
    // A bad controller index raises only here, after the matrices are computed, because the branch
    // above fell back to identity for it.
    InverseBindTransform[ControllerSlot(AController, "InverseBindTransform")] = inverse;
    // Recurses through owned components rather than FJoints, so every joint this one owns is
    // reached.
    for (TComponent* child : ComponentList())
        if (auto* joint = dynamic_cast<TVelodraJoint*>(child)) joint->CalculateInverseBindTransformMatrix(AController, global);
}

void TVelodraJoint::PrepareSkinAnimationStep(TControllerDef* AController, const TMatrix3D& AInverseTarget) {
    const std::size_t slot = ControllerSlot(AController, "CurrentOffsetMatrix");
    // The offset is the inverse bind matrix times the current matrix relative to the armature
    // times the inverse target. A joint without a joint definition updates its own slot but not
    // its children.
    CurrentOffsetMatrix[slot] = InverseBindTransform[slot] * GetSkeletonTransformMatrix() * AInverseTarget;
    if (!JointDef()) return;
    for (TVelodraJoint* joint : Joints())
        if (joint) joint->PrepareSkinAnimationStep(AController, AInverseTarget);
}

// ---- drawing ----

void TVelodraJoint::Render() {
    // The joint is drawn before the base rendering, and only with a valid context and the show
    // flag set.
    if (TContext3D* context = GetContext(); context && FShowJoint && context->Valid()) DrawJoint(*context);
    TVelodraTransform::Render();
}

void TVelodraJoint::DrawJoint(TContext3D& AContext) {
    TWorldMatrixScope scope(AContext);
    // The world matrix is set to identity because the cube and the line use absolute positions.
    AContext.SetMatrix(TMatrix3D::Identity());
    const TPoint3D position = AbsolutePosition();
    AContext.DrawCube(position, JointRenderSize, 1.0f, FJointRenderColor);
    // A bone line joins a joint to its parent unless that parent is the top of the skeleton.
    const TJointDef* def = JointDef();
    const TJointDef* parentDef = def ? def->Parent : nullptr;
    // The parent joint is looked up through the armature by definition; when it is not found, no
    // line is drawn.
    if (!parentDef || !parentDef->Parent) return;
    const TVelodraArmature* armature = Armature();
    if (const TVelodraJoint* parent = armature ? armature->FindJoint(parentDef) : nullptr)
        AContext.DrawLine(position, parent->AbsolutePosition(), 1.0f, BoneLineColor);
}

// ---- the rest ----

void TVelodraJoint::DebugOut(const std::string& ATab) {
    const TJointDef* def = JointDef();
    const TArmatureDef* armatureDef = def ? def->Armature() : nullptr;
    // Logs the qualified name, the definition's transform and the armature's controller count,
    // then child joints indented four more spaces.
    DebugLog(Format("%s%s\n\rCurrent=[%s][controllers=%d]", ATab, QualifiedName(),
                    def ? MatrixDebugText(def->Transform) : std::string(),
                    static_cast<std::int64_t>(armatureDef ? armatureDef->Controllers.Count() : 0)));
    for (TComponent* child : ComponentList())
        if (auto* joint = dynamic_cast<TVelodraJoint*>(child)) joint->DebugOut(ATab + "    ");
}

void TVelodraJoint::DoDuplicate(const TVelodraControl& ASource, const TDuplicateMap& AMap) {
    TVelodraTransform::DoDuplicate(ASource, AMap);
    // After the base class rebuilds the registry, the copy joins its parent joint's list and is
    // linked to the armature under its definition.
    if (auto* parent = dynamic_cast<TVelodraJoint*>(Parent())) parent->AddJoint(this);
    if (TVelodraArmature* armature = Armature(); armature && JointDef()) armature->LinkJoint(JointDef(), this);
}

void TVelodraJoint::Notification(TComponent* AComponent, TOperation AOperation) {
    TVelodraTransform::Notification(AComponent, AOperation);
    // Only deletions are handled. Pointers are compared as components because the joint's own part
    // is already gone when its deletion is announced.
    if (FJoints && AOperation == TOperation::opRemove && AComponent && AComponent->IsDestroying())
        std::erase_if(*FJoints, [&](TVelodraJoint* j) { return static_cast<TComponent*>(j) == AComponent; });
}

} // namespace velodra
