// The morphing cube on the engine's real path: its weight animation played on a clock stepped by
// hand stretches it (vertices compared with positions worked out by hand, pixels above the cube
// read back from a headless viewport), the skinned cube is morphed before it is skinned, and frames
// drawn while the weights hold do not blend again.
#include "formats/gltf/GLGltfScene.hpp"

#include "platform/MathExpect.hpp"
#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Armature.hpp"
#include "scene/MorphBlend.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velodra {
namespace {

class GLGltfMorphCube : public test::GLGltfScene {
protected:
    void Load(bool ASkinned) {
        LoadModel(test::MorphingCube(ASkinned), "cube");
        ASSERT_NE(Model, nullptr);
        Mesh = dynamic_cast<TVelodraMesh*>(Model->FindControlByDeepSearch(ASkinned ? "CubeSkin_Mesh" : "Cube"));
        ASSERT_NE(Mesh, nullptr);
        ASSERT_NE(Mesh->Morph(), nullptr);
        TVelodraAnimation* animation = Model->AnimationManager()->Current();
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->Name(), "Morph");
        animation->Start();
    }
    // Vertex 2 of the mesh data: the front face's top right, glTF (0.5, 0.5, 0.5) unmorphed.
    TPoint3D FrontTopRight() const { return Mesh->MeshData().VertexBuffer().Vertex(2); }

    // Where the camera at (0, 0, -5) draws a point of the cube's front face (glTF z = 0.5, the
    // engine's z = -0.5), given in glTF's axes.
    static TPoint ProjectFront(float AX, float AY) {
        const float pixelsPerUnit = (Height / 2.0f) / std::tan(DegToRad(45.0f) / 2.0f) / 4.5f;
        return {static_cast<int>(std::lround(Width / 2.0f + AX * pixelsPerUnit)),
                static_cast<int>(std::lround(Height / 2.0f - AY * pixelsPerUnit))};
    }

    TVelodraMesh* Mesh = nullptr;
};

TEST_F(GLGltfMorphCube, StretchesAndShrinksAsItsWeightAnimationPlays) {
    Load(false);
    const TPoint above = ProjectFront(0.0f, 1.0f);  // above the cube, inside the stretched one
    const TPoint inside = ProjectFront(0.0f, 0.0f); // inside both
    const auto pixelAt = [&](const TBitmap& AFrame, const TPoint& APoint) { return AFrame.GetPixel(APoint.X, APoint.Y); };

    const TBitmap& start = Scene->Frame("-0s");
    const TAlphaColor background = start.GetPixel(5, 5);
    EXPECT_EQ(pixelAt(start, above), background);
    const TAlphaColor lit = pixelAt(start, inside);
    EXPECT_NE(lit, background);
    EXPECT_TRUE(test::PointNear(FrontTopRight(), {0.5f, -0.5f, -0.5f}, 1e-4f));

    // Half way to the first key the top has risen by half: glTF y 1.0.
    StepTo(0.5);
    Scene->Frame("-0.5s");
    EXPECT_TRUE(test::PointNear(FrontTopRight(), {0.5f, -1.0f, -0.5f}, 1e-4f));

    StepTo(1.0);
    const TBitmap& stretched = Scene->Frame("-1s");
    EXPECT_TRUE(test::PointNear(FrontTopRight(), {0.5f, -1.5f, -0.5f}, 1e-4f));
    // Lit as the face is (the point light makes it a little darker away from its middle).
    EXPECT_GT(pixelAt(stretched, above) & 0xFF, 0xC0u) << std::hex << pixelAt(stretched, above);
    EXPECT_EQ(pixelAt(stretched, inside), lit);
    // The bottom stays where it was.
    EXPECT_TRUE(test::PointNear(Mesh->MeshData().VertexBuffer().Vertex(0), {-0.5f, 0.5f, -0.5f}, 1e-4f));

    // Frames drawn while the weights hold blend nothing more.
    const std::int64_t blends = Mesh->Morph()->BlendCount();
    Scene->Frame();
    Scene->Frame();
    EXPECT_EQ(Mesh->Morph()->BlendCount(), blends);

    StepTo(2.0);
    const TBitmap& back = Scene->Frame("-2s");
    EXPECT_EQ(pixelAt(back, above), background);
    EXPECT_TRUE(test::PointNear(FrontTopRight(), {0.5f, -0.5f, -0.5f}, 1e-4f));
}

TEST_F(GLGltfMorphCube, ASkinnedCubeIsMorphedBeforeItIsSkinned) {
    Load(true);
    TVelodraArmature* armature = Model->GetFirstArmature();
    ASSERT_NE(armature, nullptr);
    // At 1 s the top is stretched up by 1 and the bone has carried everything 1 along x.
    StepTo(1.0);
    armature->AnimateSkin();
    EXPECT_TRUE(test::PointNear(FrontTopRight(), {1.5f, -1.5f, -0.5f}, 1e-4f));
    EXPECT_TRUE(test::PointNear(Mesh->MeshData().VertexBuffer().Vertex(0), {0.5f, 0.5f, -0.5f}, 1e-4f));
    // At 2 s the weight is back at 0: the bone alone moves the cube.
    StepTo(2.0);
    armature->AnimateSkin();
    EXPECT_TRUE(test::PointNear(FrontTopRight(), {2.5f, -0.5f, -0.5f}, 1e-4f));
    const TBitmap& frame = Scene->Frame("-skinned-2s");
    // The cube moved 2 to the right: the middle of the view is empty, the cube's middle is not.
    const TAlphaColor background = frame.GetPixel(5, 5);
    EXPECT_EQ(frame.GetPixel(Width / 2, Height / 2), background);
    const TPoint moved = ProjectFront(2.0f, 0.0f);
    EXPECT_NE(frame.GetPixel(moved.X, moved.Y), background);
}

} // namespace
} // namespace velodra
