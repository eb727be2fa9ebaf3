// Imported glTF models on the engine's real path: the skinned strip loaded into a model, its
// animation played on a clock stepped by hand and its skinned vertices compared with positions
// worked out by hand; and the strip drawn in a headless viewport, upright, textured, its front
// drawn and its back culled.
#include "formats/gltf/GLGltfScene.hpp"

#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Armature.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velodra {
namespace {

// The strip in a headless viewport.
class GLGltfStrip : public test::GLGltfScene {
protected:
    void SetUp() override {
        GLGltfScene::SetUp();
        Load(test::SkinnedStrip());
    }
    // Replaces the model by the one AFile describes.
    void Load(const test::TGltfWriter& AFile) {
        LoadModel(AFile, "strip");
        ASSERT_NE(Model, nullptr);
        Mesh = dynamic_cast<TVelodraMesh*>(Model->FindControlByDeepSearch("StripSkin_Mesh"));
        ASSERT_NE(Mesh, nullptr);
        Armature = Model->GetFirstArmature();
        ASSERT_NE(Armature, nullptr);
    }
    // The meshes holding the strip's vertices: the skinned mesh, or its sub-meshes, one per primitive.
    std::vector<TVelodraMesh*> SkinnedMeshes() const {
        if (Mesh->MeshData().VertexBuffer().Length() > 0) return {Mesh};
        return Mesh->Meshes();
    }

    TVelodraMesh* Mesh = nullptr;
    TVelodraArmature* Armature = nullptr;
};

class GLGltfStripSkin : public GLGltfStrip, public ::testing::WithParamInterface<bool> {};

TEST_P(GLGltfStripSkin, SkinsTheStripWhereTheJointsTakeIt) {
    Load(test::SkinnedStrip(GetParam()));
    ASSERT_EQ(SkinnedMeshes().size(), GetParam() ? 2u : 1u);
    TVelodraAnimation* animation = Model->AnimationManager()->Current();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->Name(), "Bend");
    EXPECT_DOUBLE_EQ(animation->Duration, 2.0);
    animation->Start();
    // glTF positions worked out by hand: Root at (m, 0, 0), Upper one unit above it turned by a
    // about +Z; a row-2 point goes (x, 1) -> turned about Upper -> moved with Root; row 1 is half
    // and half. The engine's are (x, -y, -z) of them.
    const float s45 = std::sqrt(0.5f);
    const struct {
        double Seconds;
        TPoint3D Expected[6]; // in glTF's axes
    } steps[] = {
        {0.0, {{-0.5f, 0, 0}, {0.5f, 0, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {-0.5f, 2, 0}, {0.5f, 2, 0}}},
        // Root at 0.5, Upper turned by 45 degrees: (0.5, 2) -> (0.5, 1) about Upper -> (-0.5 s, 1.5 s) + (0, 1).
        {0.5,
         {{0, 0, 0},
          {1, 0, 0},
          {0.5f * (0 + 0.5f - 0.5f * s45), 0.5f * (1 + 1 - 0.5f * s45), 0},
          {0.5f * (1 + 0.5f + 0.5f * s45), 0.5f * (1 + 1 + 0.5f * s45), 0},
          {0.5f - 1.5f * s45, 1 + 0.5f * s45, 0},
          {0.5f - 0.5f * s45, 1 + 1.5f * s45, 0}}},
        // Root at 1, Upper at its last key, a quarter turn: (x, 1) about Upper -> (-1, x + 1).
        {1.0, {{0.5f, 0, 0}, {1.5f, 0, 0}, {0.75f, 0.75f, 0}, {1.25f, 1.25f, 0}, {0, 0.5f, 0}, {0, 1.5f, 0}}},
        // The turn holds its last key while Root goes on.
        {2.0, {{1.5f, 0, 0}, {2.5f, 0, 0}, {1.75f, 0.75f, 0}, {2.25f, 1.25f, 0}, {1, 0.5f, 0}, {1, 1.5f, 0}}},
    };
    for (const auto& step : steps) {
        if (step.Seconds > 0) StepTo(step.Seconds);
        Armature->AnimateSkin();
        for (const TVelodraMesh* mesh : SkinnedMeshes()) {
            for (int v = 0; v < 6; ++v) {
                const TPoint3D& g = step.Expected[v];
                const TPoint3D actual = mesh->MeshData().VertexBuffer().Vertex(v);
                EXPECT_NEAR(actual.X, g.X, 1e-4f) << mesh->Name() << ", " << step.Seconds << " s, vertex " << v;
                EXPECT_NEAR(actual.Y, -g.Y, 1e-4f) << mesh->Name() << ", " << step.Seconds << " s, vertex " << v;
                EXPECT_NEAR(actual.Z, -g.Z, 1e-4f) << mesh->Name() << ", " << step.Seconds << " s, vertex " << v;
            }
        }
    }
}

// The turn's last key written with the opposite sign (the same rotation): half-way, Upper has
// turned by 45 degrees the short way, not by 135 the other way round over the top.
TEST_F(GLGltfStrip, RotationKeysOfOppositeSignsTurnTheShortWay) {
    test::TGltfWriter file = test::SkinnedStrip();
    const float half = std::sqrt(0.5f);
    const int negated = file.AddFloats({0, 0, 0, 1, 0, 0, -half, -half}, "VEC4");
    std::string& animations = file.Members["animations"];
    const std::size_t at = animations.find("\"output\":10");
    ASSERT_NE(at, std::string::npos) << animations;
    animations.replace(at, 11, "\"output\":" + std::to_string(negated));
    Load(file);
    Model->AnimationManager()->Current()->Start();
    StepTo(0.5);
    Armature->AnimateSkin();
    // Rows 2 (y = 2) as in the 0.5 s step of the test above: Root at 0.5, Upper turned by 45 degrees.
    const float s45 = std::sqrt(0.5f);
    const TPoint3D expected[2] = {{0.5f - 1.5f * s45, 1 + 0.5f * s45, 0}, {0.5f - 0.5f * s45, 1 + 1.5f * s45, 0}};
    for (int v = 4; v < 6; ++v) {
        const TPoint3D actual = Mesh->MeshData().VertexBuffer().Vertex(v);
        EXPECT_NEAR(actual.X, expected[v - 4].X, 1e-4f) << "vertex " << v;
        EXPECT_NEAR(actual.Y, -expected[v - 4].Y, 1e-4f) << "vertex " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Primitives, GLGltfStripSkin, ::testing::Bool(),
                         [](const auto& AInfo) { return AInfo.param ? "TwoPrimitives" : "OnePrimitive"; });

class GLGltfStripDrawn : public GLGltfStrip {
protected:
    // Where the design camera at (0, 0, -5), looking along +Z, draws a point of the plane z = 0.
    static TPoint Project(float AX, float AY) {
        const float pixelsPerUnit = (Height / 2.0f) / std::tan(DegToRad(45.0f) / 2.0f) / 5.0f;
        return {static_cast<int>(std::lround(Width / 2.0f + AX * pixelsPerUnit)),
                static_cast<int>(std::lround(Height / 2.0f + AY * pixelsPerUnit))};
    }
    static bool IsRed(TAlphaColor C) { return ((C >> 16) & 0xFF) > 120 && ((C >> 8) & 0xFF) < 40 && (C & 0xFF) < 40; }
    static bool IsLitWhite(TAlphaColor C) {
        return ((C >> 16) & 0xFF) > 120 && ((C >> 8) & 0xFF) > 120 && (C & 0xFF) > 120;
    }
};

TEST_F(GLGltfStripDrawn, StandsUprightWithItsTextureTheRightWayRound) {
    const TBitmap& frame = Scene->Frame();
    // glTF's +Y shows as up: the strip (glTF y 0..2) rises from the middle of the frame, and the
    // image's top-left quarter (red) covers the strip's upper left.
    auto at = [&](float AX, float AYUp) {
        const TPoint p = Project(AX, -AYUp);
        return frame.GetPixel(p.X, p.Y);
    };
    EXPECT_TRUE(IsRed(at(-0.25f, 1.5f))) << std::hex << at(-0.25f, 1.5f);
    EXPECT_TRUE(IsLitWhite(at(0.25f, 1.5f))) << std::hex << at(0.25f, 1.5f);
    EXPECT_TRUE(IsLitWhite(at(-0.25f, 0.5f))) << std::hex << at(-0.25f, 0.5f);
    EXPECT_TRUE(IsLitWhite(at(0.25f, 0.5f))) << std::hex << at(0.25f, 0.5f);
    // Nothing below the middle and nothing beside the strip.
    const TAlphaColor background = frame.GetPixel(5, 5);
    EXPECT_EQ(at(0, -0.5f), background);
    EXPECT_EQ(at(1, 1), background);
}

TEST_F(GLGltfStripDrawn, DrawsItsFrontAndItsBackOnlyWhenDoubleSided) {
    const TAlphaColor background = Scene->Frame().GetPixel(5, 5);
    for (const bool doubleSided : {false, true}) {
        test::TGltfWriter file = test::SkinnedStrip();
        if (doubleSided) file.Members["materials"].replace(file.Members["materials"].find("false"), 5, "true");
        Load(file);
        const std::string sided = doubleSided ? "double-sided" : "one-sided";
        const TPoint middle = Project(0.25f, -1.0f);
        EXPECT_NE(Scene->Frame("-" + sided + "-front").GetPixel(middle.X, middle.Y), background) << sided;
        // Turned half round about the vertical, the camera sees the strip's back.
        Model->RotationAngle().SetPoint({0, 180, 0});
        const TPoint turned = Project(-0.25f, -1.0f);
        const TAlphaColor back = Scene->Frame("-" + sided + "-back").GetPixel(turned.X, turned.Y);
        if (doubleSided) EXPECT_NE(back, background);
        else EXPECT_EQ(back, background);
    }
}

// The skin turns the normals with the vertices: a strip its root joint turns away from the light at
// the camera is lit as the turned surface is, not as it lay when bound.
TEST_F(GLGltfStripDrawn, ATurnOfTheSkeletonTurnsTheLightingWithIt) {
    Model->AnimationManager()->Clear(); // the joints are posed by hand
    auto* root = dynamic_cast<TControl3D*>(Model->FindControlByDeepSearch("Root"));
    ASSERT_NE(root, nullptr);
    const TPoint middle = Project(0.0f, -0.5f);
    const auto brightness = [&](const std::string& AName) {
        return static_cast<int>((Scene->Frame(AName).GetPixel(middle.X, middle.Y) >> 8) & 0xFF);
    };
    const int facing = brightness("-facing");
    root->RotationAngle().SetPoint({0, 75, 0});
    const int turned = brightness("-turned");
    // Lambert: cos 75 degrees is about a quarter of facing the light.
    EXPECT_GT(facing, 120);
    EXPECT_LT(turned, facing * 6 / 10) << "facing " << facing << ", turned " << turned;
    EXPECT_GT(turned, 0) << "the strip left the view";
}

} // namespace
} // namespace velodra
