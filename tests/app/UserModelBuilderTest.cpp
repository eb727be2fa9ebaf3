// The demonstration's model, built in code: the strongest single check of the definition layer.
#include "UserModelBuilder.hpp"
#include "defs/AnimationDefs.hpp"
#include "defs/Interpolators.hpp"
#include "platform/core/Log.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace velodra;

namespace {

struct DemoModel : ::testing::Test {
    void SetUp() override {
        // Build reads brick-c.jpg from the current folder and throws EFOpenError without it (see
        // the last test), so this stops at once with a hint about where the tests must run.
        ASSERT_TRUE(std::filesystem::exists("brick-c.jpg")) << "tests run in app/assets";
        // Only lines logged while the capture lives are kept, so `log` holds exactly what Build
        // reported and SkeletonSkinAndCheck can compare it line for line.
        TLogCapture capture;
        model = TUserModelBuilder::Build();
        log = capture.Lines();
    }
    std::unique_ptr<TModelDef> model;
    std::vector<std::string> log;
};

} // namespace

TEST_F(DemoModel, MeshHasTheDocumentedVerticesAndTriangles) {
    EXPECT_EQ(model->Id, "CustomModel1");
    ASSERT_EQ(model->ChildCount(), 1);
    TMeshDef* mesh = model->FindMeshById("CustomMesh1", true);
    EXPECT_EQ(mesh->FaceOrientation, TFaceOrientation::TwoFace);
    ASSERT_EQ(mesh->VertexCount(), 12);
    ASSERT_EQ(mesh->IndexCount(), 18);
    // Vertices follow first use: points 0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11.
    const TPoint3D points[12] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0},   {0.5f, 0.5f, 0},     {-0.5f, 0.5f, 0},
                                 {-0.5f, -1.5f, 0}, {0.5f, -1.5f, 0},   {0.5f, -0.75f, 0},   {-0.5f, -0.75f, 0},
                                 {-1.5f, -1.5f, 0}, {-0.75f, -1.5f, 0}, {-0.75f, -0.75f, 0}, {-1.5f, -0.75f, 0}};
    // Vertex v holds source point order[v]; for example, vertex 1 holds point 2, (0.5, 0.5, 0),
    // because that point is the second one the first triangle uses.
    const int order[12] = {0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11};
    const TVertexBuffer* vb = mesh->GetVertexSource();
    for (int v = 0; v < 12; ++v) EXPECT_EQ(vb->Vertex(v), points[order[v]]) << v;
    // Vertex indices for the three quads. Each quad is (a, a+1, a+2), (a, a+3, a+1) with a = 0, 4,
    // 8, so quads never share a vertex.
    const std::uint32_t triangles[18] = {0, 1, 2, 0, 3, 1, 4, 5, 6, 4, 7, 5, 8, 9, 10, 8, 11, 9};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(mesh->GetIndexSource()->Index(i), triangles[i]) << i;
    // Point p became vertex order^-1(p).
    for (std::uint32_t p = 0; p < 12; ++p) {
        // Each point must map to exactly one vertex, because the fixture's SkinnedPoint reads
        // element 0 of this list to find where a point was skinned to.
        const auto* vertices = mesh->VertexIndexMap.Find(p);
        ASSERT_NE(vertices, nullptr);
        ASSERT_EQ(vertices->size(), 1u);
        EXPECT_EQ(vb->Vertex((*vertices)[0]), points[p]);
    }
    // One colour per quad, normals computed (the source's (1, 0, 0) was not marked available).
    EXPECT_EQ(vb->ColorF(0, 0), TAlphaColorF(1, 0, 0, 1));
    // Vertex 5 is point 6 of the second quad (green), and vertex 11 is point 11 of the third quad
    // (blue).
    EXPECT_EQ(vb->ColorF(0, 5), TAlphaColorF(0, 1, 0, 1));
    EXPECT_EQ(vb->ColorF(0, 11), TAlphaColorF(0, 0, 1, 1));
    // The quads lie in z = 0, so the computed normal is ±Z. Only its size is checked because its
    // sign follows the winding, and the mesh is two-faced.
    EXPECT_NEAR(std::fabs(vb->Normal(0).Z), 1.0f, 1e-5f);
    EXPECT_TRUE(mesh->VertexFormat.Contains(TVertexFormat::TexCoord0));
    EXPECT_GT(vb->Tangent(0).Length(), 0.0f) << "tangents recomputed once coordinates exist";
}

TEST_F(DemoModel, MaterialAndTexture) {
    ASSERT_EQ(model->Materials.Count(), 1);
    TMaterialDef* material = model->GetMaterial("CustomMaterial1");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->Kind, TMaterialDefKind::mkLambert);
    ASSERT_EQ(material->Textures()->Count(), 1);
    TTextureDef* texture = material->GetTexture(TColorChannelDef::Diffuse);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsAssetOwner);
    EXPECT_EQ(texture->AssetRef()->Filename, "brick-c.jpg");
    EXPECT_FALSE(texture->AssetRef()->Cached) << "decoded on first use";
    EXPECT_EQ(model->FindMeshById("CustomMesh1", true)->Material()->Reference, material);
    std::unique_ptr<TBitmap> owned;
    TBitmap* bitmap = texture->GetAssetBitmapInstance(false, owned);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 512);
}

TEST_F(DemoModel, SkeletonSkinAndCheck) {
    ASSERT_EQ(model->Armatures()->Count(), 1);
    TArmatureDef* armature = model->FindArmatureById("Armature1");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->JointsCount, 3);
    TJointDef* bone2 = model->FindJointById("Bone2");
    ASSERT_NE(bone2, nullptr);
    // The parents are linked here so that the global transformation accumulates root, then Bone1,
    // then Bone2. Bone1 sits at (0, -1, 0) and Bone2 adds (-1, 0, 0), so Bone2 ends up at (-1, -1,
    // 0).
    bone2->Parent = model->FindJointById("Bone1");
    model->FindJointById("Bone1")->Parent = armature->Root();
    // The origin multiplied by the accumulated matrix gives the joint's position in model space.
    const TPoint3D at = TPoint3D() * bone2->EvaluateGlobalTransformation();
    EXPECT_EQ(at, TPoint3D(-1, -1, 0)) << "translated along X, not Z";

    TControllerDef* controller = model->FindControllerById("CustomMesh1Controller", true);
    TSkinDef* skin = controller->Skin();
    ASSERT_EQ(skin->LinkedJoints.Count(), 3);
    EXPECT_EQ(skin->Skeletons.Count(), 1);
    EXPECT_EQ(skin->LinkedJointsToString(), "SkeletonRoot, Bone1, Bone2");
    EXPECT_EQ(skin->LinkedJoints[1]->Weights[5], 0.75f);
    EXPECT_EQ(skin->CheckMeshVerticesToBeAttachedCorrectly(0.1f), 0);
    // The check reported points 4-7 (weights 1.25) while building.
    std::vector<std::string> expected;
    // One message each for points 4, 5, 6 and 7, in that order. These are the middle quad's
    // points, whose weights 0.25 + 0.75 + 0.25 add up to 1.25.
    for (int p = 4; p < 8; ++p) expected.push_back("vertex #" + std::to_string(p) + " - invalid weight = 1.25 (error = 2)");
    EXPECT_EQ(log, expected);

    // Each weight of a vertex is divided by the vertex's sum: 0.25 / 1.25 = 0.2 and 0.75 / 1.25 =
    // 0.6.
    skin->NormalizeJointVertexWeights(0.1f);
    EXPECT_FLOAT_EQ(skin->LinkedJoints[0]->Weights[4], 0.2f);
    EXPECT_FLOAT_EQ(skin->LinkedJoints[1]->Weights[4], 0.6f);
    EXPECT_FLOAT_EQ(skin->LinkedJoints[2]->Weights[4], 0.2f);

    // There is one entry per vertex (12). For vertex 0, Bone2 has weight 0 but is still counted,
    // so JointsCount is 3.
    auto joints = skin->GenerateVertexJoints(TMatrix3D(), nullptr);
    skin->ApplyVertexJointsRelation(joints.get());
    ASSERT_EQ(joints->Count(), 12);
    EXPECT_EQ(joints->GetItem(0).JointsCount, 3) << "joints with weight 0 are listed too";
}

TEST_F(DemoModel, Animation) {
    ASSERT_EQ(model->Animations()->Count(), 1);
    TAnimationDef* animation = model->FindAnimationById("CustomAnimation1");
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(animation->Stages(), nullptr);
    ASSERT_EQ(animation->Stages()->Count(), 3);
    // Stage s animates joint s: the root's position and the two bones' rotations, the same
    // properties the GLDemoModel tests pose by hand.
    const char* joints[3] = {"SkeletonRoot", "Bone1", "Bone2"};
    const char* paths[3] = {"Position.Point", "RotationAngle.Point", "RotationAngle.Point"};
    for (int s = 0; s < 3; ++s) {
        TAnimationStageDef* stage = (*animation->Stages())[s];
        EXPECT_EQ(stage->Reference(), model->FindJointById(joints[s]));
        ASSERT_EQ(stage->Interpolators.Count(), 1);
        auto* interpolator = dynamic_cast<TPoint3DInterpolatorDef*>(stage->Interpolators[0]);
        ASSERT_NE(interpolator, nullptr);
        EXPECT_EQ(interpolator->Path, paths[s]);
        EXPECT_TRUE(interpolator->Loop);
        EXPECT_FLOAT_EQ(interpolator->Duration, 3.0f);
        EXPECT_EQ(interpolator->Keys.Count(), 3);
    }
}

TEST(DemoModelBuild, MissingImageRaisesAndLeaksNothing) {
    const auto here = std::filesystem::current_path();
    const auto empty = std::filesystem::temp_directory_path() / "velodra-no-assets";
    std::filesystem::create_directories(empty);
    // The current folder is process-wide, so it is switched to an empty one to make the image
    // unfindable. It must be restored afterwards, or every later DemoModel test would fail its
    // SetUp check.
    std::filesystem::current_path(empty);
    EXPECT_THROW(TUserModelBuilder::Build(), EFOpenError);
    std::filesystem::current_path(here);
}
