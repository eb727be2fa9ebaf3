// Engine meshes drawn through a headless viewport: a cube's outward faces survive face culling
// with their vertex colours and a mesh drawn from its GPU buffer looks as it did from its own
// vertices, under either renderer; a model's wireframe draws with its material or not at all.
#include "HeadlessViewport.hpp"
#include "RendererFixtures.hpp"

#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "materials/MaterialPresets.hpp"
#include "platform/context/ColorMaterial.hpp"
#include "scene/Cube.hpp"
#include "scene/Mesh.hpp"
#include "scene/Model.hpp"

namespace velodra::test {
namespace {

class GLSceneMesh : public GLTest {
protected:
    static constexpr int Size = 96;

    void SetUp() override {
        GLTest::SetUp();
        Scene = std::make_unique<THeadlessViewport>(Size, Size);
        Viewport = Scene->Viewport;
        Scene->AddPointLight({0, 0, -5}); // lit materials need a light: one at the camera
    }
    void TearDown() override {
        Scene.reset();
        GLTest::TearDown();
    }
    const TBitmap& Frame() { return Scene->Frame(); }
    static int Channel(TAlphaColor C, int AShift) { return static_cast<int>((C >> AShift) & 0xFF); }

    std::unique_ptr<THeadlessViewport> Scene;
    TVelodraViewport* Viewport = nullptr;
};

// Static meshes draw from their definition's GPU buffer; the composite renderer draws the scene into
// its G-buffer and then composes it with passes of its own, which must find nothing of the mesh's
// buffers in their way.
class GLSceneMeshRenderers : public GLSceneMesh, public ::testing::WithParamInterface<TRendererType> {
protected:
    void SetUp() override {
        GLSceneMesh::SetUp();
        Viewport->SetRendererType(GetParam());
    }
};

TEST_P(GLSceneMeshRenderers, ACubeShowsTheFaceTowardsTheCameraInItsColourWithBackFacesCulled) {
    auto* cube = new TVelodraCube(Viewport);
    cube->SetParent(Viewport);
    cube->SetMaterialSource(new TVelodraVertexColorMaterialSource(Viewport));
    ASSERT_TRUE(cube->IsStatic());
    const TBitmap& front = Frame();
    const TAlphaColor seen = front.GetPixel(Size / 2, Size / 2);
    EXPECT_GT(Channel(seen, 8), 150) << std::hex << seen << ": the cyan -Z face";
    EXPECT_GT(Channel(seen, 0), 150) << std::hex << seen;
    EXPECT_LT(Channel(seen, 16), 60) << std::hex << seen;
    EXPECT_EQ(front.GetPixel(2, 2), front.GetPixel(Size - 3, Size - 3)) << "background around it";
}

TEST_P(GLSceneMeshRenderers, AMeshMadeStaticLooksAsItDidFromItsOwnVertices) {
    auto* def = new TMeshDef(nullptr);
    def->AddPolygon(std::vector<TPoint3D>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    def->FaceOrientation = TFaceOrientation::TwoFace;
    auto* mesh = new TVelodraMesh(Viewport); // owns the definition
    mesh->LoadFromDefinition(def);
    mesh->SetParent(Viewport);
    auto* material = new TColorMaterialSource(Viewport);
    material->SetColor(TAlphaColors::Lime);
    mesh->SetMaterialSource(material);
    ASSERT_EQ(Frame().GetPixel(Size / 2, Size / 2), TAlphaColors::Lime) << "from the mesh's own vertices";

    mesh->SetIsStatic(true);
    const TBitmap& frame = Frame();
    ASSERT_NE(def->BufferObject(), nullptr) << "the GPU buffer is made by the main-thread queue";
    EXPECT_EQ(frame.GetPixel(Size / 2, Size / 2), TAlphaColors::Lime) << "from the GPU buffer";
    EXPECT_EQ(frame.GetPixel(2, 2), frame.GetPixel(Size - 3, Size - 3)) << "background around it";
    EXPECT_NE(frame.GetPixel(2, 2), TAlphaColors::Lime);
    EXPECT_FALSE(Viewport->IsControlFailed(mesh));
}

INSTANTIATE_TEST_SUITE_P(GLRenderers, GLSceneMeshRenderers,
                         ::testing::Values(TRendererType::ForwardRenderer, TRendererType::LegacyRenderer),
                         [](const auto& AInfo) {
                             return AInfo.param == TRendererType::ForwardRenderer ? "Composite" : "Legacy";
                         });

TEST_F(GLSceneMesh, AWireframeDrawsWithTheModelsMaterialAndWithoutOneDrawsNothing) {
    auto* def = new TModelDef(nullptr, nullptr);
    def->Id = "Frame";
    auto* quad = new TMeshDef(def);
    quad->Id = "Quad";
    quad->AddPolygon(std::vector<TPoint3D>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    def->AddChild(quad);
    def->Properties.Set("Wireframe", true);
    def->Properties.Set("WireframeMaterial", std::string("Color"));
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(Viewport, def);
    model->SetParent(Viewport);
    ASSERT_TRUE(model->Wireframe());
    ASSERT_NE(model->WireframeMaterial(), nullptr);

    // The quad has no material: what shows is its yellow outline and the diagonal.
    const auto yellowPixels = [](const TBitmap& AFrame) {
        int count = 0;
        for (int y = 0; y < AFrame.Height(); ++y)
            for (int x = 0; x < AFrame.Width(); ++x) {
                const TAlphaColor c = AFrame.GetPixel(x, y);
                count += Channel(c, 16) > 200 && Channel(c, 8) > 200 && Channel(c, 0) < 60;
            }
        return count;
    };
    EXPECT_GT(yellowPixels(Frame()), 100);

    // A definition that names no usable wireframe material leaves none: nothing is drawn, nothing fails.
    def->Properties.Set("WireframeMaterial", std::string("Chalk"));
    model->ApplyDefProperties(def);
    EXPECT_EQ(model->WireframeMaterial(), nullptr);
    EXPECT_EQ(yellowPixels(Frame()), 0);
    EXPECT_FALSE(Viewport->IsControlFailed(model->Meshes()[0]));
}

} // namespace
} // namespace velodra::test
