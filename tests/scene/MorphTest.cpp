// Morph targets on runtime meshes: weights blend the definition's dense and sparse targets into the
// vertices the mesh draws (normals of unit length again), a blend runs only when a weight changed,
// weights of 0 give the base mesh back, the box follows the morph, and targets that do not fit the
// mesh are refused when it loads.
#include "defs/MeshDef.hpp"
#include "platform/MathExpect.hpp"
#include "platform/TestSupport.hpp"
#include "scene/Mesh.hpp"
#include "scene/MorphBlend.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace velodra {
namespace {

using test::MessageOf;
using test::PointNear;

// The unit quad (two triangles of three vertices each, facing -z) with two targets: "Lift" moves
// every vertex by (0, 0, 2) and turns every normal by (2, 0, 0) (dense); "Pull" moves vertex 1 alone
// by (4, 0, 0) (sparse).
std::unique_ptr<TMeshDef> MorphQuad() {
    auto def = std::make_unique<TMeshDef>();
    def->Id = "Quad";
    def->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const auto vertices = static_cast<std::size_t>(def->VertexCount());
    TMorphTargetDef lift;
    lift.Name = "Lift";
    for (std::size_t v = 0; v < vertices; ++v) {
        lift.Positions.insert(lift.Positions.end(), {0, 0, 2});
        lift.Normals.insert(lift.Normals.end(), {2, 0, 0});
    }
    TMorphTargetDef pull;
    pull.Name = "Pull";
    pull.Sparse = true;
    pull.Vertices = {1};
    pull.Positions = {4, 0, 0};
    def->MorphTargets.Targets = {lift, pull};
    return def;
}

class MeshMorph : public ::testing::Test {
protected:
    void SetUp() override {
        Def = MorphQuad();
        Mesh.LoadFromDefinition(Def.get());
        ASSERT_NE(Mesh.Morph(), nullptr);
        for (std::int64_t v = 0; v < Vertices().Length(); ++v) Base.push_back(Vertices().Vertex(v));
        BaseNormal = Vertices().Normal(0);
    }
    void TearDown() override { Mesh.Def = nullptr; } // the fixture owns the definition

    const TVertexBuffer& Vertices() const { return Mesh.MeshData().VertexBuffer(); }

    std::unique_ptr<TMeshDef> Def;
    TVelodraMesh Mesh{nullptr};
    std::vector<TPoint3D> Base;
    TPoint3D BaseNormal;
};

TEST_F(MeshMorph, WeightsHalfWayGiveTheHalfWayVerticesOfEveryTarget) {
    ASSERT_EQ(Base.size(), 6u);
    EXPECT_EQ(Mesh.MorphWeights(), (std::vector<float>{0, 0}));
    Mesh.SetMorphWeights({0.5f, 0.25f});
    EXPECT_TRUE(Mesh.UpdateMorph());
    for (std::size_t v = 0; v < Base.size(); ++v) {
        // Lift half way: z + 1; Pull a quarter of the way for vertex 1 only: x + 1.
        const TPoint3D expected = Base[v] + TPoint3D(v == 1 ? 1.0f : 0.0f, 0, 1);
        EXPECT_TRUE(PointNear(Vertices().Vertex(static_cast<std::int64_t>(v)), expected)) << "vertex " << v;
    }
    // The normal turned half way toward +x is of unit length again.
    const TPoint3D normal = Vertices().Normal(0);
    EXPECT_TRUE(PointNear(normal, (BaseNormal + TPoint3D(1, 0, 0)).Normalize())) << normal.X << " " << normal.Y << " " << normal.Z;
}

TEST_F(MeshMorph, BlendsOnlyWhenAWeightChangedAndZeroWeightsGiveTheBaseBack) {
    Mesh.SetMorphWeights({1, 0});
    EXPECT_TRUE(Mesh.UpdateMorph());
    EXPECT_EQ(Mesh.Morph()->BlendCount(), 1);
    // The same weights again, as an animation holding a key writes them every frame: no blend.
    Mesh.SetMorphWeights({1, 0});
    EXPECT_FALSE(Mesh.UpdateMorph());
    EXPECT_FALSE(Mesh.UpdateMorph());
    EXPECT_EQ(Mesh.Morph()->BlendCount(), 1);
    EXPECT_TRUE(PointNear(Vertices().Vertex(0), Base[0] + TPoint3D(0, 0, 2)));

    Mesh.SetMorphWeights({0, 0});
    EXPECT_TRUE(Mesh.UpdateMorph());
    EXPECT_EQ(Mesh.Morph()->BlendCount(), 2);
    EXPECT_FALSE(Mesh.Morph()->Displaced());
    for (std::size_t v = 0; v < Base.size(); ++v) EXPECT_EQ(Vertices().Vertex(static_cast<std::int64_t>(v)), Base[v]) << v;
    EXPECT_EQ(Vertices().Normal(0), BaseNormal);
}

TEST_F(MeshMorph, TheBoxFollowsTheMorphBeforeTheMeshIsDrawn) {
    EXPECT_FLOAT_EQ(Mesh.GetOwnBoundingBox().Far, 0.0f);
    Mesh.SetMorphWeights({1, 1});
    // Asked before any draw: the weights are blended for it.
    const TBoundingBox box = Mesh.GetOwnBoundingBox();
    EXPECT_FLOAT_EQ(box.Far, 2.0f);
    EXPECT_FLOAT_EQ(box.Right, 5.0f);
    EXPECT_EQ(Mesh.Morph()->BlendCount(), 1);
}

TEST(MeshMorphLoading, TargetsThatDoNotFitTheVerticesAreRefusedNamingMeshAndTarget) {
    const struct {
        const char* Name;
        std::function<void(TMorphTargets&)> Damage;
        const char* Message;
    } cases[] = {
        {"ShortDenseTarget", [](TMorphTargets& M) { M.Targets[0].Positions.resize(9); },
         "mesh \"Quad\" morph target 0 (\"Lift\"): 9 numbers of Positions for 6 vertices (18 expected)"},
        {"SparseVertexOutside", [](TMorphTargets& M) { M.Targets[1].Vertices = {6}; },
         "mesh \"Quad\" morph target 1 (\"Pull\"): listed vertex 0 is 6 (vertices ascending, below the mesh's 6)"},
        {"TooManyWeights", [](TMorphTargets& M) { M.DefaultWeights = {0, 0, 1}; },
         "mesh \"Quad\": 3 morph weights for 2 morph targets"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TMeshDef> def = MorphQuad();
        c.Damage(def->MorphTargets);
        TVelodraMesh mesh(nullptr);
        EXPECT_EQ(MessageOf([&] { mesh.LoadFromDefinition(def.get()); }),
                  std::string("TVelodraMesh.LoadFromDefinition(): ") + c.Message)
            << c.Name;
        mesh.Def = nullptr;
    }
}

} // namespace
} // namespace velodra
