// TVelodraArmature: joints and their display, bind transforms, the per-frame offset matrices.
#include "scene/Armature.hpp"

#include "defs/SkeletonDefs.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "scene/Mesh.hpp"

namespace velodra {

// Gives an armature a view of its joints and meshes. Display and skinning calls fan out to the
// root joints among FSkeletons, and any root that is not a joint is skipped. FJointMap links joint
// definitions to joint components. Any change to that map or to the root or mesh lists clears
// FJointOrder and invalidates the bindings. Notification clears these references when a linked
// component is destroyed.
VELODRA_IMPLEMENT_CLASS(TVelodraArmature, "Velodra.Armature")

namespace {

// JointsRenderColor returns this when no root is a joint.
constexpr TAlphaColor NoRootColor = 0xFFFFFFFFu;

template <typename F> void ForEachRootJoint(const std::vector<TVelodraTransform*>& ARoots, F&& AProc) {
    for (TVelodraTransform* root : ARoots)
        if (auto* joint = dynamic_cast<TVelodraJoint*>(root)) AProc(*joint);
}

} // namespace

TVelodraArmature::TVelodraArmature(TComponent* AOwner) : TVelodraTransform(AOwner) { SetFrustumCullingCheck(false); }

TVelodraArmature::~TVelodraArmature() {
    // Destroying the armature leaves each of its meshes without a deformer.
    for (TVelodraMesh* mesh : FMeshes) mesh->SetDeformer(nullptr);
}

TArmatureDef* TVelodraArmature::ArmatureDef() const { return dynamic_cast<TArmatureDef*>(Def); }

void TVelodraArmature::LinkJoint(const TJointDef* ADef, TVelodraJoint* AJoint) {
    // The first joint linked for a definition is kept. A null definition is ignored, and a null
    // joint can still be recorded.
    if (!ADef || FJointMap.contains(ADef)) return;
    FJointMap.emplace(ADef, AJoint);
    if (AJoint) AJoint->FreeNotification(this);
    FJointOrder.clear();
    InvalidateBindings();
}

TVelodraJoint* TVelodraArmature::FindJoint(const TJointDef* ADef) const {
    const auto it = FJointMap.find(ADef);
    return it == FJointMap.end() ? nullptr : it->second;
}

bool TVelodraArmature::ShowJoints() const {
    bool shown = false;
    // True when at least one root joint shows its joint. Once one does, the short-circuit stops
    // asking the others.
    ForEachRootJoint(FSkeletons, [&](TVelodraJoint& j) { shown = shown || j.ShowJoint(); });
    return shown;
}

void TVelodraArmature::SetShowJoints(bool AValue) {
    ForEachRootJoint(FSkeletons, [&](TVelodraJoint& j) { j.SetShowJoint(AValue); });
}

TAlphaColor TVelodraArmature::JointsRenderColor() const {
    // Only the first root joint's color counts. The setter, by contrast, paints every root joint.
    for (TVelodraTransform* root : FSkeletons)
        if (auto* joint = dynamic_cast<TVelodraJoint*>(root)) return joint->JointRenderColor();
    return NoRootColor;
}

void TVelodraArmature::SetJointsRenderColor(TAlphaColor AValue) {
    ForEachRootJoint(FSkeletons, [&](TVelodraJoint& j) { j.SetJointRenderColor(AValue); });
}

void TVelodraArmature::CalculateInverseBindTransformMatrix(TControllerDef* AController) {
    ForEachRootJoint(FSkeletons,
                     [&](TVelodraJoint& j) { j.CalculateInverseBindTransformMatrix(AController, TMatrix3D::Identity()); });
}

void TVelodraArmature::PrepareSkinAnimationStep(TControllerDef* AController) {
    if (!AController) return;
    const TSkinDef* skin = AController->Skin();
    const TTransformDef* target = skin ? skin->Target() : nullptr;
    // Example: without a skin or skin target, each root joint receives the identity instead of the
    // target's inverse transform.
    const TMatrix3D inverseTarget = target ? target->Transform.Inverse() : TMatrix3D::Identity();
    ForEachRootJoint(FSkeletons, [&](TVelodraJoint& j) { j.PrepareSkinAnimationStep(AController, inverseTarget); });
}

void TVelodraArmature::PrepareSkinAnimation() {
    // Visits every joint and changes nothing: the offsets are made per controller and frame.
}

void TVelodraArmature::DebugOut() {
    DebugLog(Format("Armature::%s", QualifiedName()));
    ForEachRootJoint(FSkeletons, [](TVelodraJoint& j) { j.DebugOut("    "); });
}

void TVelodraArmature::Notification(TComponent* AComponent, TOperation AOperation) {
    TVelodraTransform::Notification(AComponent, AOperation);
    // Only the removal of a component that is being destroyed clears references, and this runs
    // after the base class has handled the notification.
    if (AOperation != TOperation::opRemove || !AComponent || !AComponent->IsDestroying()) return;
    const auto same = [&](const void* AObject) { return AObject == static_cast<const void*>(AComponent); };
    for (auto& [def, joint] : FJointMap)
        if (joint && static_cast<TComponent*>(joint) == AComponent) joint = nullptr;
    std::erase_if(FSkeletons, [&](TVelodraTransform* t) { return same(static_cast<TComponent*>(t)); });
    std::erase_if(FMeshes, [&](TVelodraMesh* m) { return same(static_cast<TComponent*>(m)); });
    // Root or mesh entries may have been dropped, so the order is rebuilt and the bindings are
    // recomputed.
    FJointOrder.clear();
    InvalidateBindings();
}

} // namespace velodra
