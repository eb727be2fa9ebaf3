// TVelodraArmature from its definition: the joint trees, the meshes the controllers deform and the
// bind transforms.
#include "scene/Armature.hpp"

#include "defs/MeshDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "scene/Mesh.hpp"
#include "scene/Model.hpp"

namespace velodra {

// Only an armature definition is loaded; any other definition is ignored. The qualified name takes
// the id only when none is set yet, while the component name always becomes the sanitized id, and
// the model, when it is the parent, learns of the armature under that id.
void TVelodraArmature::LoadFromDefinition(TCustomDef* ADef) {
    auto* def = dynamic_cast<TArmatureDef*>(ADef);
    if (!def) return;
    TVelodraTransform::LoadFromDefinition(def);
    if (QualifiedName().empty()) SetQualifiedName(def->Id);
    SetName(SanitizeComponentName(def->Id));
    if (auto* model = dynamic_cast<TVelodraModel*>(Parent())) model->ResolvingSegment(def->Id, this);

    // Without controllers there is nothing to deform: at most the single root joint tree is built,
    // and no mesh is attached or skinned.
    if (def->Controllers.Count() == 0) {
        if (def->Root()) CreateRootJoint(def->Root());
        else DebugLog(Format("armature definition `%s` without controller or root joint", def->Id));
        return;
    }
    for (TControllerDef* controller : def->Controllers) {
        // The roots of this controller's skeleton list; a root an earlier controller made is shared.
        std::vector<TVelodraJoint*> joints;
        // A controller without a skin still reaches AttachTarget, with an empty root list, so its
        // mesh is attached but gets no joint info.
        if (const TSkinDef* skin = controller->Skin()) {
            for (const TJointRefDef* reference : skin->Skeletons) {
                TJointDef* jointDef = reference ? reference->Joint : nullptr;
                if (!jointDef) continue;
                TVelodraJoint* root = FindJoint(jointDef);
                // A joint found for this definition is reused only when it roots a tree; one that
                // sits inside another tree gets a tree of its own. Because LinkJoint keeps the
                // first link, the joint map still names the earlier joint.
                if (!root || !root->IsSkeletonRoot()) root = CreateRootJoint(jointDef);
                joints.push_back(root);
            }
        }
        AttachTarget(controller, joints);
    }
}

// Each new root is owned and parented by the armature, not stored, and listed in the skeletons
// before it loads. The free notification lets the armature hear of its deletion.
TVelodraJoint* TVelodraArmature::CreateRootJoint(TJointDef* ADef) {
    auto* joint = new TVelodraJoint(this);
    joint->SetStored(false);
    joint->SetParent(this);
    FSkeletons.push_back(joint);
    joint->FreeNotification(this);
    joint->LoadFromDefinition(ADef);
    LinkJoint(ADef, joint);
    if (auto* model = dynamic_cast<TVelodraModel*>(Parent())) model->ResolvingSegment(ADef->Id, joint);
    PrepareSkinAnimation();
    return joint;
}

// The target is found by a deep search of the model for the controller's target id. An empty id, a
// missing model or an unknown id raises after the model's hierarchy is printed. The one exception
// is an id equal to the model's own name, which makes the model the target.
void TVelodraArmature::AttachTarget(TControllerDef* AController, const std::vector<TVelodraJoint*>& AJoints) {
    auto* model = dynamic_cast<TVelodraModel*>(Parent());
    const std::string id = AController->Target ? AController->Target->Id : std::string();
    TComponent* target = model ? model->FindControlByDeepSearch(id) : nullptr;
    if (!target) {
        if (model && !id.empty() && model->Name() == id) {
            DebugLog(TLogLevel::Warning, Format("<WARNING> Armature controller using model instance \"%s\" as target!", id));
            target = model;
        } else {
            if (model) model->DebugOut(true);
            throw Exception(Format("failed to link target to armature - control `%s` not found", id));
        }
    }
    auto* mesh = dynamic_cast<TVelodraMesh*>(target);
    // A target that is not a mesh is left alone, and no inverse bind is calculated for this
    // controller.
    if (!mesh) return;
    // A mesh with its own vertices, or without sub-meshes, is deformed itself. Otherwise each
    // sub-mesh is deformed with its own definition as the explicit target. The list is copied, so
    // attaching cannot disturb the loop.
    if (mesh->Meshes().empty() || mesh->MeshData().VertexBuffer().Length() > 0) {
        AttachMesh(*mesh, AController, AJoints, nullptr);
    } else {
        for (TVelodraMesh* subMesh : std::vector(mesh->Meshes()))
            AttachMesh(*subMesh, AController, AJoints, subMesh->MeshDef());
    }
    CalculateInverseBindTransformMatrix(AController);
}

// A mesh is registered once, however many controllers reach it. A mesh that already has vertex
// joints keeps them, so only the first controller to reach it fills them in. Clearing the bindings
// makes the next skinning resolve the influences again.
void TVelodraArmature::AttachMesh(TVelodraMesh& AMesh, TControllerDef* AController,
                                  const std::vector<TVelodraJoint*>& AJoints, TTransformDef* AExplicitTarget) {
    if (std::find(FMeshes.begin(), FMeshes.end(), &AMesh) == FMeshes.end()) {
        FMeshes.push_back(&AMesh);
        AMesh.FreeNotification(this);
        AMesh.SetDeformer(this);
    }
    if (AMesh.VertexJointsExist()) return;
    AMesh.GenerateVertexJoints(AController, TMatrix3D::Identity());
    for (TVelodraJoint* joint : AJoints)
        if (joint) joint->ApplyJointInfoToArmature(AController, AMesh.VertexJoints(), AExplicitTarget);
    InvalidateBindings();
}

} // namespace velodra
