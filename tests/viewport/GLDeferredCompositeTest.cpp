// The deferred composite pass on llvmpipe: its merge of synthetic G-buffer textures per pixel, and
// its uniform block's layout against the driver's and glslang's reflection of the same source.
#include "PassFixtures.hpp"

#include "viewport/DeferredComposite.hpp"
#include "viewport/PassShaderTexts.hpp"

#include <map>

namespace velodra::test {

namespace {

// Every input is uniform over the 8 x 8 target, so any single pixel shows the whole merge.
constexpr int Size = 8;

// One composite case: the four stage colours, saturation per stage, the emissive blur amount and
// the expected pixel.
struct TCompositeCase {
    const char* Name;
    TAlphaColor Albedo, Translucent, Alpha, Emissive;
    TPoint3D Saturation;
    int EmissiveBlur;
    TAlphaColor Expected;
    // Lets gtest print a case by its name instead of its bytes.
    friend void PrintTo(const TCompositeCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
};

class GLDeferredComposite : public GLTest, public ::testing::WithParamInterface<TCompositeCase> {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Viewport = std::make_unique<TTestViewport>(Size, Size);
        // A fresh composite controller per test, drawing through the viewport's main renderer.
        Composite = CreateRenderPassController<TVelodraRenderPassDeferredComposite>(Viewport.get(), "Composite");
        Composite->SetBorrowedRenderer(&Viewport->Main);
    }
    void TearDown() override {
        Viewport.reset();
        GLTest::TearDown();
    }

    std::unique_ptr<TTestViewport> Viewport;
    TVelodraRenderPassDeferredComposite* Composite = nullptr;
};

// With a 0xAARRGGBB colour, shift 16 gives red, 8 green, 0 blue and 24 alpha.
int Channel(TAlphaColor AColor, int AShift) { return static_cast<int>((AColor >> AShift) & 0xFF); }

} // namespace

TEST_P(GLDeferredComposite, MergesTheStageTexturesPerPixel) {
    const TCompositeCase& c = GetParam();
    auto albedo = UniformTexture(Size, Size, c.Albedo), translucent = UniformTexture(Size, Size, c.Translucent),
         alpha = UniformTexture(Size, Size, c.Alpha), emissive = UniformTexture(Size, Size, c.Emissive);
    Composite->SetAlbedo(&albedo->Texture());
    Composite->SetTranslucentAlbedo(&translucent->Texture());
    Composite->SetAlpha(&alpha->Texture());
    Composite->SetEmissive(&emissive->Texture());
    Composite->SetSaturation(c.Saturation);
    Composite->SetEmissiveBlur(c.EmissiveBlur);

    ExecutePass(*Viewport, *Composite);
    // Pixel (3, 5) is an arbitrary choice, because the inputs are uniform.
    const TAlphaColor pixel = Viewport->Main.ReadBack()->GetPixel(3, 5);
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(Channel(pixel, shift), Channel(c.Expected, shift), 2) << std::hex << pixel << " channel at bit " << shift;
    EXPECT_EQ(Channel(pixel, 24), 255) << "the finished image is opaque";
    // Executing the pass attaches the main renderer to itself.
    EXPECT_EQ(Viewport->Main.Attached, &Viewport->Main) << "a post pass attaches its renderer";
}

// In OpaqueSaturation, (200, 100, 50) becomes (159, 109, 84), each channel halfway to the grey of
// about 118 that Rec. 709 luminance weights give. In EmissiveAddsWithBlur, 0x103000 is added to
// 0x204060 channel by channel, giving 0x307060.
INSTANTIATE_TEST_SUITE_P(
    GLPixels, GLDeferredComposite,
    ::testing::Values(
        TCompositeCase{"OpaqueOnly", 0xFFC86432, 0, 0, 0, {0, 1.5f, 0}, 0, 0xFFC86432},
        TCompositeCase{"OpaqueSaturation", 0xFFC86432, 0, 0, 0, {0.5f, 0, 0}, 0, 0xFF9F6D54},
        TCompositeCase{"SaturationAtTheThresholdIsSkipped", 0xFFC86432, 0x66330000, 0xFF000000, 0,
                       {0.001f, 0.001f, 0.001f}, 0, 0xFFC86432},
        // accum (0.2, 0, 0) with weight 0.4 is red 0.5, mixed half and half over blue.
        TCompositeCase{"TranslucentWeight", 0xFF0000FF, 0x66330000, 0xFF800000, 0, {0, 0, 0}, 0, 0xFF40007F},
        TCompositeCase{"TranslucentSaturation", 0xFF0000FF, 0x66331A00, 0xFFFF0000, 0, {0, 1.5f, 0}, 0, 0xFF9A3D00},
        TCompositeCase{"MergedSaturation", 0xFF0000FF, 0x66331A00, 0xFF800000, 0, {0, 0, 2}, 0, 0xFF5213D0},
        TCompositeCase{"EmissiveAddsWithBlur", 0xFF204060, 0, 0, 0xFF103000, {0, 0, 0}, 2, 0xFF307060},
        TCompositeCase{"EmissiveIgnoredWithoutBlur", 0xFF204060, 0, 0, 0xFF103000, {0, 0, 0}, 0, 0xFF204060}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// An uploaded bitmap's first row is the texture's first row (t = 0), which a read-back shows last:
// the pass keeps texture rows where they are.
TEST_F(GLDeferredComposite, KeepsTheTextureOrientation) {
    // One red texel in the bitmap's first row, at column 1.
    TTextureBitmap albedo(Size, Size);
    albedo.Clear(0xFF000000);
    albedo.SetPixel(1, 0, 0xFFFF0000);
    albedo.UpdateTexture();
    auto none = UniformTexture(Size, Size, 0);
    Composite->SetAlbedo(&albedo.Texture());
    Composite->SetTranslucentAlbedo(&none->Texture());
    ExecutePass(*Viewport, *Composite);
    const auto frame = Viewport->Main.ReadBack();
    // Set VELODRA_PASS_PNG to a folder to keep this frame as composite.png.
    if (const char* dir = std::getenv("VELODRA_PASS_PNG")) frame->SaveToFile(std::string(dir) + "/composite.png");
    // That texel appears in the read-back's last row, while the read-back's first row stays black.
    EXPECT_EQ(frame->GetPixel(1, Size - 1), 0xFFFF0000u);
    EXPECT_EQ(frame->GetPixel(1, 0), 0xFF000000u);
}

TEST_F(GLDeferredComposite, EmissiveBlurIsClamped) {
    // Stored values are clamped to 0 .. 15: -3 becomes 0, 7 stays 7 and 16 becomes 15.
    for (auto [given, stored] : {std::pair{-3, 0}, {7, 7}, {16, 15}}) {
        Composite->SetEmissiveBlur(given);
        EXPECT_EQ(Composite->GetEmissiveBlur(), stored) << given;
    }
}

TEST_F(GLDeferredComposite, UploadsEnabledLightsUpToEight) {
    TVelodraContext& context = *Viewport->Main.Context;
    // Ten lights, each with an intensity equal to its index; light 2 is disabled.
    for (int i = 0; i < 10; ++i) {
        TVelodraShaderLight light;
        light.Enabled = i == 2 ? 0 : 1;
        light.Intensity = static_cast<float>(i);
        context.AddLight(light);
    }
    auto none = UniformTexture(Size, Size, 0);
    Composite->SetAlbedo(&none->Texture());
    Composite->SetTranslucentAlbedo(&none->Texture());
    ExecutePass(*Viewport, *Composite);
    const TCompositeShaderData& data = Composite->Material().FShaderData;
    // Enabled lights fill the slots in order and skip light 2. The slots hold intensities 0, 1, 3,
    // 4, 5, 6, 7, 8, and light 9 finds no slot left.
    EXPECT_EQ(data.NumberOfLights, 8);
    EXPECT_EQ(data.Lights[1].Intensity, 1.0f);
    EXPECT_EQ(data.Lights[2].Intensity, 3.0f) << "the disabled light takes no slot";
    EXPECT_EQ(data.Lights[7].Intensity, 8.0f) << "the tenth light is not uploaded";
    EXPECT_TRUE(Composite->Material().ShaderDataRegistered());
}

namespace {

// Every member of the block with the offset TCompositeShaderData gives it.
std::map<std::string, int> ExpectedOffsets() {
    // The block's layout lets a float fill the last four bytes of a vec3, so _GlobalIllum sits at
    // 12 after _VoxelCenter and _EmissiveBlur at 28 after _Saturation.
    std::map<std::string, int> offsets{{"_VoxelCenter", 0},   {"_GlobalIllum", 12}, {"_Saturation", 16},
                                       {"_EmissiveBlur", 28}, {"_VoxelSize", 32},   {"_ShadowLimit", 36},
                                       {"_Reflection", 40},   {"_NumberOfLights", 44}};
    // These are offsets inside one light, whose struct takes 144 bytes in the block.
    const std::pair<const char*, int> light[] = {
        {"_LightType", 0},          {"_Position", 16},           {"_Direction", 32},          {"_Ambient", 48},
        {"_Diffuse", 64},           {"_Specular", 80},           {"_Scattering", 96},         {"_SpotCutOff", 112},
        {"_SpotCosCutoff", 116},    {"_SpotExponent", 120},      {"_ConstantAttenuation", 124},
        {"_LinearAttenuation", 128}, {"_QuadraticAttenuation", 132}, {"_Intensity", 136}, {"_Enabled", 140}};
    // Repeated for every light slot: slot 2's _Intensity, for example, is at offsetof(Lights) + 2
    // * 144 + 136.
    for (int i = 0; i < CompositeMaxLights; ++i)
        for (const auto& [name, offset] : light)
            offsets["_Lights[" + std::to_string(i) + "]." + name] =
                static_cast<int>(offsetof(TCompositeShaderData, Lights)) + i * 144 + offset;
    return offsets;
}

// Compiles both shader texts and links them into one program. Deleting each shader right after
// attaching it only marks it, and the shader lives on while attached.
GLuint CompileAndLink() {
    const std::string texts[2] = {DeferredCompositeVertexShaderText(), DeferredCompositePixelShaderText()};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        const GLuint shader = glCreateShader(kinds[i]);
        const char* text = texts[i].c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_TRUE) << "stage " << i;
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

} // namespace

// The driver's block size must equal sizeof(TCompositeShaderData), the binding must be 0, and each
// member must sit at the offset the C++ struct gives it.
TEST_F(GLDeferredComposite, TheUniformBlockMatchesTheDriversReflection) {
    const GLuint program = CompileAndLink();
    const GLuint block = glGetUniformBlockIndex(program, "CompositeShaderData");
    ASSERT_NE(block, GL_INVALID_INDEX);
    GLint size = 0, binding = -1;
    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(size, static_cast<GLint>(sizeof(TCompositeShaderData)));
    EXPECT_EQ(binding, 0);
    for (const auto& [name, offset] : ExpectedOffsets()) {
        const char* names[1] = {name.c_str()};
        GLuint index = GL_INVALID_INDEX;
        // Member names are looked up in full, as in "_Lights[3]._Intensity".
        glGetUniformIndices(program, 1, names, &index);
        ASSERT_NE(index, GL_INVALID_INDEX) << name;
        GLint actual = -1;
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &actual);
        EXPECT_EQ(actual, offset) << name;
    }
    glDeleteProgram(program);
}

// The same layout check through glslang's reflection, run from the shader text alone, outside the
// GL fixture.
TEST(DeferredCompositeShader, TheUniformBlockMatchesGlslangsReflection) {
    auto reflection = ReflectUniformBlocks("velodra-composite.frag", DeferredCompositePixelShaderText());
    ASSERT_EQ(reflection.Status, 0) << reflection.Output;
    EXPECT_EQ(reflection.Sizes["CompositeShaderData"], static_cast<int>(sizeof(TCompositeShaderData)));
    for (const auto& [name, offset] : ExpectedOffsets()) {
        ASSERT_TRUE(reflection.Offsets.contains(name)) << name << " missing in:\n" << reflection.Output;
        EXPECT_EQ(reflection.Offsets[name], offset) << name;
    }
}

} // namespace velodra::test
