// The demonstration's model as live scene objects: what the model, armature and joints are after
// loading, the bind transforms, skinned positions at poses worked out by hand, and the joints drawn
// in a headless viewport.
#include "GLDemoModelFixture.hpp"

#include "defs/SkeletonDefs.hpp"
#include "materials/DefaultMaterialSource.hpp"
#include "platform/core/Log.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

using test::GLDemoModel;
using test::GLDemoModelInViewport;
using test::Near;
using test::QuadPoints;

TEST_F(GLDemoModel, LoadsOneMeshOneArmatureWithThreeJointsAndNothingElse) {
    EXPECT_EQ(Model->Name(), "CustomModel1");
    EXPECT_EQ(Model->Meshes().size(), 1u);
    EXPECT_EQ(Mesh->Name(), "CustomMesh1");
    EXPECT_EQ(Mesh->MeshData().VertexBuffer().Length(), 12);
    EXPECT_EQ(Mesh->MeshData().IndexBuffer().Length(), 18);
    ASSERT_NE(dynamic_cast<TVelodraDefaultMaterialSource*>(Mesh->MaterialSource()), nullptr);
    EXPECT_EQ(Armature->Name(), "Armature1");
    EXPECT_EQ(Armature->Meshes(), std::vector<TVelodraMesh*>{Mesh});
    ASSERT_EQ(Armature->Skeletons().size(), 1u);
    EXPECT_EQ(Armature->Skeletons()[0]->Name(), "SkeletonRoot");
    EXPECT_EQ(Armature->JointMap().size(), 3u);
    ASSERT_NE(Joint("Bone1"), nullptr);
    ASSERT_NE(Joint("Bone2"), nullptr);
    EXPECT_EQ(Joint("Bone1")->Parent(), Joint("SkeletonRoot"));
    EXPECT_EQ(Joint("Bone2")->Parent(), Joint("Bone1"));
    EXPECT_TRUE(Joint("SkeletonRoot")->IsSkeletonRoot());
    EXPECT_FALSE(Joint("Bone1")->IsSkeletonRoot());
    EXPECT_TRUE(Model->LocalMatrix() == TMatrix3D::Identity());
    int armatures = 0, lights = 0;
    for (const TComponent* c : Model->ComponentList()) {
        armatures += dynamic_cast<const TVelodraArmature*>(c) != nullptr;
        lights += c->ClassName() == "TVelodraLight";
    }
    EXPECT_EQ(armatures, 1);
    EXPECT_EQ(lights, 0);
    // Joint definitions built in code know their parents.
    EXPECT_EQ(Joint("Bone2")->JointDef()->Parent, Joint("Bone1")->JointDef());
}

TEST_F(GLDemoModel, InverseBindTransformsUndoTheAccumulatedBindTranslations) {
    const struct {
        const char* Joint;
        TPoint3D WorldPosition;
    } joints[] = {{"SkeletonRoot", {0, 0, 0}}, {"Bone1", {0, -1, 0}}, {"Bone2", {-1, -1, 0}}};
    for (const auto& j : joints) {
        TVelodraJoint* joint = Joint(j.Joint);
        EXPECT_TRUE(Near(joint->AbsolutePosition(), j.WorldPosition)) << j.Joint;
        const TMatrix3D expected = TMatrix3D::CreateTranslation(-j.WorldPosition);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(joint->InverseBindTransform[0].M[r][c], expected.M[r][c], 1e-6f) << j.Joint;
        EXPECT_TRUE(joint->CurrentOffsetMatrix[0] == TMatrix3D::Identity()) << j.Joint;
    }
}

TEST_F(GLDemoModel, SkinningMovesThePointsAsWorkedOutByHand) {
    PoseByHand();
    // Bind pose: the middle quad's weights sum to 1.25, so it is drawn at 0.75 of its size.
    Armature->AnimateSkin();
    for (std::uint32_t p = 0; p < 12; ++p) {
        const float factor = p >= 4 && p < 8 ? 0.75f : 1.0f;
        EXPECT_TRUE(Near(SkinnedPoint(p), QuadPoints[p] * factor)) << "bind pose, point " << p;
    }

    // The root moved by (0, -1, 0): every joint follows it.
    Joint("SkeletonRoot")->Position().SetPoint({0, -1, 0});
    Armature->AnimateSkin();
    for (std::uint32_t p = 0; p < 12; ++p) {
        const float factor = p >= 4 && p < 8 ? 0.75f : 1.0f;
        EXPECT_TRUE(Near(SkinnedPoint(p), QuadPoints[p] * factor + TPoint3D(0, -1, 0))) << "moved root, point " << p;
    }
    Joint("SkeletonRoot")->Position().SetPoint({0, 0, 0});

    // Bone1 half a turn about Y: about its own place (0, -1, 0), (x, y, z) -> (-x, y, -z) for what
    // it and Bone2 carry. Point 0 (weights 0.75 root, 0.25 Bone1), point 4 (0.25, 0.75, 0.25 Bone2:
    // sum 1.25), point 8 (0.25 Bone1, 0.75 Bone2).
    Joint("Bone1")->RotationAngle().SetPoint({0, 180, 0});
    EXPECT_TRUE(Near(Joint("Bone2")->AbsolutePosition(), {1, -1, 0}));
    Armature->AnimateSkin();
    EXPECT_TRUE(Near(SkinnedPoint(0), {-0.25f, -0.5f, 0}));
    EXPECT_TRUE(Near(SkinnedPoint(4), {0.425f, -1.125f, 0}));
    EXPECT_TRUE(Near(SkinnedPoint(8), {1.5f, -1.5f, 0}));
    // The culling box is the skinned one.
    EXPECT_NEAR(Mesh->GetBoundingBox().Right, 1.5f, 1e-5f);
}

TEST_F(GLDemoModel, ShowJointsReachesEveryJointAndClearStartsAfresh) {
    EXPECT_FALSE(Model->ShowJoints());
    Model->SetShowJoints(true);
    EXPECT_TRUE(Joint("Bone2")->ShowJoint());
    EXPECT_EQ(Model->JointsColor(), 0xFFFF0000u);

    Model->Clear();
    EXPECT_TRUE(Model->Meshes().empty());
    EXPECT_EQ(Model->GetFirstArmature(), nullptr);
    EXPECT_EQ(Model->ChildrenCount(), 0);
    EXPECT_FALSE(Model->ShowJoints());
    EXPECT_EQ(Model->JointsColor(), 0u);
    EXPECT_NE(Model->WireframeMaterial(), nullptr);
}

TEST_F(GLDemoModelInViewport, JointsDrawAsRedSquaresWithOneWhiteBoneLine) {
    PoseByHand();
    Model->SetShowJoints(true);
    const TBitmap& frame = Frame();
    const TPoint3D joints[] = {{0, 0, 0}, {0, -1, 0}, {-1, -1, 0}};
    for (const TPoint3D& joint : joints) {
        // The near face of a 0.25 cube at 4.875 units: a square outline about 29 pixels wide.
        const TPoint centre = Project({joint.X, joint.Y, -0.125f});
        const int half = static_cast<int>(std::lround(Project({0.125f, 0, -0.125f}).X - Width / 2.0f));
        EXPECT_NEAR(2 * half, 29, 1);
        int redOnOutline = 0;
        for (int d = -half + 2; d <= half - 2; d += 2) {
            for (const TPoint p : {TPoint{centre.X + d, centre.Y - half}, TPoint{centre.X + d, centre.Y + half},
                                   TPoint{centre.X - half, centre.Y + d}, TPoint{centre.X + half, centre.Y + d}}) {
                bool red = false;
                for (int e = -1; e <= 1 && !red; ++e)
                    red = IsRed(frame.GetPixel(p.X + (p.X == centre.X - half || p.X == centre.X + half ? e : 0),
                                               p.Y + (p.Y == centre.Y - half || p.Y == centre.Y + half ? e : 0)));
                redOnOutline += red;
            }
        }
        EXPECT_GT(redOnOutline, 40) << "joint at " << joint.X << ", " << joint.Y;
        EXPECT_FALSE(IsRed(frame.GetPixel(centre.X, centre.Y))) << "an outline, not a filled square";
    }
    // Bone2 to Bone1 gets a line; Bone1 to the root does not.
    const TPoint middle = Project({-0.5f, -1, 0});
    EXPECT_TRUE(IsWhite(frame.GetPixel(middle.X, middle.Y)) || IsWhite(frame.GetPixel(middle.X, middle.Y + 1)));
    const TPoint upper = Project({0, -0.5f, 0});
    EXPECT_FALSE(IsWhite(frame.GetPixel(upper.X, upper.Y)));
}

TEST_F(GLDemoModelInViewport, ASkinnedMeshIsCulledWhereTheSkinPutsItNotWhereItWasBound) {
    PoseByHand();
    const TBitmap& first = Frame();
    const TPoint probes[] = {Project({0, 0, 0}), Project({0.2f, -0.8f, 0}), Project({-1.25f, -1.25f, 0})};
    std::vector<TAlphaColor> home;
    for (const TPoint p : probes) home.push_back(first.GetPixel(p.X, p.Y));
    for (const TAlphaColor c : home) EXPECT_NE(c, first.GetPixel(4, 4)) << "the mesh is drawn at each probe";

    // The model far to the right, its skeleton carrying the mesh back: the bind-pose box is out of
    // view, the skinned mesh where it was.
    Model->Position().SetPoint({40, 0, 0});
    Joint("SkeletonRoot")->Position().SetPoint({-40, 0, 0});
    Frame(); // the armature's turn measures the skinned box
    const TBitmap& back = Frame();
    for (std::size_t i = 0; i < home.size(); ++i) {
        const TAlphaColor c = back.GetPixel(probes[i].X, probes[i].Y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR((c >> shift) & 0xFF, (home[i] >> shift) & 0xFF, 2) << "probe " << i;
    }
    EXPECT_LT(Mesh->GetAbsoluteBoundingBox().Left, 0.0f);
}

} // namespace
} // namespace velodra
