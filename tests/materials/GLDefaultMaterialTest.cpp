// The default material drawing for real: one quad through the material's own program, its block
// filled from the context, read back per pixel. Lambert term, texture, both faces of a two-faced
// quad, fog, alpha cut-off, the translucent weight; programs shared by equal materials; a material
// whose shader does not compile.
#include "MaterialFixtures.hpp"
#include "MaterialsTestSupport.hpp"

#include "context/GLTestSupport.hpp"
#include "context/ShaderManager.hpp"
#include "platform/core/Log.hpp"
#include "materials/MaterialFactory.hpp"
#include "materials/MaterialPresets.hpp"

#include <cmath>

namespace velodra::test {
namespace {

// The frame is 8 by 8 pixels, so (4, 4) lies near the middle of the quad, which covers the whole
// view.
constexpr int Size = 8;
// Opaque black with alpha in the top byte, as Alpha below reads it. A pixel still at this value
// was not drawn.
constexpr TAlphaColor Background = 0xFF000000u;

// The quad in the plane z = 0 across the whole view, facing the camera (-Z) when AFront, else
// wound the other way round with its normal pointing away.
void AddPlane(TVertexBuffer& AVertices, TIndexBuffer& AIndices, bool AFront) {
    AVertices.SetLength(4);
    const TPoint3D corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // The v coordinate runs opposite to y, so the image's top row (v 0) lands on the corners at y
    // 1.
    const TPointF uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        AVertices.SetVertex(i, corners[i]);
        AVertices.SetNormal(i, AFront ? TPoint3D(0, 0, -1) : TPoint3D(0, 0, 1));
        AVertices.SetTexCoord(0, i, uv[i]);
    }
    AIndices.SetLength(6);
    // back swaps the last two corners of each triangle, which reverses the winding without moving
    // any vertex.
    const std::uint32_t front[6] = {0, 1, 2, 0, 2, 3}, back[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i) AIndices.SetIndex(i, AFront ? front[i] : back[i]);
}

// Light type 0 with direction w 0, white at intensity 1, constant attenuation 1 and enabled. Only
// the direction varies between tests.
TVelodraShaderLight DirectionalLight(const TPoint3D& ADirection) {
    TVelodraShaderLight light;
    light.LightType = 0;
    light.Direction = TVector3D(ADirection.X, ADirection.Y, ADirection.Z, 0);
    light.Diffuse = TAlphaColorF(1, 1, 1, 1);
    light.Intensity = 1;
    light.ConstantAttenuation = 1;
    light.Enabled = 1;
    return light;
}

// Channel accessors for packed colours with alpha in bits 24 to 31, red in 16 to 23 and green in 8
// to 15.
int Red(TAlphaColor AColor) { return static_cast<int>((AColor >> 16) & 0xFF); }
int Green(TAlphaColor AColor) { return static_cast<int>((AColor >> 8) & 0xFF); }
int Alpha(TAlphaColor AColor) { return static_cast<int>(AColor >> 24); }

// Unlit and untextured, with only a red diffuse colour: the colour sum is ARed * ARed red.
TVelodraDefaultMaterial& Unlit(TVelodraDefaultMaterialSource& ASource, float ARed) {
    TVelodraDefaultMaterial& material = ASource.Material();
    material.SetUseLighting(false);
    material.SetUseTexturing(false);
    material.SetAmbient(TAlphaColorF(0, 0, 0, 1));
    material.SetSpecular(TAlphaColorF(0, 0, 0, 1));
    material.SetDiffuse(TAlphaColorF(ARed, 0, 0, 1));
    return material;
}

class GLDefaultMaterial : public GLTest {
protected:
    // The context must exist before SetEye, which writes its matrices. Lights are cleared so that
    // a test has only the ones it adds.
    void SetUp() override {
        GLTest::SetUp();
        TVelodraContext& context = MakeContext(Size, Size);
        // The eye at (0, 0, -AEyeDistance) looking down +Z; orthographic depth around the plane.
        SetEye(300);
        context.ClearLights();
        AddPlane(Vertices, Indices, true);
    }
    // The camera matrix moves the plane ADistance away. The projection is identity apart from two
    // depth terms, so the plane's depth is ADistance * (1 / ADistance) - 0.5 = 0.5 for any
    // distance, while fog sees the full distance, 300 by default.
    void SetEye(float ADistance) {
        Context->SetCameraMatrix(TMatrix3D::CreateTranslation(TPoint3D(0, 0, ADistance)));
        TMatrix3D projection;
        projection.M[2][2] = 1.0f / ADistance;
        projection.M[3][2] = -0.5f;
        Context->SetProjectionMatrix(projection);
    }
    // One frame of the quad drawn with AMaterial at AOpacity.
    std::vector<TAlphaColor> Draw(TMaterial& AMaterial, float AOpacity = 1.0f) {
        // Culling is off so either winding is drawn, and blending is off so each pixel holds the
        // fragment's output alone. Colour and depth are first cleared to Background and 1.
        EXPECT_TRUE(Context->BeginSceneRendering());
        Context->Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Background, 1, 0);
        Context->SetContextState(TContextState::csAllFace);
        Context->SetContextState(TContextState::csAlphaBlendOff);
        Context->DrawTriangles(Vertices, Indices, &AMaterial, AOpacity);
        Context->EndSceneRendering();
        return ReadFrame();
    }

    // Position, normal and first texture coordinate, the three attributes that AddPlane writes.
    TVertexBuffer Vertices{TVertexFormats{TVertexFormat::Vertex, TVertexFormat::Normal, TVertexFormat::TexCoord0}};
    TIndexBuffer Indices{0, TIndexFormat::UInt16};
};

// The light direction turns from +Z towards +Y, and the quad's normal is -Z, so the term is cos a.
// That gives 255 at 0 degrees, 255 * 0.5 = 127.5 (rounding to 128) at 60 degrees, and 0 at 90 and
// 120 degrees, where the cosine is zero or negative and clamps. Green at another pixel shows the
// same factor on another channel and in another place.
TEST_F(GLDefaultMaterial, ALambertSurfaceIsLitByTheCosineOfTheLight) {
    TVelodraLambertMaterialSource source(nullptr);
    TVelodraDefaultMaterial& material = source.Material();
    material.SetUseTexturing(false);
    material.SetAmbient(TAlphaColorF(0, 0, 0, 1));
    const struct {
        float Degrees;
        int Expected;
    } cases[] = {{0, 255}, {60, 128}, {90, 0}, {120, 0}};
    for (const auto& c : cases) {
        const float a = c.Degrees * 3.14159265f / 180.0f;
        Context->ClearLights();
        Context->AddLight(DirectionalLight(TPoint3D(0, std::sin(a), std::cos(a))));
        const auto frame = Draw(material);
        EXPECT_NEAR(Red(Pixel(frame, 4, 4)), c.Expected, 2) << c.Degrees << " degrees";
        EXPECT_NEAR(Green(Pixel(frame, 1, 6)), c.Expected, 2) << c.Degrees << " degrees";
    }
    // After four frames with different lights, the program still built without error.
    EXPECT_FALSE(material.ErrorOnBuildingShader());
}

TEST_F(GLDefaultMaterial, TheDemonstrationsMaterialShowsItsImageLit) {
    TLambertModel model;
    model.Material->Diffuse = TAlphaColorF(1, 1, 1, 1);
    TComponent owner(nullptr);
    TVelodraDefaultMaterialSource* source = TVelodraMaterial::CreateMaterial(&owner, model.Material);
    // Black ambient with the light head-on makes the lit colour equal the image colour, so the
    // quadrants compare exactly. The mask below drops alpha.
    source->Material().SetAmbient(TAlphaColorF(0, 0, 0, 1));
    Context->AddLight(DirectionalLight(TPoint3D(0, 0, 1)));
    const auto frame = Draw(source->Material());
    // The image's quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
    EXPECT_EQ(Pixel(frame, 1, 1) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Pixel(frame, 6, 1) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(Pixel(frame, 1, 6) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(Pixel(frame, 6, 6) & 0xFFFFFFu, 0xFFFFFFu);
}

// The back-wound plane has normal +Z, the same direction the light travels. That alone would give
// a Lambert term of 0 rather than the expected 255, so the check holds only if the back face is
// shaded from its own side.
TEST_F(GLDefaultMaterial, BothFacesOfATwoFacedQuadAreLitFromTheirOwnSide) {
    TVelodraLambertMaterialSource source(nullptr);
    source.Material().SetUseTexturing(false);
    source.Material().SetAmbient(TAlphaColorF(0, 0, 0, 1));
    Context->AddLight(DirectionalLight(TPoint3D(0, 0, 1))); // shining from the camera's side
    const auto front = Draw(source.Material());
    Vertices.SetLength(0);
    Indices.SetLength(0);
    AddPlane(Vertices, Indices, false); // seen from behind: its normal points away from the light
    const auto back = Draw(source.Material());
    EXPECT_NEAR(Red(Pixel(front, 4, 4)), 255, 1);
    EXPECT_NEAR(Red(Pixel(back, 4, 4)), 255, 1) << "the back face is lit as the front";
}

// With the eye 300 from the quad, linear fog keeps (500 - 300) / (500 - 100) = 0.5 of the red,
// which is 128. Exponential fog keeps exp(-0.002 * 300) = exp(-0.6), about 140, and squared keeps
// exp(-0.6 * 0.6) = exp(-0.36), about 178. Green gets the rest from the fog colour, so red and
// green add up to 255. Density plays no part in linear fog, and disabled fog leaves the red whole.
TEST_F(GLDefaultMaterial, FogModesBlendTowardsTheFogColour) {
    TVelodraLambertMaterialSource source(nullptr);
    TVelodraDefaultMaterial& material = Unlit(source, 1.0f); // pure red
    const struct {
        const char* Name;
        bool Enabled;
        std::uint8_t Mode;
        float Density;
        int ExpectedRed; // the eye is 300 away from the quad
    } cases[] = {
        {"off", false, 0, 0, 255},
        {"linear but not enabled", false, TFogMode::Linear, 0, 255},
        {"linear 100..500", true, TFogMode::Linear, 0, 128},
        {"exponential", true, TFogMode::Exponential, 0.002f, static_cast<int>(std::lround(255 * std::exp(-0.6)))},
        {"squared exponential", true, TFogMode::SquaredExponential, 0.002f,
         static_cast<int>(std::lround(255 * std::exp(-0.36)))},
    };
    for (const auto& c : cases) {
        // The fields in order are enabled, mode, density, start, end and colour.
        Context->Fog = TVelodraFogSettings{c.Enabled, c.Mode, c.Density, 100, 500, TAlphaColorF(0, 1, 0, 1)};
        const auto frame = Draw(material);
        EXPECT_NEAR(Red(Pixel(frame, 4, 4)), c.ExpectedRed, 2) << c.Name;
        EXPECT_NEAR(Green(Pixel(frame, 4, 4)), 255 - c.ExpectedRed, 2) << c.Name;
    }
    // A fog range of zero length covers everything instead of dividing by zero.
    Context->Fog = TVelodraFogSettings{true, TFogMode::Linear, 0, 200, 200, TAlphaColorF(0, 1, 0, 1)};
    const auto frame = Draw(material);
    EXPECT_EQ(Pixel(frame, 4, 4) & 0xFFFFFFu, 0x00FF00u);
}

// The 2-by-1 image is stretched over the 8 columns, so column 0 samples the alpha-0.2 texel and
// column 7 the alpha-0.8 one. White ambient with lighting off keeps drawn pixels from being black,
// so only a discarded pixel equals Background.
TEST_F(GLDefaultMaterial, AlphaCutOffDiscardsWhatIsMoreTransparent) {
    TLambertModel model(false);
    auto image = std::make_unique<TTextureBitmap>(2, 1);
    image->SetPixel(0, 0, 0x33FFFFFFu); // alpha 0.2
    image->SetPixel(1, 0, 0xCCFFFFFFu); // alpha 0.8
    AddImageTexture(*model.Material, TColorChannelDef::Diffuse, std::move(image));
    model.Material->UseAlphaCutoff = true;
    model.Material->AlphaCutoff = 0.5f;
    std::unique_ptr<TVelodraDefaultMaterialSource> source(TVelodraMaterial::CreateMaterial(nullptr, model.Material));
    source->Material().SetAmbient(TAlphaColorF(1, 1, 1, 1));
    source->Material().SetUseLighting(false);
    const auto frame = Draw(source->Material());
    EXPECT_EQ(Pixel(frame, 0, 4), Background) << "alpha 0.2 is below the cut-off of 0.5";
    EXPECT_NE(Pixel(frame, 7, 4), Background);

    source->Material().SetUseAlphaCutoff(false);
    // Index 4 * Size is the first pixel of row 4, the one found discarded above.
    EXPECT_NE(Draw(source->Material())[4 * Size], Background) << "without the cut-off nothing is discarded";
}

// The weight is worked out as the test computes it. red * alpha = 0.125 is below alpha 0.5, so the
// colour factor is 0.5, and 0.5^4 = 0.0625 gives 0.03 / 0.06251, about 0.48, for a weight of about
// 0.24. Expected red is then 255 * 0.125 * 0.24, about 7.6, and alpha is 255 * 0.5 * 0.24, about
// 30.6.
TEST_F(GLDefaultMaterial, TranslucentFragmentsCarryTheirBlendWeight) {
    TVelodraLambertMaterialSource source(nullptr);
    TVelodraDefaultMaterial& material = Unlit(source, 0.5f);
    SetEye(1); // clip z 0.5 at an eye z of -1: weight 0.03 / 0.5^4
    Context->SetTranslucentRendering(true);
    const auto frame = Draw(material, 0.5f);
    Context->SetTranslucentRendering(false);
    // Unlit, the colour is the diffuse colour twice over (in the sum and as the base): 0.25.
    const double red = 0.25, alpha = 0.5;
    const double weight = std::max(std::min(1.0, red * alpha), alpha) * (0.03 / (1e-5 + std::pow(0.5, 4)));
    EXPECT_NEAR(Red(Pixel(frame, 4, 4)), 255 * red * alpha * weight, 2);
    EXPECT_NEAR(Alpha(Pixel(frame, 4, 4)), 255 * alpha * weight, 2);
}

// The two Lambert sources differ only in diffuse colour. The first draw compiles one vertex and
// one fragment shader and links a program, and the second reuses that program. Each source still
// holds its own two registrations in TShaderManager, released when the source is destroyed.
TEST_F(GLDefaultMaterial, EqualMaterialsShareOneProgramAndEachLeavesWithItsRegistration) {
    Context->AddLight(DirectionalLight(TPoint3D(0, 0, 1)));
    const int shadersBefore = TShaderManager::Count();
    auto first = std::make_unique<TVelodraLambertMaterialSource>(nullptr);
    auto second = std::make_unique<TVelodraLambertMaterialSource>(nullptr);
    for (auto* s : {first.get(), second.get()}) {
        s->Material().SetUseTexturing(false);
        s->Material().SetAmbient(TAlphaColorF(0, 0, 0, 1));
    }
    first->Material().SetDiffuse(TAlphaColorF(1, 0, 0, 1));
    second->Material().SetDiffuse(TAlphaColorF(0, 1, 0, 1));
    const int compiledBefore = TVelodraContext::CompiledShaderCount();
    const auto red = Draw(first->Material());
    // Counted after the first draw, so the check below sees only what the second draw adds.
    const int programs = TVelodraContext::ProgramCount();
    const auto green = Draw(second->Material());
    EXPECT_EQ(TVelodraContext::CompiledShaderCount(), compiledBefore + 2) << "one vertex and one fragment shader";
    EXPECT_EQ(TVelodraContext::ProgramCount(), programs) << "the second material links no program of its own";
    EXPECT_EQ(TShaderManager::Count(), shadersBefore + 4) << "each material registers its own pair";
    EXPECT_EQ(Pixel(red, 4, 4) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Pixel(green, 4, 4) & 0xFFFFFFu, 0x00FF00u) << "each draw uploads its own material's block";

    // Destroying the first source drops its two registrations but leaves the program that the
    // second still draws with.
    first.reset();
    EXPECT_EQ(TShaderManager::Count(), shadersBefore + 2);
    EXPECT_EQ(Pixel(Draw(second->Material()), 4, 4) & 0xFFFFFFu, 0x00FF00u) << "the shared program stays";
    second.reset();
    EXPECT_EQ(TShaderManager::Count(), shadersBefore);
}

// The undeclared name makes compilation fail. The first draw raises, sets the error flag and logs
// the compiler's message, and a valid surface shader clears the flag again on the next draw.
TEST_F(GLDefaultMaterial, AShaderThatDoesNotCompileIsReportedOnceAndDrawsNothing) {
    TVelodraDefaultMaterialSource source(nullptr);
    source.SetSurfaceShader({"void SurfaceShader(inout TLocals DATA){\r\n", "  DATA.Alpha = undeclared;\r\n", "}\r\n"});
    TLogCapture log;
    EXPECT_NE(MessageOf([&] { Draw(source.Material()); }), "(no exception)");
    EXPECT_TRUE(source.Material().ErrorOnBuildingShader());
    EXPECT_TRUE(log.Contains("failed to compile shader ..."));
    EXPECT_TRUE(log.Contains("undeclared")) << "the compiler's log";
    EXPECT_EQ(MessageOf([&] { EXPECT_EQ(Draw(source.Material())[0], Background); }), "(no exception)")
        << "later frames neither raise nor draw";

    // Mending the code rebuilds the program.
    source.SetSurfaceShader({"void SurfaceShader(inout TLocals DATA){\r\n", "}\r\n"});
    EXPECT_EQ(MessageOf([&] { Draw(source.Material()); }), "(no exception)");
    EXPECT_FALSE(source.Material().ErrorOnBuildingShader());
}

} // namespace
} // namespace velodra::test
