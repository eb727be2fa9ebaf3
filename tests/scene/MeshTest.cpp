// Runtime meshes built from small definitions: loading and registration of sub-meshes, vertex
// groups, unsupported children, opacity, vertex access, bounding boxes, the mesh matrix and instances.
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "platform/MathExpect.hpp"
#include "platform/TestSupport.hpp"
#include "scene/Model.hpp"
#include "scene/Segment.hpp"
#include "scene/VertexGroup.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

using test::MatrixNear;
using test::MessageOf;
using test::PointNear;

// A quad from (AX0, AY0, AZ) to (AX1, AY1, AZ + ADepth), tilted about X when ADepth is not 0: two
// triangles of three vertices each.
TMeshDef* AddQuadMesh(TTransformDef* AParent, const std::string& AId, float AX0, float AY0, float AX1, float AY1,
                      float AZ = 0.0f, float ADepth = 0.0f) {
    // The definition gets AParent as its parent and is also added to its children; once loaded,
    // the four corners become two triangles with six vertices and six indices.
    auto* mesh = new TMeshDef(AParent);
    mesh->Id = AId;
    mesh->AddPolygon(std::vector<TPoint3D>{
        {AX0, AY0, AZ}, {AX1, AY0, AZ}, {AX1, AY1, AZ + ADepth}, {AX0, AY1, AZ + ADepth}});
    AParent->AddChild(mesh);
    return mesh;
}

// A model definition the model frees itself (it is not standalone).
TModelDef* NewModelDef(const std::string& AId) {
    auto* def = new TModelDef(nullptr, nullptr);
    def->Id = AId;
    return def;
}

TEST(MeshLoading, AModelBuildsItsSubMeshesWithNamesGeometryAndRegistry) {
    TModelDef* def = NewModelDef("Scene");
    // Body spans z 0 to 1 and its Lid z 2 to 3; Base spans z -1 to 0 and reaches ±2; Flat lies in
    // z = 0 but reaches ±5.
    TMeshDef* body = AddQuadMesh(def, "Body", -1, -1, 1, 1, 0, 1);
    AddQuadMesh(body, "Lid", 0, 0, 0.5f, 0.5f, 2, 1);
    AddQuadMesh(def, "Base", -2, -2, 2, 2, -1, 1);
    AddQuadMesh(def, "Flat", -5, -5, 5, 5);

    TComponent owner(nullptr);
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&owner, def);
    ASSERT_NE(model, nullptr);
    // Body, Base and Flat are the model's own meshes, while Lid is listed under Body.
    ASSERT_EQ(model->Meshes().size(), 3u);
    TVelodraMesh* bodyMesh = model->Meshes()[0];
    EXPECT_EQ(bodyMesh->Name(), "Body");
    EXPECT_EQ(bodyMesh->QualifiedName(), "Body");
    EXPECT_EQ(bodyMesh->Def, body);
    // There are six vertices and six indices because the quad's two triangles share no vertices.
    EXPECT_EQ(bodyMesh->MeshData().VertexBuffer().Length(), 6);
    EXPECT_EQ(bodyMesh->MeshData().IndexBuffer().Length(), 6);
    ASSERT_EQ(bodyMesh->Meshes().size(), 1u);
    EXPECT_EQ(bodyMesh->Meshes()[0]->Name(), "Lid");
    EXPECT_EQ(bodyMesh->GetModel(), model);
    EXPECT_EQ(bodyMesh->Meshes()[0]->GetModel(), model);
    // Deep searches go through the registries.
    EXPECT_EQ(model->FindControlByDeepSearch("Lid"), bodyMesh->Meshes()[0]);
    EXPECT_EQ(model->MeshCollection().Count(), 3);
    EXPECT_TRUE(MatrixNear(model->LocalMatrix(), TMatrix3D::Identity()));

    // The model's box holds every mesh's box, the lid's through the body's; a flat box counts for
    // nothing once there is a box with volume.
    const TBoundingBox box = model->GetBoundingBox();
    // Worked example: x and y of ±2 come from Base, z -1 from Base and z 3 from Lid; Flat's ±5 is
    // left out.
    EXPECT_EQ(box.MinCorner(), (TPoint3D{-2, -2, -1}));
    EXPECT_EQ(box.MaxCorner(), (TPoint3D{2, 2, 3}));
}

TEST(MeshLoading, AChildOfAnUnsupportedClassStopsLoadingAfterTheChildrenBeforeIt) {
    TModelDef* def = NewModelDef("Broken");
    AddQuadMesh(def, "Good", 0, 0, 1, 1);
    auto* odd = new TTransformDef(def);
    odd->Id = "Odd";
    def->AddChild(odd);
    AddQuadMesh(def, "Never", 0, 0, 1, 1);

    TVelodraModel model(nullptr);
    // Loading throws at Odd, a plain transform definition.
    EXPECT_EQ(MessageOf([&] { model.LoadFromDefinition(def); }),
              "todo: TTransformDef type not supported yet in hierarchy");
    // Good, loaded before Odd, remains; Never, which comes after it, was not loaded.
    ASSERT_EQ(model.Meshes().size(), 1u);
    EXPECT_EQ(model.Meshes()[0]->Name(), "Good");
}

TEST(MeshLoading, SegmentsAndVertexGroupsBecomeTheirOwnControls) {
    TModelDef* def = NewModelDef("Parts");
    TMeshDef* body = AddQuadMesh(def, "Body", 0, 0, 1, 1);
    auto* group = new TVertexGroupDef(body);
    group->Id = "Half";
    body->AddChild(group);
    // The group's three indices select vertices 0, 1 and 2 of the body.
    group->AddIndices(std::vector<std::uint32_t>{0, 1, 2}, 0, 0, 3);
    auto* segment = new TSegmentDef(def);
    segment->Id = "Holder";
    def->AddChild(segment);
    AddQuadMesh(segment, "Held", 0, 0, 1, 1);

    TComponent owner(nullptr);
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&owner, def);
    TVelodraMesh* bodyMesh = model->Meshes()[0];
    ASSERT_EQ(bodyMesh->Meshes().size(), 1u);
    // The group is loaded as a sub-mesh of Body, of class TVelodraVertexGroup.
    auto* groupMesh = dynamic_cast<TVelodraVertexGroup*>(bodyMesh->Meshes()[0]);
    ASSERT_NE(groupMesh, nullptr);
    // The group draws its own three indices over the body's vertices.
    EXPECT_EQ(&groupMesh->MeshData().VertexBuffer(), &bodyMesh->MeshData().VertexBuffer());
    EXPECT_EQ(groupMesh->MeshData().IndexBuffer().Length(), 3);

    // The segment becomes its own control, found by deep search, with the held mesh as its only
    // child.
    auto* holder = dynamic_cast<TVelodraSegment*>(model->FindControlByDeepSearch("Holder"));
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->ChildrenCount(), 1);
    EXPECT_NE(dynamic_cast<TVelodraMesh*>(holder->Children(0)), nullptr);
    // A mesh under a segment is no sub-mesh of the model.
    EXPECT_EQ(model->Meshes().size(), 1u);

    // The group stops sharing when its parent goes first and draws its own copy again.
    bodyMesh->RemoveComponent(groupMesh);
    // The group is detached from the body before the body is deleted, and it remains usable
    // afterwards.
    groupMesh->SetParent(nullptr);
    const TPoint3D first = bodyMesh->MeshData().VertexBuffer().Vertex(0);
    delete bodyMesh;
    // Once the body is gone, the group holds all six vertices itself, the first equal to the
    // body's.
    ASSERT_EQ(groupMesh->MeshData().VertexBuffer().Length(), 6);
    EXPECT_EQ(groupMesh->MeshData().VertexBuffer().Vertex(0), first);
    delete groupMesh;
}

TEST(MeshTree, ASubMeshTakenOutOrFreedLeavesItsParentsList) {
    TModelDef* def = NewModelDef("Tree");
    AddQuadMesh(def, "A", 0, 0, 1, 1);
    AddQuadMesh(def, "B", 0, 0, 1, 1);
    TComponent owner(nullptr);
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&owner, def);
    TVelodraMesh* a = model->Meshes()[0];
    TVelodraMesh* b = model->Meshes()[1];
    // Clearing the parent removes A from the model's list at once.
    a->SetParent(nullptr);
    EXPECT_EQ(model->Meshes(), std::vector<TVelodraMesh*>{b});
    // Deleting B removes it as well, and the registry empties along with the list.
    delete b;
    EXPECT_TRUE(model->Meshes().empty());
    EXPECT_EQ(model->MeshCollection().Count(), 0);
}

TEST(MeshValues, OpacityAboveOneMakesTheTreeOpaqueAndExactlyOneStaysTranslucent) {
    const struct {
        float Value;
        bool Opaque;
        float Opacity;
    } cases[] = {{1.5f, true, 1.0f}, {1.0f, false, 1.0f}, {0.25f, false, 0.25f}};
    TModelDef* def = NewModelDef("Glass");
    AddQuadMesh(AddQuadMesh(def, "Pane", 0, 0, 1, 1), "Inner", 0, 0, 1, 1);
    TComponent owner(nullptr);
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&owner, def);
    TVelodraMesh* pane = model->Meshes()[0];
    for (const auto& c : cases) {
        pane->SetOpacityValue(c.Value);
        // Each setting on Pane also holds for its sub-mesh Inner.
        for (TVelodraMesh* mesh : {pane, pane->Meshes()[0]}) {
            EXPECT_EQ(mesh->Opaque(), c.Opaque) << c.Value;
            EXPECT_EQ(mesh->Opacity(), c.Opacity) << c.Value;
        }
    }
    pane->SetVisible(false);
    // Hiding Pane hides Inner as well.
    EXPECT_FALSE(pane->Meshes()[0]->Visible());
}

TEST(MeshVertices, CoordinatesFollowTheIndexMapAndVerticesCheckTheirIndex) {
    auto* def = new TMeshDef(nullptr);
    def->Id = "Strip";
    def->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Source point 0 became vertices 0 and 3.
    TVertexIndexMap map;
    // Source point 0 maps to vertices 0 and 3; point 1 has no entry and still lands on vertex 1,
    // as the checks below show.
    map.AddIndex(0, 0);
    map.AddIndex(0, 3);
    def->AddVertexIndexMap(map, 0);
    TVelodraMesh mesh(nullptr);
    mesh.LoadFromDefinition(def); // the mesh owns a definition nothing else holds

    const std::vector<TPoint3D> before = mesh.Coordinates();
    // The four corners give six vertices, because the two triangles share none.
    ASSERT_EQ(before.size(), 6u);
    // Two points are given: point 0 is written to vertices 0 and 3 and point 1 to vertex 1, while
    // vertex 2 keeps its value.
    mesh.SetCoordinates({{5, 5, 5}, {6, 6, 6}});
    const std::vector<TPoint3D> points = mesh.Coordinates();
    EXPECT_EQ(points[0], (TPoint3D{5, 5, 5}));
    EXPECT_EQ(points[3], (TPoint3D{5, 5, 5}));
    EXPECT_EQ(points[1], (TPoint3D{6, 6, 6}));
    EXPECT_EQ(points[2], before[2]);

    std::map<std::uint32_t, TVertexData> moved;
    moved[2].Position = {7, 7, 7};
    // SetVertices takes vertex indices directly, here vertex 2.
    mesh.SetVertices(moved);
    EXPECT_EQ(mesh.Coordinates()[2], (TPoint3D{7, 7, 7}));
    moved.clear();
    // Index 6 is one past the six vertices, so the call throws.
    moved[6].Position = {9, 9, 9};
    EXPECT_EQ(MessageOf([&] { mesh.SetVertices(moved); }), "failed to set vertices in mesh - invalid index");
}

TEST(MeshGeometry, TheMeshMatrixFitsTheDataIntoTheControlsBoxAsTheWrapModeSays) {
    auto* def = new TMeshDef(nullptr);
    // The data box runs from (0, 0, 0) to (4, 2, 1), a 4 x 2 x 1 box to be placed in a 2 x 2 x 2
    // control.
    def->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {4, 0, 0}, {4, 2, 1}, {0, 2, 1}});
    TVelodraMesh mesh(nullptr);
    mesh.LoadFromDefinition(def);
    mesh.SetWidth(2);
    mesh.SetHeight(2);
    mesh.SetDepth(2);
    const auto T = [](float X, float Y, float Z) { return TMatrix3D::CreateTranslation({X, Y, Z}); };
    const auto S = [](float X, float Y, float Z) { return TMatrix3D::CreateScaling({X, Y, Z}); };
    // Worked Stretch: scales of 2/4, 2/2 and 2/1 give each data axis length 2, and translating by
    // -1 centres them, so x 0..4 becomes -1..1. Worked Fit: every axis is scaled by 1/2, then
    // shifted by half the scaled size, so x becomes -1..1, y -0.5..0.5 and z -0.25..0.25.
    const struct {
        TMeshWrapMode Mode;
        TMatrix3D Expected;
    } cases[] = {
        {TMeshWrapMode::Original, S(2, 2, 2)},
        // Data 4 x 2 x 1 into 2 x 2 x 2: the widest ratio is 2, the fitted box is centred.
        {TMeshWrapMode::Fit, T(0, 0, 0) * S(0.5f, 0.5f, 0.5f) * T(-1, -0.5f, -0.25f)},
        {TMeshWrapMode::Stretch, S(0.5f, 1, 2) * T(-1, -1, -1)},
        {TMeshWrapMode::Resize, TMatrix3D::Identity()},
    };
    for (const auto& c : cases) {
        mesh.SetWrapMode(c.Mode);
        EXPECT_TRUE(MatrixNear(mesh.GetMeshMatrix(), c.Expected)) << static_cast<int>(c.Mode);
    }
    mesh.SetWrapMode(TMeshWrapMode::Stretch);
    // With Stretch the box is the control's 2 x 2 x 2 size centred on the origin.
    const TBoundingBox box = mesh.GetBoundingBox();
    EXPECT_TRUE(PointNear(box.MinCorner(), {-1, -1, -1}));
    EXPECT_TRUE(PointNear(box.MaxCorner(), {1, 1, 1}));
}

TEST(MeshInstances, ItemsPlaceTheMeshAndTheCacheReachesTheSubMeshes) {
    TModelDef* def = NewModelDef("Crowd");
    AddQuadMesh(AddQuadMesh(def, "Person", 0, 0, 1, 1), "Hat", 0, 0, 1, 1);
    TComponent owner(nullptr);
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&owner, def);
    TVelodraMesh* person = model->Meshes()[0];
    TVelodraMesh* hat = person->Meshes()[0];

    // Entry 0 stands for the mesh itself and is the identity while no item exists.
    EXPECT_TRUE(MatrixNear(person->GetInstance(0), TMatrix3D::Identity()));
    TVelodraMeshInstance& second = person->AddInstanceItem("Second");
    second.Position().SetPoint({3, 0, 0});
    second.Scale().SetPoint({2, 2, 2});
    // As row vectors the scale is applied first, then the translation.
    const TMatrix3D expected = TMatrix3D::CreateScaling({2, 2, 2}) * TMatrix3D::CreateTranslation({3, 0, 0});
    EXPECT_TRUE(MatrixNear(second.Transform(), expected));
    // The cache holds the mesh's own entry plus the one item, and Hat, Person's sub-mesh, gets the
    // same placements.
    ASSERT_EQ(person->Instances().CachedInstances().size(), 2u);
    EXPECT_TRUE(MatrixNear(person->GetInstance(1), expected));
    ASSERT_EQ(hat->Instances().CachedInstances().size(), 2u);
    EXPECT_TRUE(MatrixNear(hat->GetInstance(1), expected));

    // A matrix taken apart: position, scale and angles come back out of it.
    second.SetTransform(TMatrix3D::CreateRotationZ(DegToRad(90)) * TMatrix3D::CreateTranslation({0, 1, 0}));
    EXPECT_TRUE(PointNear(second.Position().Point(), {0, 1, 0}));
    EXPECT_TRUE(PointNear(second.Scale().Point(), {1, 1, 1}));

    EXPECT_EQ(MessageOf([&] { person->GetInstance(2); }),
              "failed to get instance transformation - invalid instance index");
    EXPECT_EQ(MessageOf([&] { person->SetInstance(-1, TMatrix3D::Identity()); }),
              "failed to set instance transformation - invalid instance index");
    // On a mesh with items, DeleteInstance counts items rather than cache entries: index 1 is past
    // the one item, and index 0 removes it, leaving the mesh's own entry.
    EXPECT_FALSE(person->DeleteInstance(1)) << "there is one item, index 0";
    EXPECT_TRUE(person->DeleteInstance(0));
    EXPECT_EQ(person->Instances().CachedInstances().size(), 1u);

    // Placements without items live in the cache only.
    TVelodraMesh loose(nullptr);
    const TMatrix3D aside = TMatrix3D::CreateTranslation({1, 0, 0});
    // AddInstance returns the cache index of the new placement, 1, after the mesh's own entry 0.
    EXPECT_EQ(loose.AddInstance(aside), 1);
    // Element 0 stands for the mesh itself: removing it keeps a fresh identity there.
    EXPECT_TRUE(loose.DeleteInstance(0));
    EXPECT_TRUE(MatrixNear(loose.GetInstance(0), TMatrix3D::Identity()));
    EXPECT_TRUE(MatrixNear(loose.GetInstance(1), aside));
    EXPECT_TRUE(loose.DeleteInstance(1));
    // After both deletions there is no index 1 left, and only the fresh entry 0 remains.
    EXPECT_FALSE(loose.DeleteInstance(1));
    EXPECT_EQ(loose.Instances().CachedInstances().size(), 1u);
}

TEST(MeshDefinitions, StoredSettingsAndInstancesComeBackWhenLoaded) {
    TModelDef* def = NewModelDef("Stored");
    AddQuadMesh(def, "Tile", 0, 0, 1, 1);
    TComponent owner(nullptr);
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&owner, def);
    TVelodraMesh* tile = model->Meshes()[0];
    tile->SetWrapMode(TMeshWrapMode::Stretch);
    tile->SetShowNormals(true);
    tile->SetNormalsColor(0xFF00FF00u);
    TVelodraMeshInstance& item = tile->AddInstanceItem("Copy");
    item.Position().SetPoint({0, 2, 0});

    TMeshDef stored(nullptr);
    // The mesh's wrap mode, its normals display and colour, and its one instance item are written
    // into a fresh definition.
    tile->StoreToDefinition(&stored);
    ASSERT_EQ(stored.Instances.Count(), 1);

    TVelodraMesh copy(nullptr);
    // ApplyDefProperties on a new mesh brings back those settings and rebuilds the item with its
    // position.
    copy.ApplyDefProperties(&stored);
    EXPECT_EQ(copy.WrapMode(), TMeshWrapMode::Stretch);
    EXPECT_TRUE(copy.ShowNormals());
    EXPECT_EQ(copy.NormalsColor(), 0xFF00FF00u);
    ASSERT_EQ(copy.Instances().Count(), 1);
    EXPECT_TRUE(PointNear(copy.Instances().Items(0).Position().Point(), {0, 2, 0}));
}

} // namespace
} // namespace velodra
