// Registries of a model definition and the order in which it frees what it owns.
#include "defs/DefTypes.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace velodra;

// Ids must differ between two models and read "Model_" plus a possibly negative integer. The
// armature, controller, animation, light and camera lists start null rather than empty, metadata
// exists from construction, and the bounding box waits for its first computation.
TEST(ModelDef, NewModelHasAUniqueIdAndNoLists) {
    TModelDef first, second;
    EXPECT_TRUE(std::regex_match(first.Id, std::regex("Model_-?[0-9]+")));
    EXPECT_NE(first.Id, second.Id);
    EXPECT_EQ(first.Armatures(), nullptr);
    EXPECT_EQ(first.Controllers(), nullptr);
    EXPECT_EQ(first.Animations(), nullptr);
    EXPECT_EQ(first.Lights(), nullptr);
    EXPECT_EQ(first.Cameras(), nullptr);
    EXPECT_EQ(first.Materials.Count(), 0);
    EXPECT_NE(first.MetaData(), nullptr);
    EXPECT_TRUE(first.BoundingBoxUpdateNeeded);
}

// Animation ids compare exactly. Controller ids ignore case and a leading '#', so "#skin" finds
// "Skin". With false, a missing controller gives null; with true, it throws a message that quotes
// the id as it was asked.
TEST(ModelDef, AnimationLookupIsCaseSensitiveButControllersIgnoreCaseAndHash) {
    TModelDef model;
    model.AddEmptyAnimation("Foo");
    EXPECT_EQ(model.FindAnimationById("foo"), nullptr);
    ASSERT_NE(model.FindAnimationById("Foo"), nullptr);
    EXPECT_EQ(model.FindAnimationById("Foo")->Model(), &model);

    // The first controller added gets Index 0. No delete follows, because the model frees what it
    // lists.
    auto* controller = new TControllerDef();
    controller->Id = "Skin";
    model.AddController(controller);
    EXPECT_EQ(controller->Index, 0);
    EXPECT_EQ(model.FindControllerById("#skin", false), controller);
    EXPECT_EQ(model.FindControllerById("other", false), nullptr);
    try {
        model.FindControllerById("other", true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "controller with id \"other\" not found");
    }
}

// The miss message says "transform" while no controller has been added, and "mesh" once the list
// holds one. The match uses Target as it stands at lookup time, so setting it after AddController
// is enough.
TEST(ModelDef, ControllerByTransformMessagesDependOnTheList) {
    TModelDef model;
    TMeshDef mesh;
    mesh.Id = "body";
    try {
        model.FindControllerByTransform(&mesh, true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "controller for transform \"body\" not found");
    }
    auto* controller = new TControllerDef(nullptr);
    model.AddController(controller);
    try {
        model.FindControllerByTransform(&mesh, true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "controller for mesh \"body\" not found");
    }
    controller->Target = &mesh;
    EXPECT_EQ(model.FindControllerByTransform(&mesh, false), controller);
}

// AddHumanoid adds no second entry for an armature already listed. Joints are numbered across the
// armature from 1, so hand, the third, has ArmatureIndex 3, which equals the armature's
// JointsCount. Root's JointsCount() of 2 counts arm and hand below it, not just its one direct
// child.
TEST(ModelDef, ArmaturesAndJoints) {
    TModelDef model;
    auto* armature = new TArmatureDef(&model);
    EXPECT_EQ(armature->Id, "default");
    EXPECT_EQ(armature->GetModel(), &model);
    model.AddArmature(armature);
    model.AddHumanoid(armature); // already there
    EXPECT_EQ(model.Armatures()->Count(), 1);

    auto* root = new TJointDef(armature);
    root->Id = "root";
    armature->SetRoot(root);
    auto* arm = new TJointDef(armature);
    arm->Id = "arm";
    arm->Parent = root;
    root->AddJoint(arm);
    auto* hand = new TJointDef(armature);
    hand->Id = "hand";
    hand->Parent = arm;
    arm->AddJoint(hand);
    EXPECT_EQ(hand->ArmatureIndex, 3);
    EXPECT_EQ(armature->JointsCount, 3);
    EXPECT_EQ(root->JointsCount(), 2);
    // Joint lookup is case-sensitive, and an empty armature id matches none.
    EXPECT_EQ(model.FindJointById("hand"), hand);
    EXPECT_EQ(model.FindJointById("Hand"), nullptr);
    EXPECT_EQ(hand->GetModel(), &model);
    EXPECT_EQ(model.FindArmatureById(""), nullptr);
    EXPECT_EQ(model.FindArmatureById("default"), armature);
    // The armature is found from any joint of its tree, here the deepest one; a joint with no
    // armature gives null.
    EXPECT_EQ(model.GetArmatureBySkeleton(hand), armature);

    TJointDef looseRoot(nullptr);
    EXPECT_EQ(model.GetArmatureBySkeleton(&looseRoot), nullptr);

    // AddJoint refuses an id already used in the armature, returns false and does not keep the
    // joint, so the test frees it itself.
    auto* duplicate = new TJointDef(armature);
    duplicate->Id = "arm";
    EXPECT_FALSE(root->AddJoint(duplicate)) << "an id that is taken is not added";
    delete duplicate;

    // Trace for the origin: hand's translation gives (1,0,0), arm's 90 degree turn about Z gives
    // (0,1,0), and root's translation gives (0,2,0). So the joint's own transform applies first
    // and each ancestor's applies after it.
    root->Transform = TMatrix3D::CreateTranslation({0, 1, 0});
    arm->Transform = TMatrix3D::CreateRotationZ(DegToRad(90.0f));
    hand->Transform = TMatrix3D::CreateTranslation({1, 0, 0});
    const TPoint3D p = TPoint3D(0, 0, 0) * hand->EvaluateGlobalTransformation();
    EXPECT_NEAR(p.X, 0.0f, 1e-6f);
    EXPECT_NEAR(p.Y, 2.0f, 1e-6f);
}

// The light and camera reach FindDefById through their constructors alone, with no Add call. The
// mesh and the light share "x" and the mesh is returned; the model's own id returns the model.
TEST(ModelDef, FindDefByIdSearchesInTheStatedOrder) {
    TModelDef model;
    auto* mesh = new TMeshDef(&model);
    mesh->Id = "x";
    model.AddMesh(mesh);
    auto* light = new TLightDef(&model);
    light->Id = "x";
    auto* camera = new TCameraDef(&model);
    camera->Id = "cam";
    model.AddEmptyAnimation("anim");
    auto* armature = new TArmatureDef(&model);
    armature->Id = "rig";
    model.AddArmature(armature);
    auto* root = new TJointDef(armature);
    root->Id = "bone";
    armature->SetRoot(root);

    EXPECT_EQ(model.FindDefById(model.Id), &model);
    EXPECT_EQ(model.FindDefById("x"), mesh) << "children come before lights";
    EXPECT_EQ(model.FindDefById("cam"), camera);
    EXPECT_EQ(model.FindDefById("anim"), model.FindAnimationById("anim"));
    EXPECT_EQ(model.FindDefById("rig"), armature);
    EXPECT_EQ(model.FindDefById("bone"), root);
    EXPECT_EQ(model.FindDefById("none"), nullptr);
}

// AddNewMaterialBehaviour appends the new behaviour and returns it, so "glow" is index 0 and
// "fade" is index 1.
TEST(ModelDef, BehavioursAndMaterials) {
    TModelDef model;
    TMaterialBehaviourDef* first = model.AddNewMaterialBehaviour();
    first->Id = "glow";
    auto* second = new TBehaviourDef();
    second->Id = "fade";
    model.AddBehaviour(second);
    EXPECT_EQ(model.IndexOfBehaviourById("fade"), 1);
    EXPECT_EQ(model.IndexOfBehaviourById("none"), -1);
    EXPECT_EQ(model.FindBehaviourById("glow"), first);
    // Removal matches by Id: a separate object that only shares the id removes the listed "glow".
    TBehaviourDef ref;
    ref.Id = "glow";
    model.RemoveBehaviour(&ref);
    EXPECT_EQ(model.Behaviours.Count(), 1);
    model.ClearBehaviours();
    EXPECT_EQ(model.Behaviours.Count(), 0);

    auto* brick = new TMaterialDef(&model, "brick"); // registers itself
    EXPECT_EQ(model.GetMaterial("brick"), brick);
    EXPECT_EQ(model.FindMaterialById("stone"), nullptr);
    // Built without the model, this material is not registered. AddMaterial throws EListError
    // because "brick" is taken and keeps nothing, so the test deletes it.
    auto* clash = new TMaterialDef(nullptr, "brick");
    EXPECT_THROW(model.AddMaterial("brick", clash), EListError);
    delete clash;
    auto* anonymous = new TMaterialDef(&model, "");
    EXPECT_EQ(model.Materials.Count(), 1) << "an empty id does not register";
    delete anonymous;

    auto* mesh = new TMeshDef(&model);
    model.AddMesh(mesh);
    // A null reference leaves the mesh with no material. Referencing brick gives a material that
    // carries brick's Id and whose Reference points back at brick.
    mesh->SetMaterialReference(nullptr);
    EXPECT_EQ(mesh->Material(), nullptr);
    mesh->SetMaterialReference(brick);
    ASSERT_NE(mesh->Material(), nullptr);
    EXPECT_EQ(mesh->Material()->Id, "brick");
    EXPECT_EQ(mesh->Material()->Reference, brick);
}

// Slashes become backslashes and each doubled separator becomes one, so "a/b//c", two backslashes
// and "d" come out with single backslashes throughout.
TEST(ModelDef, TextureAssetsAreFoundByNormalisedNames) {
    EXPECT_EQ(NormalizeAssetFilename("a/b//c\\\\d"), "a\\b\\c\\d");
    EXPECT_EQ(NormalizeAssetFilename("a\\\\\\b"), "a\\\\b") << "one pass: three backslashes leave two";

    TModelDef model;
    auto* listed = new TVelodraTextureAsset();
    listed->OriginalFilename = "textures/brick.jpg";
    listed->Filename = "brick.jpg";
    listed->IsStandalone = true;
    // The same pointer registered twice stays one entry.
    model.RegisterTextureAsset(listed);
    model.RegisterTextureAsset(listed);
    EXPECT_EQ(model.TextureAssets.Count(), 1);

    // Lookup compares normalised OriginalFilename, so one backslash finds the asset registered
    // with a slash. Failing that, an equal Filename matches, as byName shows.
    TVelodraTextureAsset sameOriginal;
    sameOriginal.OriginalFilename = "textures\\brick.jpg";
    EXPECT_EQ(model.TryGetTextureAsset(&sameOriginal), listed);
    EXPECT_FALSE(model.TextureAssetExists(&sameOriginal)) << "existence compares exactly";

    TVelodraTextureAsset byName;
    byName.OriginalFilename = "brick.jpg";
    byName.Filename = "brick.jpg";
    EXPECT_EQ(model.TryGetTextureAsset(&byName), listed);
    EXPECT_TRUE(model.TextureAssetExists(&byName)) << "same Filename";

    TVelodraTextureAsset other;
    other.OriginalFilename = "stone.jpg";
    other.Filename = "stone.jpg";
    EXPECT_EQ(model.TryGetTextureAsset(&other), nullptr);
    // A null asset is reported as absent.
    EXPECT_FALSE(model.TextureAssetExists(nullptr));

    auto* shared = new TVelodraTextureAsset(); // belongs to a package: not freed by the model
    shared->OriginalFilename = "shared.png";
    shared->Filename = "shared.png";
    model.RegisterTextureAsset(shared);
    // Clearing empties the list. The model is left to free the standalone asset, while shared,
    // which is not standalone, is deleted here.
    model.ClearTextureAssets();
    EXPECT_EQ(model.TextureAssets.Count(), 0);
    delete shared;
}

// The triangle (0,0,0),(1,0,0),(0,1,0) gets normal (0,0,-1) on both the child and its own
// sub-mesh. The model's own normal is zeroed first so that any recalculation of it would show.
TEST(ModelDef, CalcOperationsWalkDirectChildMeshesOnly) {
    TModelDef model;
    model.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    model.GetVertexSource()->SetNormal(0, {0, 0, 0});
    auto* mesh = new TMeshDef(&model);
    model.AddMesh(mesh);
    mesh->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    auto* sub = new TMeshDef(mesh);
    mesh->AddMesh(sub);
    sub->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    model.CalcFaceNormals(true);
    EXPECT_EQ(mesh->GetVertexSource()->Normal(0), TPoint3D(0, 0, -1));
    EXPECT_EQ(sub->GetVertexSource()->Normal(0), TPoint3D(0, 0, -1)) << "sub-meshes included";
    EXPECT_EQ(model.GetVertexSource()->Normal(0), TPoint3D(0, 0, 0)) << "the model's own vertices stay";
}

// The controller is listed by both the model and the armature, CurrentAnimation points into the
// animation list, and the material, light and camera are held only through the model, so reset
// must free each exactly once.
TEST(ModelDef, FreesEverythingItOwns) {
    // Run under AddressSanitizer: any leak or double free fails the test.
    auto model = std::make_unique<TModelDef>();
    auto* armature = new TArmatureDef(model.get());
    model->AddArmature(armature);
    auto* root = new TJointDef(armature);
    armature->SetRoot(root);
    auto* child = new TJointDef(armature);
    child->Id = "c";
    root->AddJoint(child);
    auto* mesh = new TMeshDef(model.get());
    model->AddMesh(mesh);
    auto* controller = new TControllerDef(mesh);
    controller->SetSkin(new TSkinDef(controller));
    model->AddController(controller);
    armature->AddController(controller);
    model->CurrentAnimation = model->AddEmptyAnimation("walk");
    new TMaterialDef(model.get(), "m");
    new TLightDef(model.get());
    new TCameraDef(model.get());
    mesh->Instances.Add(new TMeshInstanceDef(mesh));
    mesh->Properties.Set("Visible", true);
    model.reset();
    SUCCEED();
}

// Indices -1, 3 and 1000 each throw for all three accessors; afterwards the count is still 3 and
// entry 0 still has no joints.
TEST(VertexJointsList, ItemAccessOutsideTheListRaisesAndChangesNothing) {
    TVertexJointsList list(nullptr, 3);
    TVertexJoints joints;
    joints.Add(nullptr, 0.5f);
    list.SetItem(2, joints);
    EXPECT_EQ(list.GetItem(2).JointsCount, 1);
    for (const std::int32_t index : {-1, 3, 1000}) {
        EXPECT_THROW(list.GetItem(index), EArgumentOutOfRangeException) << index;
        EXPECT_THROW(list.GetItemPtr(index), EArgumentOutOfRangeException) << index;
        EXPECT_THROW(list.SetItem(index, joints), EArgumentOutOfRangeException) << index;
    }
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0).JointsCount, 0);
}
