// Armatures built from small definitions: skinning values worked out by hand, shared skeleton roots,
// duplicate weights, segments dissolved into joints, and definitions that are wrong in one place.
#include "defs/MaterialDefs.hpp"
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "platform/MathExpect.hpp"
#include "platform/TestSupport.hpp"
#include "platform/core/Log.hpp"
#include "scene/Armature.hpp"
#include "scene/Model.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

using test::MessageOf;
using test::PointNear;

const std::string NoException = "(no exception)";

// A model "Rig" with a triangle mesh "Strip" and an armature "Armature1" whose root "Root" sits at the
// origin with one child "Arm" one unit down; one controller (index AIndex) binds the strip to it.
struct TRig {
    TModelDef* Model = nullptr;
    TMeshDef* Mesh = nullptr;
    TArmatureDef* Armature = nullptr;
    TJointDef* Root = nullptr;
    TJointDef* Arm = nullptr;
    TControllerDef* Controller = nullptr;
    TSkinDef* Skin = nullptr;
    std::unique_ptr<TMeshDef> Ghost; // a mesh definition outside the model

    explicit TRig(int AIndex = 0) {
        Model = new TModelDef(nullptr, nullptr);
        Model->Id = "Rig";
        Mesh = AddMesh("Strip", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        Armature = new TArmatureDef(Model);
        Armature->Id = "Armature1";
        // Three vertices one unit along each axis, which the skinning test traces one by one:
        // vertex 0 gets the Arm weight, vertex 1 gets no joint and vertex 2 gets Root.
        Model->AddArmature(Armature);
        Root = NewJoint("Root", TMatrix3D::Identity());
        Armature->SetRoot(Root);
        // This translation is Arm's bind placement, so its inverse bind transform is the
        // translation (0, 1, 0) checked in the shared-root test.
        Arm = NewJoint("Arm", TMatrix3D::CreateTranslation({0, -1, 0}));
        Root->AddJoint(Arm);
        // The controller comes last because AddController needs both Armature and Root to exist:
        // it registers the controller in the armature and names Root as the skin's skeleton.
        Controller = AddController(Mesh, AIndex);
        Skin = Controller->Skin();
    }
    // An empty point list adds no polygon, which gives the vertex-less mesh of the bad-input
    // cases.
    TMeshDef* AddMesh(const std::string& AId, const std::vector<TPoint3D>& APoints) {
        auto* mesh = new TMeshDef(Model);
        mesh->Id = AId;
        if (!APoints.empty()) mesh->AddPolygon(APoints);
        Model->AddMesh(mesh);
        return mesh;
    }
    // The joint is created under Armature but attached to nothing; the caller must still pass it
    // to SetRoot or AddJoint.
    TJointDef* NewJoint(const std::string& AId, const TMatrix3D& ATransform) {
        auto* joint = new TJointDef(Armature);
        joint->Id = AId;
        joint->Transform = ATransform;
        return joint;
    }
    // The id is the target's id plus "Controller", e.g. "StripController". AIndex picks the
    // controller slot: the second controller uses 1 and reads InverseBindTransform[1], and the
    // bad-input cases show that 16 fails to load.
    TControllerDef* AddController(TMeshDef* ATarget, int AIndex) {
        auto* controller = new TControllerDef(ATarget);
        controller->Id = ATarget->Id + "Controller";
        controller->Index = AIndex;
        Model->AddController(controller);
        Armature->AddController(controller);
        auto* skin = new TSkinDef(controller);
        controller->SetSkin(skin);
        // Every skin made here names Root as its skeleton, so two controllers built by one rig
        // share a single joint tree.
        skin->Skeletons.Add(new TJointRefDef(Root, controller, true));
        return controller;
    }
    // Indices and weights pair up position by position. Both lists are replaced, not appended to,
    // on the reference LinkJoint returns.
    static void Weigh(TSkinDef* ASkin, TJointDef* AJoint, std::vector<std::int32_t> AIndices,
                      std::vector<float> AWeights) {
        TJointRefDef* reference = ASkin->LinkJoint(AJoint);
        reference->Indices.assign(AIndices.begin(), AIndices.end());
        reference->Weights.assign(AWeights.begin(), AWeights.end());
    }
    // The model (owning the definition) under AOwner.
    TVelodraModel* Load(TComponent& AOwner) { return TVelodraModel::LoadNewModelFromDef(&AOwner, Model); }
};

// Yields null both when no control has the name and when the control found is not a TVelodraJoint.
TVelodraJoint* JointOf(TVelodraModel& AModel, const std::string& AName) {
    return dynamic_cast<TVelodraJoint*>(AModel.FindControlByDeepSearch(AName));
}

TEST(ArmatureSkinning, AHalfWeightJointMovedDownAndAVertexWithoutJointsAsWorkedOutByHand) {
    TRig rig;
    TRig::Weigh(rig.Skin, rig.Arm, {0}, {0.5f});  // vertex 0: only Arm, weight 0.5
    TRig::Weigh(rig.Skin, rig.Root, {2}, {1.0f}); // vertex 1: nothing; vertex 2: Root
    TComponent owner(nullptr);
    TVelodraModel* model = rig.Load(owner);
    TVelodraArmature* armature = model->GetFirstArmature();
    // The strip is the model's only mesh, so it is at index 0.
    TVelodraMesh* strip = model->Meshes()[0];

    // This first pass runs in the bind pose, where Arm has not moved. Vertex 0 still comes out at
    // (1.5, 0, 0) rather than (1, 0, 0), so the expectation pins the weighting rule alone.
    armature->AnimateSkin();
    // Bind pose: Q is the bind position itself (normalised by the weight), P = 0.5 x (1, 0, 0) + Q.
    EXPECT_TRUE(PointNear(strip->Coordinates()[0], {1.5f, 0, 0}));
    // Arm moves from y = -1 to y = -2. The delta (0, -1, 0) is weighted 0.5 and then normalised by
    // the total weight 0.5, so it applies in full and vertex 0 drops by exactly 1.
    JointOf(*model, "Arm")->Position().SetPoint({0, -2, 0});
    armature->AnimateSkin();
    const std::vector<TPoint3D> points = strip->Coordinates();
    // Q = (1, 0, 0) + (0, -1, 0), normalised by the weight 0.5; P = 0.5 x (1, 0, 0) + Q.
    EXPECT_TRUE(PointNear(points[0], {1.5f, -1, 0}));
    EXPECT_TRUE(PointNear(points[1], {0, 1, 0})) << "no joints: the bind position";
    EXPECT_TRUE(PointNear(points[2], {0, 0, 1})) << "the root did not move";
}

TEST(ArmatureLoading, ARootSharedByTwoControllersIsOneJointTreeAndADuplicateVertexKeepsItsFirstWeight) {
    TRig rig;
    // The second mesh gets controller index 1. Its skin also names Root, so both skins point at
    // one skeleton.
    TMeshDef* second = rig.AddMesh("Second", {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}});
    TControllerDef* other = rig.AddController(second, 1);
    // Vertex 0 is listed twice for Arm, first with 0.25 and then with 0.75. The expectations below
    // show that the vertex keeps one joint with the first weight.
    TRig::Weigh(rig.Skin, rig.Arm, {0, 0}, {0.25f, 0.75f});
    TRig::Weigh(other->Skin(), rig.Arm, {1}, {1.0f});
    TComponent owner(nullptr);
    TVelodraModel* model = rig.Load(owner);
    TVelodraArmature* armature = model->GetFirstArmature();

    // One skeleton despite two skins, and the joint map holds just Root and Arm.
    ASSERT_EQ(armature->Skeletons().size(), 1u);
    EXPECT_EQ(armature->JointMap().size(), 2u);
    ASSERT_EQ(armature->Meshes().size(), 2u);
    const TVertexJoints& first = armature->Meshes()[0]->VertexJoints()->GetItem(0);
    ASSERT_EQ(first.JointsCount, 1);
    EXPECT_EQ(first.WeightsArray[0], 0.25f);
    // The shared tree carries the second controller's weights and bind transforms too.
    EXPECT_EQ(armature->Meshes()[1]->VertexJoints()->GetItem(1).JointsCount, 1);
    TVelodraJoint* arm = JointOf(*model, "Arm");
    EXPECT_TRUE(arm->InverseBindTransform[1] == TMatrix3D::CreateTranslation({0, 1, 0}));
}

TEST(ArmatureLoading, ASegmentNamedAfterAJointIsDissolvedIntoIt) {
    TRig rig;
    auto* segment = new TSegmentDef(rig.Model);
    segment->Id = "Arm_Seg";
    // The segment hangs directly under the model, not under the armature. Its name alone ties it
    // to the joint "Arm".
    rig.Model->AddChild(segment);
    auto* tool = new TMeshDef(segment);
    tool->Id = "Tool";
    tool->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    segment->AddChild(tool);
    TComponent owner(nullptr);
    TVelodraModel* model = rig.Load(owner);
    TVelodraJoint* arm = JointOf(*model, "Arm");
    TComponent* moved = model->FindControlByDeepSearch("Tool");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(static_cast<TVelodraControl*>(moved)->Parent(), arm);
    EXPECT_EQ(moved->Owner(), arm);
    // After loading, Tool is parented to and owned by Arm, and no control named after the segment
    // is left.
    EXPECT_EQ(model->FindControlByDeepSearch("Arm_Seg"), nullptr);
}

TEST(ArmatureBadInput, EachFaultGivesItsMessageOrLogLine) {
    // Each case starts from a valid rig and changes one thing in Break before the load.
    const struct {
        const char* Name;
        std::function<void(TRig&)> Break;
        std::string Message; // of the load, empty when it succeeds
        std::string LogLine;  // expected in the log, empty for none
    } cases[] = {
        {"controller index 16", [](TRig& r) { r.Controller->Index = 16; },
         "invalid controller index to set LocalBindTransform in HAnim joint - max. 16 controllers allowed", ""},
        {"a seventeenth joint on a vertex",
         [](TRig& r) {
             // Together with the Arm weight that the loop adds before Break, vertex 0 ends up with
             // 18 joints, which is enough to make the load raise TooManyJointsMessage.
             for (int j = 0; j < 17; ++j) {
                 TJointDef* joint = r.NewJoint("Extra" + std::to_string(j), TMatrix3D::Identity());
                 r.Root->AddJoint(joint);
                 TRig::Weigh(r.Skin, joint, {0}, {0.05f});
             }
         },
         TVertexJoints::TooManyJointsMessage, ""},
        {"a target that is not in the model",
         [](TRig& r) {
             // The ghost has no owner and is never added to the model, so resolving the
             // controller's target by id fails. Ghost keeps the definition alive and frees it with
             // the rig.
             auto* ghost = new TMeshDef(nullptr);
             ghost->Id = "Ghost";
             r.Ghost.reset(ghost);
             r.Controller->Target = ghost;
         },
         "failed to link target to armature - control `Ghost` not found", ""},
        {"an armature without controller or root",
         [](TRig& r) {
             // With neither controllers nor a root, the load still succeeds and only logs.
             r.Armature->Controllers.Clear();
             r.Armature->SetRoot(nullptr);
         },
         "", "armature definition `Armature1` without controller or root joint"},
        {"a target mesh without vertices",
         [](TRig& r) {
             // Both the controller and the skin are repointed, so the weights set on vertex 0
             // refer to a mesh with no vertices. Load and animation must still not throw.
             TMeshDef* empty = r.AddMesh("Empty", {});
             r.Controller->Target = empty;
             r.Skin->SetTarget(empty);
         },
         "", ""},
        {"a material reference that resolves to nothing",
         [](TRig& r) {
             // No material with the id "Missing" is defined in the model. The load succeeds and
             // logs the unresolved reference.
             auto* reference = new TMaterialRefDef();
             reference->Id = "Missing";
             r.Mesh->SetMaterial(reference);
         },
         "", "material `Missing` of mesh `Strip` not found"},
    };
    for (const auto& c : cases) {
        TRig rig;
        // This Arm weight on vertex 0 is present in every case before Break runs.
        TRig::Weigh(rig.Skin, rig.Arm, {0}, {1.0f});
        c.Break(rig);
        // The capture is created before the load, so the log lines the load writes can be checked.
        TLogCapture log;
        TComponent owner(nullptr);
        TVelodraModel* model = nullptr;
        // The model is assigned inside the callable, so it stays null when the load throws.
        const std::string message = MessageOf([&] { model = rig.Load(owner); });
        EXPECT_EQ(message, c.Message.empty() ? NoException : c.Message) << c.Name;
        if (!c.LogLine.empty()) {
            EXPECT_TRUE(log.Contains(c.LogLine)) << c.Name;
        }
        if (c.Message.empty()) {
            ASSERT_NE(model, nullptr) << c.Name;
            // Nothing raises frame after frame.
            if (TVelodraArmature* armature = model->GetFirstArmature()) {
                // Animating twice checks a second frame as well as the first.
                EXPECT_EQ(MessageOf([&] { armature->AnimateSkin(); }), NoException) << c.Name;
                EXPECT_EQ(MessageOf([&] { armature->AnimateSkin(); }), NoException) << c.Name;
            }
        } else {
            // On failure the owner holds no component, so no half-built model is left under it.
            EXPECT_EQ(owner.ComponentCount(), 0) << c.Name << ": a model that failed to load is gone";
        }
    }
}

// Stray belongs to another armature but is weighted on the strip's skin. Vertex 0 gets no joint
// and stays at its bind position (1, 0, 0).
TEST(ArmatureBadInput, WeightsOfAJointOutsideTheArmatureAreNotAppliedAndNothingFails) {
    TRig rig;
    auto* elsewhere = new TArmatureDef(rig.Model);
    elsewhere->Id = "Elsewhere";
    rig.Model->AddArmature(elsewhere);
    auto* stray = new TJointDef(elsewhere);
    stray->Id = "Stray";
    elsewhere->SetRoot(stray);
    TRig::Weigh(rig.Skin, stray, {0}, {1.0f});
    TComponent owner(nullptr);
    TVelodraModel* model = rig.Load(owner);
    TVelodraArmature* armature = model->GetFirstArmature();
    EXPECT_EQ(model->Meshes()[0]->VertexJoints()->GetItem(0).JointsCount, 0);
    EXPECT_EQ(MessageOf([&] { armature->AnimateSkin(); }), NoException);
    EXPECT_TRUE(PointNear(model->Meshes()[0]->Coordinates()[0], {1, 0, 0}));
}

} // namespace
} // namespace velodra
