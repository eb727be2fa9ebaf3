// The definition tree: ownership, traversal, lookups by id and component names.
#include "defs/DefTypes.hpp"
#include "platform/comp/Component.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace velodra;

namespace {

// model
//  +- a (mesh)
//  |   +- a1
//  |   +- a2
//  +- b (mesh)
//      +- b1
struct SmallTree : ::testing::Test {
    // Builds the tree drawn above in pre-order, so a comes before b and a1 before a2; the
    // traversal and last-match tests rely on this sibling order.
    SmallTree() {
        a = AddMesh(model.get(), "a");
        a1 = AddMesh(a, "a1");
        a2 = AddMesh(a, "a2");
        b = AddMesh(model.get(), "b");
        b1 = AddMesh(b, "b1");
    }
    // Creates a mesh that already points at AOwner, then adds it to AOwner's list. The fixture
    // deletes only the model, so every mesh added here is freed through the tree.
    static TMeshDef* AddMesh(TMeshDef* AOwner, const std::string& AId) {
        auto* mesh = new TMeshDef(AOwner);
        mesh->Id = AId;
        AOwner->AddMesh(mesh);
        return mesh;
    }
    std::unique_ptr<TModelDef> model = std::make_unique<TModelDef>();
    // Raw pointers into the tree. They dangle once their node is removed, which is why one test
    // resets b1.
    TMeshDef *a, *a1, *a2, *b, *b1;
};

} // namespace

TEST_F(SmallTree, AddChildTwiceReturnsMinusOneAndKeepsTheList) {
    EXPECT_EQ(model->ChildCount(), 2);
    // Adding a child that is already in the list is refused with -1. The count stays at two, and
    // a's owner link and OwnerId still name the model.
    EXPECT_EQ(model->AddChild(a), -1);
    EXPECT_EQ(model->ChildCount(), 2);
    EXPECT_EQ(a->Owner(), model.get());
    EXPECT_EQ(a->OwnerId, model->Id);
}

TEST_F(SmallTree, TraverseIsPreOrderAndAStopEndsOnlyItsOwnLevel) {
    std::vector<std::string> seen;
    // Recursive traversal: the callback gets the parent, the child's index in that parent and the
    // child itself; its result says whether to go on.
    model->Traverse(true, [&](TTransformDef*, std::int32_t, TTransformDef* child) {
        seen.push_back(child->Id);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a1", "a2", "b", "b1"}));

    seen.clear();
    // Returning false at a1 drops a2, but the model's own list still goes on to b and b1, giving
    // a, a1, b, b1.
    model->Traverse(true, [&](TTransformDef*, std::int32_t, TTransformDef* child) {
        seen.push_back(child->Id);
        return child->Id != "a1"; // stops a's list, not the model's
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a1", "b", "b1"}));

    seen.clear();
    // Non-recursive: only the model's direct children appear, each with its index in the model's
    // list, which gives a0 and b1.
    model->Traverse(false, [&](TTransformDef* parent, std::int32_t index, TTransformDef* child) {
        EXPECT_EQ(parent, model.get());
        seen.push_back(child->Id + std::to_string(index));
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a0", "b1"}));
}

TEST_F(SmallTree, FindChildByIdRules) {
    // Renaming b1 to foo lets the next two lookups show that a leading # and letter case are
    // ignored.
    b1->Id = "foo";
    EXPECT_EQ(model->FindChildById("#Foo", false), b1);
    EXPECT_EQ(model->FindChildById("FOO", false), b1);
    EXPECT_EQ(model->FindChildById("model", false), nullptr) << "the node itself is not tested";
    // With a2 and b1 both named foo, b1 comes later in pre-order and is the one returned.
    a2->Id = "foo";
    EXPECT_EQ(model->FindChildById("foo", false), b1) << "the last match wins";
    EXPECT_EQ(b1->FindChildById("x", false), nullptr);
    // With the second argument true, a miss throws instead of returning nullptr; FAIL marks the
    // case where nothing was thrown.
    try {
        b1->FindChildById("x", true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "transform with id \"x\" not found");
    }
}

TEST_F(SmallTree, FindMeshByIdRejectsNodesThatAreNotMeshes) {
    // A segment under b gives an id that exists but belongs to a node that is not a mesh.
    auto* segment = new TSegmentDef(b);
    segment->Id = "seg";
    b->AddChild(segment);
    EXPECT_EQ(model->FindMeshById("b1", true), b1);
    EXPECT_EQ(model->FindMeshById("seg", false), nullptr);
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the Exception
    // type.
    EXPECT_THROW(
        {
            try {
                model->FindMeshById("seg", true);
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "transform with id \"seg\" found, but not a mesh node");
                throw;
            }
        },
        Exception);
}

TEST_F(SmallTree, RemoveExtractAndClearChildren) {
    // RemoveChild frees the node together with its subtree, so b1 dangles afterwards.
    model->RemoveChild(b); // frees b and b1 (ASan would report otherwise)
    EXPECT_EQ(model->ChildCount(), 1);
    // ExtractChild only unlinks: the node comes back alive and the caller must delete it.
    TTransformDef* extracted = a->ExtractChild(a1);
    ASSERT_EQ(extracted, a1);
    EXPECT_EQ(a->ChildCount(), 1);
    delete extracted;
    b1 = nullptr; // freed with b
    a->ClearChildren();
    EXPECT_EQ(a->ChildCount(), 0);
    // A bare transform has no child list, so ExtractChild returns nullptr and RemoveChild does
    // nothing, even for a node that lives in another tree.
    TTransformDef lonely;
    EXPECT_EQ(lonely.ExtractChild(a), nullptr);
    lonely.RemoveChild(a); // no list: nothing happens
}

TEST_F(SmallTree, VertexGroupsSwitchRenderByVertexGroups) {
    EXPECT_FALSE(a->RenderByVertexGroups());
    // Adding a vertex group through AddMesh switches a to rendering by vertex groups; removing the
    // group switches it back.
    auto* group = new TVertexGroupDef(a);
    a->AddMesh(group);
    EXPECT_TRUE(a->RenderByVertexGroups());
    a->RemoveMesh(group);
    EXPECT_FALSE(a->RenderByVertexGroups());
}

TEST(TransformDef, AbsoluteTransformationIsOwnTimesOwners) {
    TModelDef model;
    // Points are row vectors multiplied by the matrix, so the mesh's own matrix applies before its
    // owner's.
    model.Transform = TMatrix3D::CreateRotationZ(DegToRad(90.0f));
    auto* mesh = new TMeshDef(&model);
    model.AddMesh(mesh);
    mesh->Transform = TMatrix3D::CreateTranslation({1, 0, 0});
    // Local first: translate to (1,0,0), then the parent turns it to (0,1,0).
    const TPoint3D p = TPoint3D(0, 0, 0) * mesh->GetAbsoluteTransformation();
    EXPECT_NEAR(p.X, 0.0f, 1e-6f);
    EXPECT_NEAR(p.Y, 1.0f, 1e-6f);

    TControllerDef notATransform;
    // An owner that is not a transform makes the upward walk fail with EInvalidCast.
    TTransformDef orphan(&notATransform);
    EXPECT_THROW(orphan.GetAbsoluteTransformation(), EInvalidCast);
}

TEST(TransformDef, GetModelFollowsTheOwnerChain) {
    TModelDef model;
    auto* mesh = new TMeshDef(&model);
    model.AddMesh(mesh);
    // sub sits two levels down, and GetModel walks the owners up to the model. The model itself
    // reports no model above it.
    auto* sub = new TMeshDef(mesh);
    mesh->AddMesh(sub);
    EXPECT_EQ(sub->GetModel(), &model);
    EXPECT_EQ(model.GetModel(), nullptr);
    TControllerDef controller;
    // A skin owned by a controller has no model in its owner chain, so it gets nullptr.
    TSkinDef skin(&controller);
    EXPECT_EQ(skin.GetModel(), nullptr);
}

TEST(TransformDef, QualifiedComponentNames) {
    struct Case {
        std::string Id;
        std::int32_t CopyCount;
        std::string Expected;
    };
    // In 1 box the space becomes an underscore, the leading digit gets an underscore in front, and
    // CopyCount 2 adds _Copy2. The hyphen and dot in Mesh-1.a become underscores. taken and
    // taken_1 are both in use, so _1 is appended twice. An empty id stays empty.
    const Case cases[] = {
        {"1 box", 2, "_1_box_Copy2"},
        {"Mesh-1.a", 0, "Mesh_1_a"},
        {"plain_Name9", 0, "plain_Name9"},
        {"taken", 0, "taken_1_1"},
        {"", 0, ""},
    };
    // The lookup replaces the global component names as the test for names in use. It is reset to
    // nullptr afterwards so the default comes back.
    TTransformDef::SetComponentNameLookup([](const std::string& name) { return name == "taken" || name == "taken_1"; });
    for (const Case& c : cases) {
        TTransformDef def;
        def.Id = c.Id;
        def.CopyCount = c.CopyCount;
        EXPECT_EQ(def.GetQualifiedComponentName(), c.Expected) << c.Id;
    }
    TTransformDef::SetComponentNameLookup(nullptr);

    // By default the global component names count.
    TComponent global(nullptr);
    // A live component named Armature7 makes that id taken, so _1 is appended.
    global.SetName("Armature7");
    TTransformDef def;
    def.Id = "Armature7";
    EXPECT_EQ(def.GetQualifiedComponentName(), "Armature7_1");
}

TEST(TransformDef, LightAndCameraNamesAndDefaults) {
    TModelDef model;
    // Constructing with a model registers the light, and likewise the camera, in the model's
    // lists.
    auto* light = new TLightDef(&model); // inserts itself
    auto* camera = new TCameraDef(&model);
    ASSERT_NE(model.Lights(), nullptr);
    EXPECT_EQ(model.GetLight(0), light);
    EXPECT_EQ(model.GetCamera(0), camera);
    EXPECT_EQ(model.GetLight(1), nullptr);
    // With no Id the name is Light_ or Camera_ followed by a number that may be negative, so only
    // the pattern is checked.
    EXPECT_TRUE(std::regex_match(light->GetQualifiedComponentName(), std::regex("Light_-?[0-9]+")));
    EXPECT_TRUE(std::regex_match(camera->GetQualifiedComponentName(), std::regex("Camera_-?[0-9]+")));
    // Once Id is set it is returned as it is, space included, unlike the underscore rules for
    // plain transforms.
    light->Id = "Sun 1";
    EXPECT_EQ(light->GetQualifiedComponentName(), "Sun 1");
    EXPECT_EQ(light->LightType, TLightDefType::Point);
    EXPECT_EQ(light->Direction, TPoint3D(0, 1, 0));
    EXPECT_FLOAT_EQ(light->ScatteringExposure, 0.0034f);
    EXPECT_FLOAT_EQ(camera->AspectRatio, 1.7777778f);
    EXPECT_FLOAT_EQ(camera->FarPlane, 1000.0f);

    // Without a model the light registers nowhere, so the model still lists one light.
    TLightDef freeLight; // no model: stays out of every list
    EXPECT_EQ(model.Lights()->Count(), 1);
}

TEST(CustomDef, SizeCountsUtf16AndSubDefinitions) {
    TCustomDef def;
    // The size with an empty Id is the baseline. Each Id adds its length counted in UTF-16 units,
    // at two bytes per unit.
    const std::int64_t empty = def.GetSize();
    def.Id = "ab";
    // ab is two units, so 4 bytes.
    EXPECT_EQ(def.GetSize(), empty + 4);
    def.Id = "\xC3\xA9\xF0\x9F\x98\x80"; // e-acute (1 unit) and an emoji (2 units)
    // 1 + 2 = 3 units, so 6 bytes.
    EXPECT_EQ(def.GetSize(), empty + 6);

    TMeshDef parent;
    const std::int64_t alone = parent.GetSize();
    auto* child = new TMeshDef(&parent);
    parent.AddMesh(child);
    // The parent counts its sub-meshes, so its size is at least its own plus the child's.
    EXPECT_GE(parent.GetSize(), alone + child->GetSize());
}

TEST(CustomDef, GetAssetsPackageNamesTheClass) {
    TMeshDef mesh;
    try {
        // The base implementation throws, and the message names the concrete class.
        mesh.GetAssetsPackage();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TODO: override TCustomDef.GetAssetsPackage() in TMeshDef");
    }
    EXPECT_EQ(mesh.QualifiedClassName(), "Velodra.DefTypes.TMeshDef");
}

TEST(MetaDef, TypedTags) {
    TModelMetaDef meta;
    meta.SetTitle("Demo");
    meta.SetPolygons(6);
    meta.SetMobileSuitable(true);
    // Tags are typed: a float tag reads back as a float, while reading the string Title as an int
    // raises EInvalidCast.
    meta.SetTagAsFloat("Scale", 2.5);
    EXPECT_EQ(meta.Title(), "Demo");
    EXPECT_EQ(meta.Polygons(), 6);
    EXPECT_TRUE(meta.MobileSuitable());
    EXPECT_DOUBLE_EQ(meta.GetTagAsFloat("Scale"), 2.5);
    EXPECT_EQ(meta.Author(), "");
    EXPECT_THROW(meta.GetTagAsInt("Title"), EInvalidCast);
    // Title, Polygons, MobileSuitable and Scale make four tags. Setting Title again overwrites its
    // entry, so the count stays at four.
    meta.SetTitle("Again"); // replaced in place
    EXPECT_EQ(meta.Tags.Count(), 4);
    // Clear removes every tag.
    meta.Clear();
    EXPECT_EQ(meta.Tags.Count(), 0);
}
