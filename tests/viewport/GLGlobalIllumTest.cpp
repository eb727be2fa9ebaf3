// Global illumination on llvmpipe: a synthetic G-buffer of a floor meeting a wall, voxelized and
// traced for real; the voxel texture's size against the detail; the composite renderer running the
// passes only with a detail above 0; the shader texts checked by glslangValidator.
#include "RendererFixtures.hpp"

#include "viewport/DeferredComposite.hpp"
#include "viewport/GlobalIllumPasses.hpp"
#include "viewport/GlobalIllumShaderTexts.hpp"

#include "context/Texture.hpp"
#include "platform/core/Format.hpp"

#include <fstream>

namespace velodra::test {

namespace {

// The floor (y = 0, facing up, i.e. -Y) fills columns 0 .. 31 and the wall (x = 4, facing -X)
// columns 32 .. 63 of rows 0 .. 31, both over z in [-4, 4] at a quarter unit per texel; rows 32 ..
// 39 hold nothing. The corner pixel lies 3/8 from the wall, the open one 7 3/8.
constexpr int Width = 64, Height = 40, Rows = 32;
// At row DrawnY = 4 the texels sit at z = -4 + 4.5 * 0.25 = -2.875, inside the drawn rows 0 .. 31;
// EmptyY = 36 falls in rows 32 .. 39, which FloorAndWall leaves all zero.
constexpr int CornerX = 30, OpenX = 2, DrawnY = 4, EmptyY = 36;

// Owns the three G-buffer textures; Run hands the passes raw pointers to them, so a TGBuffer must
// outlive every ExecutePass that reads it.
struct TGBuffer {
    std::unique_ptr<TVelodraTexture> Position, Normals, Albedo;
};

// Makes a Width x Height RGBA32F texture from float texels; ATexels must hold Width * Height * 4
// floats, four per texel in row order.
std::unique_ptr<TVelodraTexture> FloatTexture(const std::vector<float>& ATexels) {
    auto texture = CreateVelodraTexture();
    texture->SetSize(Width, Height);
    texture->SetFormat(TPixelFormatEx::RGBA32F, TPixelFormatEx::RGBA, TVelodraTextureDataType::dtFloat);
    texture->UploadBuffer(ATexels.data());
    return texture;
}

// Builds the position, normal and albedo texels of the scene laid out above; rows Rows .. Height -
// 1 keep position w = 0 and albedo 0, which is how the tests get texels where nothing was drawn.
TGBuffer FloorAndWall(const float (&AFloor)[3], const float (&AWall)[3]) {
    std::vector<float> position(Width * Height * 4, 0.0f), normal(position.size(), 0.0f), albedo(position.size(), 0.0f);
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < Width; ++x) {
            // Four floats per texel, row by row, so texel (x, y) starts at (y * 64 + x) * 4.
            const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 4;
            // Texel centres at quarter units: row 0 gives z = -3.875 and row 31 gives 3.875.
            const float z = -4.0f + (static_cast<float>(y) + 0.5f) * 0.25f;
            const bool floor = x < Width / 2;
            // Both halves restart at 0: floor column 0 and wall column 32 both give along = 0.125,
            // placing them at x = -3.875 and at y = -0.125 on the wall.
            const float along = (static_cast<float>(x % (Width / 2)) + 0.5f) * 0.25f;
            // On the wall the height is -along, since up is -Y; w = 1 marks the texel as drawn.
            const float p[4] = {floor ? -4.0f + along : 4.0f, floor ? 0.0f : -along, z, 1.0f};
            const float n[4] = {floor ? 0.0f : -1.0f, floor ? -1.0f : 0.0f, 0.0f, 0.0f};
            for (int c = 0; c < 4; ++c) {
                position[at + c] = p[c];
                normal[at + c] = n[c];
                // Floor texels take AFloor and wall texels AWall, each with alpha 1.
                albedo[at + c] = c < 3 ? (floor ? AFloor[c] : AWall[c]) : 1.0f;
            }
        }
    return {FloatTexture(position), FloatTexture(normal), FloatTexture(albedo)};
}

// Runs the voxelize and global illumination passes on the test viewport's main renderer, with the
// second reading the voxel geometry that the first produced.
class GLGlobalIllum : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Viewport = std::make_unique<TTestViewport>(Width, Height);
        // The voxelized volume is the cube [-8, 8] on each axis, which holds the floor (x from -4
        // to 4) and the wall (y down to -7.875).
        Viewport->Main.Context->SetSceneBoundary(TBoundingBox(-8, -8, -8, 8, 8, 8));
        Voxelize = CreateRenderPassController<TVelodraRenderPassEmbeddedVoxelize>(Viewport.get(), "Voxelize");
        Voxelize->SetBorrowedRenderer(&Viewport->Main);
        // Detail 2 gives a voxel size of 32 by the table in the voxel texture test.
        Voxelize->SetVoxelSizeFromDetail(2);
        GlobalIllum = CreateRenderPassController<TVelodraRenderPassEmbeddedGlobalIllum>(Viewport.get(), "GlobalIllum");
        GlobalIllum->SetBorrowedRenderer(&Viewport->Main);
        GlobalIllum->SetVoxelGeometry(Voxelize);
        // Both strengths at 1, so Output is the unscaled result that the strength test compares
        // against.
        GlobalIllum->SetShadowStrength(1.0f);
        GlobalIllum->SetReflectionStrength(1.0f);
    }
    void TearDown() override {
        Viewport.reset();
        GLTest::TearDown();
    }

    // The voxelize pass must run first: the global illumination pass traces the voxel texture it
    // fills. Voxelize reads positions and albedo, and global illumination reads positions and
    // normals.
    void Run(const TGBuffer& AGBuffer) {
        Voxelize->SetPositionTexture(AGBuffer.Position.get());
        Voxelize->SetAlbedoTexture(AGBuffer.Albedo.get());
        GlobalIllum->SetPositionTexture(AGBuffer.Position.get());
        GlobalIllum->SetNormalsTexture(AGBuffer.Normals.get());
        ExecutePass(*Viewport, *Voxelize);
        ExecutePass(*Viewport, *GlobalIllum);
        ASSERT_NE(GlobalIllum->GetOutputTexture(), nullptr);
    }
    // The output texel as RGBA floats; the tests read the alpha channel as how enclosed a point is
    // and RGB as the colour it gathered.
    std::array<float, 4> Output(int AX, int AY) const { return ReadTexel(GlobalIllum->GetOutputTexture(), AX, AY); }

    std::unique_ptr<TTestViewport> Viewport;
    TVelodraRenderPassEmbeddedVoxelize* Voxelize = nullptr;
    TVelodraRenderPassEmbeddedGlobalIllum* GlobalIllum = nullptr;
};

constexpr float White[3] = {1, 1, 1};
constexpr float Red[3] = {1, 0, 0};

} // namespace

TEST_F(GLGlobalIllum, ACornerIsMoreEnclosedThanAnOpenPlaneAndNothingDrawnStaysOpen) {
    const TGBuffer gbuffer = FloorAndWall(White, White);
    Run(gbuffer);
    const auto open = Output(OpenX, DrawnY), corner = Output(CornerX, DrawnY), empty = Output(CornerX, EmptyY);
    EXPECT_LT(open[3], 0.1f) << "open floor";
    EXPECT_GT(corner[3], open[3] + 0.2f) << "floor beside the wall";
    // All four channels stay exactly 0 on a texel whose position has w = 0.
    for (float channel : empty) EXPECT_EQ(channel, 0.0f) << "a texel where nothing was drawn";
    const auto* texture = GlobalIllum->GetOutputTexture();
    EXPECT_EQ(texture->Width(), Width);
    EXPECT_EQ(texture->Height(), Height);
    // The output has the G-buffer's size, in half-float RGBA.
    EXPECT_EQ(static_cast<const TVelodraTexture*>(texture)->Components(), TPixelFormatEx::RGBA16F);
}

TEST_F(GLGlobalIllum, AWhiteFloorBesideARedWallGathersRed) {
    const TGBuffer gbuffer = FloorAndWall(White, Red);
    Run(gbuffer);
    const auto corner = Output(CornerX, DrawnY), open = Output(OpenX, DrawnY);
    EXPECT_GT(corner[0], 0.1f);
    // Red must exceed green by a factor of 4, so the colour is gathered from the red wall and does
    // not come from the white floor itself.
    EXPECT_GT(corner[0], 4.0f * corner[1]) << "red over green";
    EXPECT_NEAR(corner[1], corner[2], 0.02f) << "green and blue alike";
    EXPECT_LT(open[0], 0.05f) << "nothing around the open floor to gather";
}

// The strengths apply once, here: the output scales with them (the composite adds and darkens by
// what it reads as it is).
TEST_F(GLGlobalIllum, TheStrengthsScaleTheOutput) {
    const TGBuffer gbuffer = FloorAndWall(White, Red);
    Run(gbuffer);
    // Baseline at strength 1 from the fixture.
    const auto full = Output(CornerX, DrawnY);
    GlobalIllum->SetShadowStrength(0.5f);
    GlobalIllum->SetReflectionStrength(0.25f);
    ExecutePass(*Viewport, *GlobalIllum);
    const auto scaled = Output(CornerX, DrawnY);
    // The reflection strength scales the gathered colour: 0.25 of the red at strength 1.
    EXPECT_NEAR(scaled[0], full[0] * 0.25f, 0.01f);
    // The shadow strength scales the alpha after clamping it to 1; for example, a full alpha of
    // 1.3 becomes 1 * 0.5 = 0.5.
    EXPECT_NEAR(scaled[3], std::min(full[3], 1.0f) * 0.5f, 0.01f);
    GlobalIllum->SetShadowStrength(0.0f);
    GlobalIllum->SetReflectionStrength(0.0f);
    ExecutePass(*Viewport, *GlobalIllum);
    // With both strengths at 0 every channel is 0.
    for (float channel : Output(CornerX, DrawnY)) EXPECT_EQ(channel, 0.0f);
}

TEST_F(GLGlobalIllum, TheVoxelTextureFollowsTheDetailUpToItsCapAndIsKeptBetweenFrames) {
    const TGBuffer gbuffer = FloorAndWall(White, White);
    Voxelize->SetPositionTexture(gbuffer.Position.get());
    const struct {
        int Detail, VoxelSize, Resolution;
    } cases[] = {{1, 16, 16}, {2, 32, 32}, {3, 64, 64}, {4, 128, 128}, {5, 256, 128}, {7, 1024, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("detail %d", c.Detail));
        Voxelize->SetVoxelSizeFromDetail(c.Detail);
        EXPECT_EQ(Voxelize->GetVoxelSize(), c.VoxelSize);
        EXPECT_EQ(Voxelize->GetVoxelResolution(), c.Resolution);
    }
    // Detail 1 (16 texels) and detail 5 (capped at 128) each give a cubic texture of the
    // resolution, and a second run at the same detail reuses the same texture object.
    for (int detail : {1, 5}) {
        Voxelize->SetVoxelSizeFromDetail(detail);
        ExecutePass(*Viewport, *Voxelize);
        const TVelodraTexture* voxels = Voxelize->GetVoxelTexture();
        ASSERT_NE(voxels, nullptr);
        EXPECT_EQ(voxels->Width(), Voxelize->GetVoxelResolution());
        EXPECT_EQ(voxels->Height(), Voxelize->GetVoxelResolution());
        EXPECT_EQ(voxels->Depth(), Voxelize->GetVoxelResolution());
        ExecutePass(*Viewport, *Voxelize);
        EXPECT_EQ(Voxelize->GetVoxelTexture(), voxels) << "kept while the detail stays";
    }
}

TEST_F(GLGlobalIllum, MissingInputsAreNamed) {
    // The catch checks the exact message, then rethrows so that EXPECT_THROW still sees the
    // exception.
    EXPECT_THROW(
        try { ExecutePass(*Viewport, *Voxelize); } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "voxelize pass - position texture empty");
            throw;
        },
        std::exception);
    // Both textures are set, so the only missing input is the voxel geometry; find allows text
    // around the message.
    GlobalIllum->SetVoxelGeometry(nullptr);
    const TGBuffer gbuffer = FloorAndWall(White, White);
    GlobalIllum->SetPositionTexture(gbuffer.Position.get());
    GlobalIllum->SetNormalsTexture(gbuffer.Normals.get());
    EXPECT_THROW(
        try { ExecutePass(*Viewport, *GlobalIllum); } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("global illumination pass - voxel geometry empty"), std::string::npos)
                << e.what();
            throw;
        },
        std::exception);
}

// ---- in the composite renderer ----

class GLGlobalIllumRenderer : public GLRendererFixture {
protected:
    void SetUp() override {
        GLRendererFixture::SetUp();
        // A small scene boundary; the frames draw nothing, so only whether and how the passes run
        // is tested.
        Make<TForwardRenderer>().GetContext()->SetSceneBoundary(TBoundingBox(-1, -1, -1, 1, 1, 1));
    }

    // One frame in the order the renderer needs: main pass, an empty opaque stage, composite, end
    // of main pass.
    void Frame() {
        TRenderContext rendering;
        Renderer->BeginMainRenderPass(TMatrix3D::Identity(), 45.0f);
        ASSERT_TRUE(Renderer->BeginOpaqueRendering());
        Renderer->EndOpaqueRendering();
        Composite().Composite(&rendering);
        Renderer->EndMainRenderPass();
    }
    TForwardRenderer& Composite() const { return static_cast<TForwardRenderer&>(*Renderer); }
};

// The passes exist from the start but stay idle at the default detail: no frames counted and no
// textures made. Detail 1 makes each of the two frames run both passes once.
TEST_F(GLGlobalIllumRenderer, RunsTheVoxelizeAndGlobalIlluminationPassesOnlyWithADetailAboveZero) {
    Frame();
    TForwardRenderer& renderer = Composite();
    TVelodraRenderPassEmbeddedVoxelize* voxelize = renderer.GetVoxelizeCtrl();
    TVelodraRenderPassEmbeddedGlobalIllum* globalIllum = renderer.GetGlobalIllumCtrl();
    ASSERT_NE(voxelize, nullptr);
    ASSERT_NE(globalIllum, nullptr);
    EXPECT_EQ(voxelize->GetFrameCount(), 0u);
    EXPECT_EQ(globalIllum->GetFrameCount(), 0u);
    EXPECT_EQ(voxelize->GetVoxelTexture(), nullptr);
    EXPECT_EQ(globalIllum->GetOutputTexture(), nullptr);

    renderer.SetGlobalIllumDetail(1);
    renderer.SetGlobalIllumSoftness(0);
    Frame();
    Frame();
    EXPECT_EQ(voxelize->GetFrameCount(), 2u);
    EXPECT_EQ(globalIllum->GetFrameCount(), 2u);
    // The voxelize pass reads the renderer's own G-buffer, and the deferred composite reads the
    // global illumination pass.
    EXPECT_EQ(voxelize->GetPositionTexture(), renderer.GetPositionTexture());
    EXPECT_EQ(voxelize->GetAlbedoTexture(), renderer.GetAlbedoTexture());
    ASSERT_NE(voxelize->GetVoxelTexture(), nullptr);
    // 16 texels wide, as detail 1 gives in the voxel texture test.
    EXPECT_EQ(voxelize->GetVoxelTexture()->Width(), 16);
    ASSERT_NE(globalIllum->GetOutputTexture(), nullptr);
    EXPECT_EQ(globalIllum->GetOutputTexture()->Width(), renderer.GetPositionTexture()->Width());
    EXPECT_EQ(renderer.GetDeferredCompositeCtrl()->GetGlobalIllumPass(), globalIllum);
    EXPECT_EQ(renderer.GetDefaultFrameBuf()->GetTextureByRenderTarget(TRenderTarget::Color_0),
              &renderer.GetCompositeTexture()->Texture())
        << "the composite texture is back at Color_0 after the passes";
}

// ---- shader texts ----

TEST(GlobalIllumShaders, PassGlslangValidator) {
    const struct {
        const char* File;
        const std::string& Text;
    } shaders[] = {{"velodra-voxelize.comp", VoxelizeComputeShaderText()},
                   {"velodra-global-illumination.frag", GlobalIllumPixelShaderText()}};
    for (const auto& shader : shaders) {
        // glslangValidator chooses the shader stage by file extension, so the names keep .comp and
        // .frag.
        const std::string file = ::testing::TempDir() + shader.File;
        std::ofstream(file) << shader.Text;
        // A zero exit status means the text compiled; the tool's output is printed on failure.
        const auto [status, output] = RunCommand("glslangValidator " + file);
        EXPECT_EQ(status, 0) << shader.File << ":\n" << output;
        std::remove(file.c_str());
    }
}

} // namespace velodra::test
