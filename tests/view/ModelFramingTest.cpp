// Framing a model: the box around what it draws in world space, and a camera distance at which a box
// of any shape fits a view of any shape, without the model shrinking to a speck.
#include "ModelFiles.hpp"
#include "ModelFraming.hpp"
#include "formats/gltf/GltfScenes.hpp"

#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "platform/comp/Component.hpp"
#include "scene/Model.hpp"
#include "velodra.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velodra {
namespace {

// Where ABox's corners land in normalised device coordinates, seen from AFraming's distance along
// -Z from its target with the engine's own view and projection: the largest |x| and |y|.
TPointF CornerReach(const TBoundingBox& ABox, const TViewFraming& AFraming, float AAngleOfView, float AAspect) {
    const TPoint3D eye = AFraming.Target + TPoint3D(0, 0, -AFraming.Distance);
    const TMatrix3D view = TMatrix3D::CreateLookAtRH(eye, AFraming.Target, TPoint3D(0, -1, 0));
    const TMatrix3D projection =
        TMatrix3D::CreatePerspectiveFovRH(AAngleOfView * 3.14159265f / 180.0f, AAspect, 0.01f, 1e6f);
    TPointF reach;
    for (float x : {ABox.Left, ABox.Right})
        for (float y : {ABox.Top, ABox.Bottom})
            for (float z : {ABox.Near, ABox.Far}) {
                const TVector3D clip = TVector3D(x, y, z, 1) * (view * projection);
                reach.X = std::max(reach.X, std::fabs(clip.X / clip.W));
                reach.Y = std::max(reach.Y, std::fabs(clip.Y / clip.W));
            }
    return reach;
}

TEST(ModelFraming, EveryBoxFitsTheViewAndFillsAGoodPartOfIt) {
    const struct {
        const char* Name;
        TBoundingBox Box;
        float Aspect;
    } cases[] = {
        {"unit cube, landscape", {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, 4.0f / 3.0f},
        {"far flat rectangle", {100, -90, 300, 140, -70, 300}, 4.0f / 3.0f},
        {"tall post, portrait view", {-1, -10, -1, 1, 10, 1}, 0.5f},
        {"wide wall, portrait view", {-50, -1, 0, 50, 1, 2}, 0.5f},
        {"tiny part", {0.001f, 0.001f, 0.001f, 0.002f, 0.003f, 0.001f}, 1.0f},
        {"corners given the wrong way round", {1, 1, 1, -1, -1, -1}, 1.0f},
    };
    for (const auto& c : cases) {
        const TViewFraming framing = FrameBox(c.Box, 45.0f, c.Aspect);
        EXPECT_EQ(framing.Target, c.Box.Normalize().CenterPoint()) << c.Name;
        const TPointF reach = CornerReach(c.Box.Normalize(), framing, 45.0f, c.Aspect);
        EXPECT_LE(reach.X, 1.0f) << c.Name << ": inside the view's width";
        EXPECT_LE(reach.Y, 1.0f) << c.Name << ": inside the view's height";
        EXPECT_GT(std::max(reach.X, reach.Y), 0.35f) << c.Name << ": the model is not lost in the distance";
    }
}

TEST(ModelFraming, APointGetsADistanceAndABoxThatIsNotFiniteTheDefaultView) {
    const TViewFraming point = FrameBox({2, 3, 4, 2, 3, 4}, 45.0f, 1.0f);
    EXPECT_EQ(point.Target, TPoint3D(2, 3, 4));
    EXPECT_GT(point.Distance, 0.0f);
    EXPECT_TRUE(std::isfinite(point.Distance));
    const TViewFraming broken = FrameBox({0, 0, 0, NAN, 1, 1}, 45.0f, 1.0f);
    EXPECT_EQ(broken.Target, TPoint3D(0, 0, 0));
    EXPECT_EQ(broken.Distance, 5.0f);
}

TEST(ModelFraming, TheBoundsHoldTheVisibleMeshesWhereTheyAreInTheWorld) {
    TComponent owner(nullptr);
    test::TRectangleModel rectangle;
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&owner, rectangle.Build().release());
    ASSERT_EQ(model->Meshes().size(), 1u);
    const auto at = ModelWorldBounds(*model);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, TBoundingBox(100, -90, 300, 140, -70, 300)) << "a flat box";

    model->Position().SetPoint({0, 0, 10});
    model->Meshes()[0]->Position().SetPoint({5, 0, 0});
    const auto moved = ModelWorldBounds(*model);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, TBoundingBox(105, -90, 310, 145, -70, 310)) << "through the model's and the mesh's positions";

    model->Meshes()[0]->SetVisible(false);
    EXPECT_FALSE(ModelWorldBounds(*model)) << "a hidden mesh draws nothing";
}

TVelodraModel* LoadGltf(TComponent& AOwner, const test::TGltfWriter& AFile) {
    RegisterEngineClasses();
    const std::string text = AFile.EmbeddedGltf();
    auto imported = ImportGltfMemory({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, "framing.gltf", "");
    return TVelodraModel::LoadNewModelFromDef(&AOwner, imported.Model.release());
}

void ExpectBox(const std::optional<TBoundingBox>& ABox, const TBoundingBox& AExpected, const char* AName) {
    ASSERT_TRUE(ABox) << AName;
    const float got[] = {ABox->Left, ABox->Top, ABox->Near, ABox->Right, ABox->Bottom, ABox->Far};
    const float expected[] = {AExpected.Left, AExpected.Top, AExpected.Near, AExpected.Right, AExpected.Bottom, AExpected.Far};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], expected[i], 1e-3f) << AName << " side " << i;
}

// Every node transform counts once: a part scaled by 100 below a Z-up root, and many parts moved far
// away below a moved and turned root, are boxed where they are drawn (glTF's (x, y, z) is the
// engine's (x, -y, -z)).
TEST(ModelFraming, NodeTransformsCountOnceInTheBox) {
    TComponent owner(nullptr);
    ExpectBox(ModelWorldBounds(*LoadGltf(owner, test::ScaledSquare())), {-1, -2, 0, 1, 0, 0}, "square scaled by 100");
    ExpectBox(ModelWorldBounds(*LoadGltf(owner, test::ManyParts(12))), {39.5f, -11, 0, 57, -10, 0}, "twelve parts");
}

} // namespace
} // namespace velodra
