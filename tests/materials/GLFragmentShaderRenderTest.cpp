// The fragment program drawn for real (llvmpipe): a full-screen quad whose hand-written vertex stage
// fills the varying struct with values that change across the quad, and a ShaderData block filled by
// hand at its std140 offsets. Each pixel is checked against the lighting, fog and cut-off rules.
#include "FragmentShaderFixtures.hpp"

#include "GLShaderStage.hpp"

#include "context/GLTestSupport.hpp"
#include "materials/GLSLDeclarations.hpp"

#include <array>
#include <cmath>
#include <cstring>

namespace velodra::test {

namespace {

constexpr int Width = 16;

// The ShaderData block as bytes, written at the offsets of its std140 layout.
class TShaderDataBytes {
public:
    TShaderDataBytes() : FBytes(6352, 0) {
        Float(5512, 1.0f); // _ShadingIntensity
        Float(5516, 1.0f); // _Brightness
        Vec4(Material + 112, {1, 0, 0, 0}); // _Features.x: opacity
        Vec4(Material + 32, {1, 1, 1, 1});  // _Diffuse
        for (int i = 0; i < 16; ++i) Vec4(Material + 144 + 32 * i + 16, {1, 1, 0, 0}); // _Tiling
    }
    static constexpr int Material = 240;
    static constexpr int Light0 = 896;

    void Float(int AOffset, float AValue) { std::memcpy(&FBytes[static_cast<std::size_t>(AOffset)], &AValue, 4); }
    void Int(int AOffset, std::int32_t AValue) { std::memcpy(&FBytes[static_cast<std::size_t>(AOffset)], &AValue, 4); }
    void Vec4(int AOffset, std::array<float, 4> AValue) {
        std::memcpy(&FBytes[static_cast<std::size_t>(AOffset)], AValue.data(), 16);
    }
    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

private:
    std::vector<std::uint8_t> FBytes;
};

// Across the quad t runs from 0 (left) to 1 (right): the eye distance is 600 t, the normal
// (0, 0, -t), the vertex colour's alpha t.
std::string QuadVertexShader(TVelodraNodeBuilder& AFragmentBuilder) {
    TVelodraGLSLInOutNode varyings(&AFragmentBuilder, TVelodraGLSLInOutMode::VaryingOut);
    return "#version 430\r\n" + varyings.ToString() +
           "layout (location = 0) in vec2 a_Position;\r\n"
           "void main(){\r\n"
           "  float t = a_Position.x * 0.5 + 0.5;\r\n"
           "  vars.v_VertPos = vec4(a_Position, 0.0, 1.0);\r\n"
           "  vars.v_TransfVertPos = vec3(0.0, 0.0, 600.0 * t);\r\n"
           "  vars.v_WorldViewProjVertPos = vec4(a_Position, 0.0, 1.0);\r\n"
           "  vars.v_TexCoord0 = vec2(t, 0.5);\r\n"
           "  vars.v_Color0 = vec4(1.0, 1.0, 1.0, t);\r\n"
           "  vars.v_TBN = mat3(vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, -t));\r\n"
           "  vars.v_TBN_UT = vars.v_TBN;\r\n"
           "  vars.v_ModelMatrix = mat4(1.0);\r\n"
           "  vars.v_ClipDistance = 1.0;\r\n"
           "  gl_Position = vec4(a_Position, 0.0, 1.0);\r\n"
           "}\r\n";
}

GLuint CompileShader(GLenum AKind, const std::string& AText) {
    const TCompiledStage stage = CompileShaderStage(AKind, AText);
    EXPECT_TRUE(stage.Compiled) << stage.Log << "\n" << AText;
    return stage.Shader;
}

class GLFragmentShaderRender : public GLTest {
protected:
    // Draws the quad (front facing, or wound the other way) with the program of ADefines into a
    // float target cleared to blue, and returns the red channel and alpha of the row, left to right
    // (blue stays where fragments were discarded).
    std::vector<std::array<float, 4>> Draw(const std::vector<std::string>& ADefines, const TShaderDataBytes& AData,
                                           bool ABackFacing = false) {
        auto builder = MakeFragmentShader(ADefines, false);
        const GLuint vertex = CompileShader(GL_VERTEX_SHADER, QuadVertexShader(*builder));
        const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, builder->ToString());
        const TLinkedProgram linked = LinkShaderStages(vertex, fragment);
        EXPECT_TRUE(linked.Linked) << linked.Log;
        const GLuint program = linked.Program;

        GLuint target = 0, frameBuffer = 0, block = 0, vertices = 0, layout = 0;
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, Width, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
        glGenFramebuffers(1, &frameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glViewport(0, 0, Width, 1);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);

        glGenBuffers(1, &block);
        glBindBuffer(GL_UNIFORM_BUFFER, block);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(AData.Bytes().size()), AData.Bytes().data(), GL_STATIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, block);
        const float front[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        const float back[] = {1, -1, -1, -1, 1, 1, -1, 1};
        glGenVertexArrays(1, &layout);
        glBindVertexArray(layout);
        glGenBuffers(1, &vertices);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, sizeof(front), ABackFacing ? back : front, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        glUseProgram(program);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        std::vector<std::array<float, 4>> row(Width);
        glReadPixels(0, 0, Width, 1, GL_RGBA, GL_FLOAT, row.data());
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glDeleteVertexArrays(1, &layout);
        for (GLuint buffer : {vertices, block}) glDeleteBuffers(1, &buffer);
        glDeleteFramebuffers(1, &frameBuffer);
        glDeleteTextures(1, &target);
        glDeleteProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return row;
    }

    static float T(int APixel) { return (static_cast<float>(APixel) + 0.5f) / Width; }
};

// One white directional light shining along +z (towards the quad's normal side when z < 0).
TShaderDataBytes LitByOneLight(float ADirectionZ) {
    TShaderDataBytes data;
    data.Int(5504, 1);                                                  // _LightsCount
    data.Int(TShaderDataBytes::Light0, 0);                              // directional
    data.Vec4(TShaderDataBytes::Light0 + 32, {0, 0, ADirectionZ, 1});   // _Direction
    data.Vec4(TShaderDataBytes::Light0 + 48, {0.2f, 0.2f, 0.2f, 1});    // _Ambient
    data.Vec4(TShaderDataBytes::Light0 + 64, {1, 1, 1, 1});             // _Diffuse
    data.Float(TShaderDataBytes::Light0 + 136, 1.0f);                   // _Intensity
    data.Vec4(TShaderDataBytes::Material + 16, {0.5f, 0.5f, 0.5f, 1});  // material _Ambient
    return data;
}

TEST_F(GLFragmentShaderRender, LambertTermFollowsTheNormalTowardsTheLight) {
    const auto row = Draw({"LIGHTING"}, LitByOneLight(1.0f));
    for (int x = 0; x < Width; ++x) {
        // ambient 0.5 * 0.2 + diffuse N.L, where N.L = t
        EXPECT_NEAR(row[x][0], 0.1f + T(x), 2e-3) << "pixel " << x;
        EXPECT_NEAR(row[x][3], 1.0f, 1e-6);
    }
}

TEST_F(GLFragmentShaderRender, BackFacesAreLitFromTheirOwnSide) {
    // The light shines onto the side the normal points away from.
    const auto front = Draw({"LIGHTING"}, LitByOneLight(-1.0f));
    const auto back = Draw({"LIGHTING"}, LitByOneLight(-1.0f), true);
    for (int x = 0; x < Width; ++x) {
        EXPECT_NEAR(front[x][0], 0.1f, 2e-3) << "front, pixel " << x;
        EXPECT_NEAR(back[x][0], 0.1f + T(x), 2e-3) << "back, pixel " << x;
    }
}

TEST_F(GLFragmentShaderRender, WithoutLightsALitSurfaceShowsOnlyItsEmissiveColour) {
    TShaderDataBytes data = LitByOneLight(1.0f);
    data.Int(5504, 0);                                               // _LightsCount
    data.Vec4(TShaderDataBytes::Material, {0.25f, 0.5f, 0.75f, 0.5f}); // _Emissive, scaled by its alpha
    for (const auto& pixel : Draw({"LIGHTING", "BLINNPHONG", "USE_SPECULAR"}, data)) {
        EXPECT_NEAR(pixel[0], 0.125f, 1e-5);
        EXPECT_NEAR(pixel[1], 0.25f, 1e-5);
        EXPECT_NEAR(pixel[2], 0.375f, 1e-5);
    }
}

TEST_F(GLFragmentShaderRender, PhysicallyBasedLightBrightensWithTheNormalTowardsIt) {
    TShaderDataBytes data = LitByOneLight(1.0f);
    data.Vec4(5680 + 656, {0, 0.25f, 0.75f, 1.0f}); // _PBRMetallic, _PBRRoughness, _PBRAO (after _ParallaxLevels)
    data.Vec4(208, {0, 0, -5, 1});                  // _EyePos
    data.Float(TShaderDataBytes::Material + 128, 32.0f); // _Shininess
    const auto row = Draw({"LIGHTING", "PBR"}, data);
    for (int x = 0; x < Width; ++x) {
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(row[x][c])) << "pixel " << x;
        if (x > 0) {
            EXPECT_GT(row[x][0], row[x - 1][0]) << "pixel " << x;
        }
    }
}

TEST_F(GLFragmentShaderRender, LinearFogBlendsByEyeDistance) {
    TShaderDataBytes data;
    data.Int(5520, 3);          // enabled, linear
    data.Float(5528, 100.0f);   // start
    data.Float(5532, 500.0f);   // end
    data.Vec4(5536, {0, 0, 0, 1});
    const auto row = Draw({}, data);
    for (int x = 0; x < Width; ++x) {
        const float distance = 600.0f * T(x);
        EXPECT_NEAR(row[x][0], std::clamp((500.0f - distance) / 400.0f, 0.0f, 1.0f), 2e-3) << "pixel " << x;
    }
    data.Int(5520, 2); // linear but not enabled: no fog
    for (const auto& pixel : Draw({}, data)) EXPECT_NEAR(pixel[0], 1.0f, 1e-6);
    data.Int(5520, 3);
    data.Float(5528, 300.0f); // start equal to end: no division by zero, a step at the end
    data.Float(5532, 300.0f);
    const auto step = Draw({}, data);
    for (int x = 0; x < Width; ++x) EXPECT_NEAR(step[x][0], 600.0f * T(x) < 300.0f ? 1.0f : 0.0f, 1e-6) << "pixel " << x;
}

TEST_F(GLFragmentShaderRender, AlphaCutoffDiscardsBelowItsThreshold) {
    TShaderDataBytes data;
    data.Vec4(TShaderDataBytes::Material + 80, {1.0f, 0.5f, 1.0f, 0}); // _AlphaCutoff (on, 0.5), _ToneMapExp
    const auto row = Draw({"USE_ALPHACUTOFF", "USE_VERTEXCOLOR"}, data);
    for (int x = 0; x < Width; ++x) {
        if (T(x) < 0.5f) {
            EXPECT_EQ(row[x], (std::array<float, 4>{0, 0, 1, 1})) << "discarded, pixel " << x;
        } else {
            EXPECT_NEAR(row[x][3], T(x), 2e-3) << "drawn, pixel " << x;
        }
    }
    data.Vec4(TShaderDataBytes::Material + 80, {0.01f, 0.5f, 1.0f, 0}); // switched off
    for (const auto& pixel : Draw({"USE_ALPHACUTOFF", "USE_VERTEXCOLOR"}, data)) EXPECT_NEAR(pixel[0], 1.0f, 1e-6);
}

} // namespace

} // namespace velodra::test
