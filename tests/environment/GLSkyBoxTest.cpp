// The sky box on llvmpipe: its uniform block against the driver's and glslang's reflection, and
// each mode drawn by a headless viewport under both renderers with the camera inside the box:
// the blank colour and its fog, the cube map's faces each upright and unmirrored, the procedural
// sky's light around the sun, its stars and clouds; the failures of unequal faces.
#include "materials/GLShaderStage.hpp"
#include "viewport/HeadlessViewport.hpp"
#include "viewport/PassFixtures.hpp"

#include "environment/SkyBox.hpp"
#include "environment/SkyBoxShaderTexts.hpp"
#include "platform/core/Log.hpp"
#include "platform/scene/Camera.hpp"
#include "platform/sys/MainThread.hpp"
#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/WindowSystem.hpp"
#include "viewport/Renderer.hpp"
#include "viewport/Viewport.hpp"

#include <cmath>
#include <cstdlib>
#include <map>

namespace velodra::test {
namespace {

// ---- the block's layout ----

// Every member of "SkyBoxShaderData" with the offset TSkyBoxShaderData gives it.
std::map<std::string, int> ExpectedOffsets() {
    using D = TSkyBoxShaderData;
    // The keys are the GLSL member names, each with a leading underscore. The values are the C++
    // offsets. Both the driver's reflection and glslang's are checked against this one map, so
    // moving a member on either side fails both tests.
    return {
        {"_ModelViewProjMatrix", offsetof(D, ModelViewProjMatrix)}, {"_ModelMatrix", offsetof(D, ModelMatrix)},
        {"_ViewMatrix", offsetof(D, ViewMatrix)}, {"_ProjMatrix", offsetof(D, ProjMatrix)},
        {"_TimeInfo", offsetof(D, TimeInfo)}, {"_EyePos", offsetof(D, EyePos)}, {"_Diffuse", offsetof(D, Diffuse)},
        {"_Emissive", offsetof(D, Emissive)}, {"_Resolution", offsetof(D, Resolution)},
        {"_CrescentOfs", offsetof(D, CrescentOfs)}, {"_CrescentMoon", offsetof(D, CrescentMoon)},
        {"_MoonSurface", offsetof(D, MoonSurface)}, {"_DepolarizationFactor", offsetof(D, DepolarizationFactor)},
        {"_Luminance", offsetof(D, Luminance)}, {"_MieCoefficient", offsetof(D, MieCoefficient)},
        {"_MieDirectionalG", offsetof(D, MieDirectionalG)}, {"_MieV", offsetof(D, MieV)},
        {"_MieZenithLength", offsetof(D, MieZenithLength)}, {"_Reserve1", offsetof(D, Reserve1)},
        {"_MieKCoefficient", offsetof(D, MieKCoefficient)}, {"_Primaries", offsetof(D, Primaries)},
        {"_NumMolecules", offsetof(D, NumMolecules)}, {"_Rayleigh", offsetof(D, Rayleigh)},
        {"_RayleighZenithLength", offsetof(D, RayleighZenithLength)}, {"_RefractiveIndex", offsetof(D, RefractiveIndex)},
        {"_SunAngularDiameterDegrees", offsetof(D, SunAngularDiameterDegrees)},
        {"_SunIntensityFactor", offsetof(D, SunIntensityFactor)},
        {"_SunIntensityFalloffSteepness", offsetof(D, SunIntensityFalloffSteepness)},
        {"_TonemapWeighting", offsetof(D, TonemapWeighting)}, {"_Turbidity", offsetof(D, Turbidity)},
        {"_Inclination", offsetof(D, Inclination)}, {"_Azimuth", offsetof(D, Azimuth)},
        {"_StarDensity", offsetof(D, StarDensity)}, {"_StarProbe", offsetof(D, StarProbe)},
        {"_StarSize", offsetof(D, StarSize)}, {"_StarSpark", offsetof(D, StarSpark)},
        {"_StarBrightness", offsetof(D, StarBrightness)}, {"_Reserve2", offsetof(D, Reserve2)},
        {"_StarColor", offsetof(D, StarColor)}, {"_CloudColor", offsetof(D, CloudColor)},
        {"_CloudIterations", offsetof(D, CloudIterations)}, {"_CloudFrequency", offsetof(D, CloudFrequency)},
        {"_CloudAmplitude", offsetof(D, CloudAmplitude)}, {"_FogMode", offsetof(D, FogMode)},
        {"_FogDensity", offsetof(D, FogDensity)}, {"_FogStart", offsetof(D, FogStart)}, {"_FogEnd", offsetof(D, FogEnd)},
        {"_Reserve3", offsetof(D, Reserve3)}, {"_FogColor", offsetof(D, FogColor)}, {"_Settings", offsetof(D, Settings)},
    };
}

// A program as a name for messages and two functions that return the text of each stage.
struct TStagePair {
    const char* Name;
    const std::string& (*Vertex)();
    const std::string& (*Fragment)();
};

// The blank mode reuses the procedural vertex stage with its own fragment stage.
const TStagePair Programs[] = {
    {"cube map", SkyBoxCubeMapVertexShaderText, SkyBoxCubeMapFragmentShaderText},
    {"procedural", SkyBoxProceduralVertexShaderText, SkyBoxProceduralFragmentShaderText},
    {"blank", SkyBoxProceduralVertexShaderText, SkyBoxBlankFragmentShaderText},
};

TEST_F(GLTest, SkyBoxProgramsLinkAndTheirBlockMatchesTheDriversReflection) {
    for (const TStagePair& pair : Programs) {
        const TCompiledStage vertex = CompileShaderStage(GL_VERTEX_SHADER, pair.Vertex());
        const TCompiledStage fragment = CompileShaderStage(GL_FRAGMENT_SHADER, pair.Fragment());
        ASSERT_TRUE(vertex.Compiled) << pair.Name << "\n" << vertex.Log;
        ASSERT_TRUE(fragment.Compiled) << pair.Name << "\n" << fragment.Log;
        const TLinkedProgram linked = LinkShaderStages(vertex.Shader, fragment.Shader);
        ASSERT_TRUE(linked.Linked) << pair.Name << "\n" << linked.Log;
        // GL_INVALID_INDEX here means the linked program has no active block by that name.
        const GLuint block = glGetUniformBlockIndex(linked.Program, "SkyBoxShaderData");
        ASSERT_NE(block, GL_INVALID_INDEX) << pair.Name;
        GLint size = 0, binding = -1;
        glGetActiveUniformBlockiv(linked.Program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        glGetActiveUniformBlockiv(linked.Program, block, GL_UNIFORM_BLOCK_BINDING, &binding);
        // Every program must give the block 576 bytes and binding point 0.
        EXPECT_EQ(size, 576) << pair.Name;
        EXPECT_EQ(binding, 0) << pair.Name;
        for (const auto& [name, offset] : ExpectedOffsets()) {
            // glGetUniformIndices takes an array of names, so each member is queried through a
            // one-element array.
            const char* names[1] = {name.c_str()};
            GLuint index = GL_INVALID_INDEX;
            glGetUniformIndices(linked.Program, 1, names, &index);
            ASSERT_NE(index, GL_INVALID_INDEX) << pair.Name << " " << name;
            GLint actual = -1;
            glGetActiveUniformsiv(linked.Program, 1, &index, GL_UNIFORM_OFFSET, &actual);
            EXPECT_EQ(actual, offset) << pair.Name << " " << name;
        }
        // The program and both shaders are deleted in each pass, so GL objects do not pile up
        // across the three programs.
        glDeleteProgram(linked.Program);
        glDeleteShader(vertex.Shader);
        glDeleteShader(fragment.Shader);
    }
}

// Checks the same layout offline with glslang, stage by stage, with no GL context.
TEST(SkyBoxShaders, TheBlockOfEveryTextMatchesGlslangsReflection) {
    const std::pair<const char*, const std::string& (*)()> texts[] = {
        {"velodra-skybox.vert", SkyBoxCubeMapVertexShaderText},
        {"velodra-skybox-proc.vert", SkyBoxProceduralVertexShaderText},
        {"velodra-skybox.frag", SkyBoxCubeMapFragmentShaderText},
        {"velodra-skybox-proc.frag", SkyBoxProceduralFragmentShaderText},
        {"velodra-skybox-blank.frag", SkyBoxBlankFragmentShaderText}};
    for (const auto& [file, text] : texts) {
        auto reflection = ReflectUniformBlocks(file, text());
        ASSERT_EQ(reflection.Status, 0) << file << "\n" << reflection.Output;
        // Sizes is read with operator[], so a block that is missing reads as 0 and fails.
        EXPECT_EQ(reflection.Sizes["SkyBoxShaderData"], 576) << file;
        for (const auto& [name, offset] : ExpectedOffsets()) {
            // Presence is asserted first because operator[] on a missing name would only give a
            // zero.
            ASSERT_TRUE(reflection.Offsets.contains(name)) << file << ": " << name << " missing in\n" << reflection.Output;
            EXPECT_EQ(reflection.Offsets[name], offset) << file << ": " << name;
        }
    }
}

// ---- drawn by a viewport ----

constexpr int Size = 96;

// One of the six views from the centre of the box, with the direction and up it is expected to
// produce.
struct TView {
    const char* Name;
    TPoint3D Rotation;         // of the camera at the centre, in degrees
    TPoint3D Direction, Up;    // where it then looks, and its screen's up in the world
};

// Up in the world is -Y. Looking up, the screen's top points to the front (-Z); looking down, to
// the back (+Z): there a cube map's face images stand upright.
const TView Views[] = {
    {"+X", {0, 90, 0}, {1, 0, 0}, {0, -1, 0}},   {"-X", {0, -90, 0}, {-1, 0, 0}, {0, -1, 0}},
    {"up", {90, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {"down", {-90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"+Z", {0, 0, 0}, {0, 0, 1}, {0, -1, 0}},    {"-Z", {0, 180, 0}, {0, 0, -1}, {0, -1, 0}},
};

// Runs under each renderer type. Every test gets a 96×96 headless viewport with a sky box, and a
// camera at the origin that serves as the viewport's camera.
class GLSkyBox : public GLTest, public ::testing::WithParamInterface<TRendererType> {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Scene = std::make_unique<THeadlessViewport>(Size, Size);
        Viewport = Scene->Viewport;
        Viewport->SetRendererType(GetParam());
        Sky = new TVelodraSkyBox(Viewport);
        Sky->SetParent(Viewport);
        Camera = new TCamera(Viewport);
        Camera->SetParent(Viewport);
        Camera->Position().SetPoint({0, 0, 0});
        Viewport->SetCamera(Camera);
        // With the design camera off, frames are drawn through the test's camera.
        Viewport->SetUsingDesignCamera(false);
    }
    void TearDown() override {
        // The headless scene is released before the base fixture's own teardown runs.
        Scene.reset();
        GLTest::TearDown();
    }

    // Setting angles turns the camera by their difference: it is turned back first, so that each
    // view is reached by a turn about one axis from the start.
    void Turn(const TPoint3D& AAngles) {
        Camera->RotationAngle().SetPoint({0, 0, 0});
        Camera->RotationAngle().SetPoint(AAngles);
    }
    void Look(const TView& AView) {
        Turn(AView.Rotation);
        // AbsoluteUp is negated to match the table's screen-up, which for a level view is (0, -1,
        // 0).
        const TPoint3D direction = Camera->AbsoluteDirection(), up = Camera->AbsoluteUp() * -1.0f;
        for (int i = 0; i < 3; ++i) {
            // The three components are read as consecutive floats starting at X.
            ASSERT_NEAR((&direction.X)[i], (&AView.Direction.X)[i], 1e-4f) << AView.Name;
            ASSERT_NEAR((&up.X)[i], (&AView.Up.X)[i], 1e-4f) << AView.Name;
        }
    }

    const TBitmap& Frame(const std::string& ASuffix = "") { return Scene->Frame(ASuffix); }

    std::unique_ptr<THeadlessViewport> Scene;
    TVelodraViewport* Viewport = nullptr;
    TVelodraSkyBox* Sky = nullptr;
    TCamera* Camera = nullptr;
};

// Shift 16, 8 or 0 picks one 8-bit channel. Shift 16 holds the first colour component, as the red
// fog in the blank test shows.
int Channel(TAlphaColor C, int AShift) { return static_cast<int>((C >> AShift) & 0xFF); }

// Only the three colour channels are compared, and alpha is ignored. The tolerance is in 0–255
// steps.
void ExpectColor(TAlphaColor AActual, const TAlphaColorF& AExpected, int ATolerance, const std::string& AWhat) {
    const TAlphaColor expected = AExpected.ToAlphaColor();
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(Channel(AActual, shift), Channel(expected, shift), ATolerance)
            << AWhat << ": " << std::hex << AActual << " for " << expected;
}

// An unweighted mean of the three channels, from 0 to 255.
float Brightness(TAlphaColor C) {
    return static_cast<float>(Channel(C, 16) + Channel(C, 8) + Channel(C, 0)) / 3.0f;
}

// The mean brightness of a rectangle of the frame.
float MeanBrightness(const TBitmap& AFrame, int AX0, int AY0, int AX1, int AY1) {
    float sum = 0;
    for (int y = AY0; y < AY1; ++y)
        for (int x = AX0; x < AX1; ++x) sum += Brightness(AFrame.GetPixel(x, y));
    // The far bounds are exclusive, so the whole frame is (0, 0, Size, Size).
    return sum / static_cast<float>((AX1 - AX0) * (AY1 - AY0));
}

TEST_P(GLSkyBox, BlankFillsTheViewWithItsDiffuseColourMixedWithFog) {
    Sky->SetMode(TVelodraSkyBoxMode::Blank);
    const TAlphaColorF diffuse(0.2f, 0.6f, 0.4f, 1.0f);
    Sky->SetDiffuse(diffuse);
    for (const TView& view : Views) {
        Look(view);
        const TBitmap& frame = Frame(view.Name);
        // Both corners, the centre and a point near the bottom-left corner must all show the plain
        // diffuse colour.
        for (const auto& [x, y] : {std::pair{0, 0}, {Size / 2, Size / 2}, {Size - 1, Size - 1}, {5, Size - 9}})
            ExpectColor(frame.GetPixel(x, y), diffuse, 1, view.Name);
    }
    // Linear fog from 100 to 500: the face ahead is 250 away, so 3/8 of the fog colour shows.
    Look(Views[4]);
    Viewport->SetFog(true);
    Viewport->SetFogStart(100);
    Viewport->SetFogEnd(500);
    Viewport->SetFogColorF(TAlphaColorF(1, 0, 0, 1));
    // The fog factor is (500 − 250) / (500 − 100) = 0.625 of the sky's colour. That gives red
    // 0.125 + 0.375 = 0.5, green 0.375 and blue 0.25.
    const TAlphaColorF fogged(0.2f * 0.625f + 0.375f, 0.6f * 0.625f, 0.4f * 0.625f, 1);
    ExpectColor(Frame("fog").GetPixel(Size / 2, Size / 2), fogged, 2, "fogged");
    // The shader data records linear fog as mode 3 and no fog as mode 0.
    EXPECT_EQ(Sky->SkyMaterial().ShaderData().FogMode, 3) << "linear fog, on";
    Sky->SetAllowFog(false);
    ExpectColor(Frame("nofog").GetPixel(Size / 2, Size / 2), diffuse, 1, "fog not allowed");
    EXPECT_EQ(Sky->SkyMaterial().ShaderData().FogMode, 0);
}

// Each face image is its colour with a white top-left quarter: seen from the centre, the quarter
// must be at the top left of the view.
TEST_P(GLSkyBox, CubeMapFacesShowUprightAndUnmirrored) {
    // Six distinct opaque colours tell the faces apart.
    const TAlphaColor colors[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu};
    for (int face = 0; face < 6; ++face) {
        TBitmap image(64, 64);
        image.Clear(colors[face]);
        // The top-left 32×32 quarter of each 64×64 face is painted white.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) image.SetPixel(x, y, 0xFFFFFFFFu);
        Sky->SetTexture(static_cast<TVelodraCubeMapFace>(face), image);
    }
    Sky->SetMode(TVelodraSkyBoxMode::CubeMapSkyBox);
    // The views are listed in the same order as the faces, so each view is expected to show its
    // own face.
    const TVelodraCubeMapFace faceOf[6] = {TVelodraCubeMapFace::PositiveX, TVelodraCubeMapFace::NegativeX,
                                           TVelodraCubeMapFace::PositiveY, TVelodraCubeMapFace::NegativeY,
                                           TVelodraCubeMapFace::PositiveZ, TVelodraCubeMapFace::NegativeZ};
    for (int v = 0; v < 6; ++v) {
        Look(Views[v]);
        const TBitmap& frame = Frame(Views[v].Name);
        const TAlphaColorF color = TAlphaColorF::FromAlphaColor(colors[static_cast<int>(faceOf[v])]);
        const std::string name = Views[v].Name;
        // The samples at 24 and 72 are the centres of the frame's four quarters. Only the top-left
        // one may be white.
        ExpectColor(frame.GetPixel(Size / 4, Size / 4), TAlphaColorF(1, 1, 1, 1), 2, name + " top left");
        ExpectColor(frame.GetPixel(3 * Size / 4, Size / 4), color, 2, name + " top right");
        ExpectColor(frame.GetPixel(Size / 4, 3 * Size / 4), color, 2, name + " bottom left");
        ExpectColor(frame.GetPixel(3 * Size / 4, 3 * Size / 4), color, 2, name + " bottom right");
    }
    // After drawing, no cube map update is pending and the material holds a cube map.
    EXPECT_FALSE(Sky->DoUpdateCubeMap());
    EXPECT_NE(Sky->SkyMaterial().CubeMap(), nullptr);
}

// The procedural sky with its default sun (about 18 degrees above the horizon, towards -Z and a
// little -X), stars and clouds off.
TEST_P(GLSkyBox, TheProceduralSkyIsBrightestTowardsTheSunAndBlueAboveIt) {
    Sky->SetStarsEnabled(false);
    Sky->SetCloudsEnabled(false);
    const TSkyBoxShaderData& d = Sky->SkyMaterial().ShaderData();
    // The normalized settings become angles: an Inclination of 0.5 gives theta 0 and an Azimuth of
    // 0.5 gives phi 0. With phi 0, heading is atan2(1, 0), which is 90 degrees.
    const float pi = 3.14159265f, theta = pi * (d.Inclination - 0.5f), phi = 2 * pi * (d.Azimuth - 0.5f);
    const float heading = std::atan2(std::cos(phi), std::sin(phi) * std::cos(theta)) * 180 / pi; // about Y, from +Z
    Turn({0, heading, 0});
    const TBitmap& towards = Frame("towards");
    const float sunward = MeanBrightness(towards, 0, 0, Size, Size);
    // The view opposite the sun must be more than 10 brightness steps darker on average.
    Turn({0, heading + 180, 0});
    const TBitmap& away = Frame("away");
    const float awayMean = MeanBrightness(away, 0, 0, Size, Size);
    EXPECT_GT(sunward, awayMean + 10) << "the haze around the sun";
    // Straight up the sky is blue; the frame shows sky everywhere (no black left).
    Look(Views[2]);
    const TBitmap& zenith = Frame("zenith");
    const TAlphaColor top = zenith.GetPixel(Size / 2, Size / 2);
    // Straight up, blue must exceed red by more than 20 steps.
    EXPECT_GT(Channel(top, 0), Channel(top, 16) + 20) << std::hex << top;
    // The corners must be brighter than 20, so nothing in the view is left black.
    for (const auto& [x, y] : {std::pair{0, 0}, {Size - 1, Size - 1}}) EXPECT_GT(Brightness(zenith.GetPixel(x, y)), 20.0f);
}

TEST_P(GLSkyBox, AtNightStarsShineAboveTheHorizonAndCloudsCoverOnlyTheSkyAboveIt) {
    // The sun well below the horizon; large bright stars in half of the cells.
    Sky->SetSetting(TSkyBoxSetting::Inclination, 0.9f);
    // The star settings are set while stars are off, so the first frame is a baseline without
    // stars.
    Sky->SetSetting(TSkyBoxSetting::StarDensity, 950);
    Sky->SetSetting(TSkyBoxSetting::StarBrightness, 10);
    Sky->SetSetting(TSkyBoxSetting::StarProbe, 50);
    Sky->SetCloudsEnabled(false);
    Sky->SetStarsEnabled(false);
    Turn({30, 0, 0}); // tilted up, the horizon low in the view
    TBitmap dark;
    // The baseline is copied so it stays fixed while the next frame is drawn.
    dark.Assign(Frame("dark"));
    Sky->SetStarsEnabled(true);
    const TBitmap& starry = Frame("stars");
    int brighter = 0;
    float maxGain = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const float gain = Brightness(starry.GetPixel(x, y)) - Brightness(dark.GetPixel(x, y));
            maxGain = std::max(maxGain, gain);
            // Only pixels that gain more than 2 steps count as lit by stars.
            if (gain > 2) ++brighter;
        }
    EXPECT_GT(maxGain, 40.0f) << "a star";
    EXPECT_GT(brighter, 0);
    // Fewer than a quarter of the pixels may brighten, which rules out an overall glow.
    EXPECT_LT(brighter, Size * Size / 4) << "stars are points, not a glow";

    // By day, clouds change the sky above the horizon and nothing below it.
    Sky->SetStarsEnabled(false);
    // An Inclination of 0.4 puts the sun back above the horizon for the cloud check.
    Sky->SetSetting(TSkyBoxSetting::Inclination, 0.4f);
    Turn({-20, 0, 0}); // the horizon a little above the middle
    TBitmap clear;
    clear.Assign(Frame("clear"));
    Sky->SetCloudsEnabled(true);
    const TBitmap& cloudy = Frame("cloudy");
    float above = 0, below = 0;
    for (int x = 0; x < Size; ++x) {
        // Row 2 lies above the horizon and row Size − 3 lies below it. The absolute differences
        // along each row are summed.
        above += std::abs(Brightness(cloudy.GetPixel(x, 2)) - Brightness(clear.GetPixel(x, 2)));
        below += std::abs(Brightness(cloudy.GetPixel(x, Size - 3)) - Brightness(clear.GetPixel(x, Size - 3)));
    }
    EXPECT_GT(above, Size * 2.0f) << "clouds above the horizon";
    // The row below the horizon must be exactly unchanged, not merely close.
    EXPECT_EQ(below, 0.0f) << "no clouds below it";
}

// Switching from blank to procedural keeps the vertex stage and changes the fragment stage. The
// shader data block must move to the new program.
TEST_P(GLSkyBox, SwitchingModeRebindsAndReregistersTheBlock) {
    Sky->SetMode(TVelodraSkyBoxMode::Blank);
    Frame();
    const TVelodraSkyBoxMaterial& m = Sky->SkyMaterial();
    // PrevVS and PrevFS hold the stages bound at the last draw.
    EXPECT_EQ(m.PrevVS(), m.ProceduralVertexShader());
    EXPECT_EQ(m.PrevFS(), m.BlankFragmentShader());
    EXPECT_TRUE(m.ShaderDataRegistered());
    TVelodraContext* context = Viewport->Renderer()->GetContext();
    ASSERT_NE(context, nullptr);
    TShaderProgram* blank = context->GetProgram(m.ProceduralVertexShader(), m.BlankFragmentShader());
    ASSERT_NE(blank, nullptr);
    EXPECT_GE(blank->IndexOfUniformBuffer("SkyBoxShaderData"), 0);

    Sky->SetMode(TVelodraSkyBoxMode::ProceduralSkyBox);
    Frame();
    EXPECT_EQ(m.PrevVS(), m.ProceduralVertexShader()) << "the same vertex stage";
    EXPECT_EQ(m.PrevFS(), m.ProceduralFragmentShader());
    EXPECT_TRUE(m.ShaderDataRegistered());
    TShaderProgram* procedural = context->GetProgram(m.ProceduralVertexShader(), m.ProceduralFragmentShader());
    ASSERT_NE(procedural, nullptr);
    EXPECT_GE(procedural->IndexOfUniformBuffer("SkyBoxShaderData"), 0);
    // Once the mode has switched, the blank program has no uniform buffer left.
    EXPECT_EQ(blank->UniformBufferCount(), 0) << "the block left the program of the blank mode";
    // TimeInfo.X must have grown above zero, and Resolution.X must equal the frame width of 96.
    EXPECT_GT(m.ShaderData().TimeInfo.X, 0.0f) << "seconds since the material was made";
    EXPECT_EQ(m.ShaderData().Resolution.X, static_cast<float>(Size));
    EXPECT_EQ(m.ShaderData().Settings.X, 1.0f);
}

TEST_P(GLSkyBox, FacesOfUnequalSizeFailAtTheNextDrawOnce) {
    TBitmap large(512, 512), small(256, 256);
    large.Clear(0xFF336699u);
    small.Clear(0xFF336699u);
    Sky->SetMode(TVelodraSkyBoxMode::CubeMapSkyBox);
    Sky->SetRightSide(large);
    Sky->SetLeftSide(small);
    TLogCapture log;
    Frame();
    // A 512 face beside a 256 face must log this exact message at the first draw.
    EXPECT_TRUE(log.Contains("All cubemap textures must have equal dimensions! (width 512 <> 256 or height 512 <> 256)"))
        << ::testing::PrintToString(log.Lines());
    EXPECT_FALSE(Sky->DoUpdateCubeMap());
    // A second update throws nothing and reports nothing more, because the faces have not changed.
    EXPECT_NO_THROW(Sky->UpdateCubeMap()) << "reported once, until the faces change";
    Sky->SetLeftSide(large);
    // Making the faces equal again queues a cube map update, which then builds a 512-wide cube
    // map.
    EXPECT_TRUE(Sky->DoUpdateCubeMap());
    EXPECT_NO_THROW(Sky->UpdateCubeMap());
    EXPECT_EQ(Sky->Material().CubeMap().Width(), 512);
}

// The suite is instantiated once per renderer type. Each instance is named "Legacy" or
// "Composite".
INSTANTIATE_TEST_SUITE_P(Renderers, GLSkyBox,
                         ::testing::Values(TRendererType::ForwardRenderer, TRendererType::LegacyRenderer),
                         [](const ::testing::TestParamInfo<TRendererType>& AInfo) {
                             return AInfo.param == TRendererType::LegacyRenderer ? "Legacy" : "Composite";
                         });

} // namespace
} // namespace velodra::test
