// The program cache: keyed on every stage, emptied of the programs of a shader that is released,
// and shader variables kept between draws that follow the program they are set on.
#include "GLTestSupport.hpp"

#include "context/ShaderVariables.hpp"

namespace velodra::test {

namespace {

using K = TContextShaderVariableKind;

std::string SolidPixelShader(const std::string& ARgba) {
    return "#version 430\nout vec4 o;\nvoid main() { o = vec4(" + ARgba + "); }\n";
}

// Paints every triangle blue, whatever the vertices carry.
const char* BlueGeometryShader() {
    return "#version 430\n"
           "layout(triangles) in;\n"
           "layout(triangle_strip, max_vertices = 3) out;\n"
           "out vec4 v_Color;\n"
           "void main() {\n"
           "  for (int i = 0; i < 3; ++i) { v_Color = vec4(0, 0, 1, 1); gl_Position = gl_in[i].gl_Position; EmitVertex(); }\n"
           "  EndPrimitive();\n"
           "}\n";
}

class GLProgramCache : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        MakeContext(4, 4);
        AddQuad(Vertices, Quad, -1, -1, 1, 1, TAlphaColors::Red);
    }

    // Draws the full-screen quad with the program the context holds (or AMaterial's) and returns
    // the centre pixel.
    TAlphaColor DrawCentre(TMaterial* AMaterial = nullptr) {
        EXPECT_TRUE(Context->BeginSceneRendering());
        Context->Clear(TClearTargets{TClearTarget::Color}, TAlphaColors::Black, 1, 0);
        Context->DrawTriangles(Vertices, Quad, AMaterial, 1);
        Context->EndSceneRendering();
        return Pixel(ReadFrame(), 2, 2);
    }

    TContextShader VertexShader{TContextShaderKind::VertexShader, "cache.vs", {GLSL(PassThroughVertexShader())}};
    TVertexBuffer Vertices{PositionColor()};
    TIndexBuffer Quad{0, TIndexFormat::UInt16};
};

GLfloat UniformFloat(const TShaderProgram& AProgram, const char* AName) {
    GLfloat value = -1;
    glGetUniformfv(AProgram.Prog(), glGetUniformLocation(AProgram.Prog(), AName), &value);
    return value;
}

} // namespace

TEST_F(GLProgramCache, AShaderRecompiledWithOtherTextRunsItsOwnProgram) {
    GLuint firstProgram = 0;
    {
        TContextShader red(TContextShaderKind::PixelShader, "material.ps", {GLSL(SolidPixelShader("1, 0, 0, 1"))});
        TCustomMaterial material(&VertexShader, &red);
        ASSERT_EQ(DrawCentre(&material), 0xFFFF0000u);
        ASSERT_NE(Context->GetProgram(&VertexShader, &red), nullptr);
        firstProgram = Context->GetProgram(&VertexShader, &red)->Prog();
    } // the material's pixel shader is released: its program goes with it
    // Drivers may give the next shader the released one's name (llvmpipe does not): a program left
    // in the cache under that name would then be taken for the new shader's.
    EXPECT_EQ(TVelodraContext::ProgramCount(), 0);
    EXPECT_EQ(glIsProgram(firstProgram), GL_FALSE);

    // The same material recompiled with other text; OpenGL may hand it the released shader's name.
    TContextShader green(TContextShaderKind::PixelShader, "material.ps", {GLSL(SolidPixelShader("0, 1, 0, 1"))});
    TCustomMaterial material(&VertexShader, &green);
    EXPECT_EQ(DrawCentre(&material), 0xFF00FF00u);
    EXPECT_EQ(TVelodraContext::ProgramCount(), 1);
}

TEST_F(GLProgramCache, ProgramsThatDifferOnlyInAnOptionalStageAreTwoPrograms) {
    TContextShader geometry(TContextShaderKind::GeometryShader, "blue.gs", {GLSL(BlueGeometryShader())});
    TContextShader pixel(TContextShaderKind::PixelShader, "colour.ps", {GLSL(VertexColorPixelShader())});
    // Each step binds its shaders, draws, and must show its own program's colour.
    struct TStep {
        TContextShader* Geometry;
        TAlphaColor Expected;
    };
    const TStep steps[] = {{nullptr, 0xFFFF0000u}, {&geometry, 0xFF0000FFu}, {nullptr, 0xFFFF0000u}};
    for (const TStep& step : steps) {
        Context->SetShaders(&VertexShader, step.Geometry, &pixel, nullptr, nullptr);
        EXPECT_EQ(DrawCentre(), step.Expected) << (step.Geometry ? "with" : "without") << " the geometry shader";
    }
    EXPECT_EQ(TVelodraContext::ProgramCount(), 2);
    // The pair's program is the one without the geometry stage.
    TShaderProgram* pair = Context->GetProgram(&VertexShader, &pixel);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->Key().Geometry, 0u);

    // Releasing the geometry shader frees only the program that used it.
    TVelodraContext::ReleaseProgramsOf(geometry);
    EXPECT_EQ(TVelodraContext::ProgramCount(), 1);
    EXPECT_EQ(Context->GetProgram(&VertexShader, &pixel), pair);
}

TEST_F(GLProgramCache, AKeptVariableFollowsTheProgramItIsSetOn) {
    // "tint" has another slot and another location in each program.
    const std::string tinted = "#version 430\nuniform float _offset;\nuniform float _tint;\nout vec4 o;\n"
                               "void main() { o = vec4(_tint + _offset, 0, 0, 1); }\n";
    TContextShader first(TContextShaderKind::PixelShader, "first.ps",
                         {GLSL(tinted, {{"offset", K::Float}, {"tint", K::Float}})});
    TContextShader second(TContextShaderKind::PixelShader, "second.ps",
                          {GLSL("#version 430\nuniform float _tint;\nout vec4 o;\nvoid main() { o = vec4(0, _tint, 0, 1); }\n",
                                {{"tint", K::Float}})});
    TShaderVariableRef tint("tint");
    const TVector3D full(1, 0, 0, 0);
    const TVector3D half(0.5f, 0, 0, 0);

    Context->SetShaders(&VertexShader, &first);
    TShaderProgram* firstProgram = TVelodraContext::GetCurrentProgram();
    ASSERT_NE(firstProgram, nullptr);
    Context->SetShaderVariable(tint, &full, 1);
    EXPECT_EQ(tint.SlotIn(*firstProgram).Index, 1);
    EXPECT_EQ(DrawCentre(), 0xFFFF0000u);

    Context->SetShaders(&VertexShader, &second);
    TShaderProgram* secondProgram = TVelodraContext::GetCurrentProgram();
    ASSERT_NE(secondProgram, nullptr);
    Context->SetShaderVariable(tint, &half, 1);
    EXPECT_EQ(tint.SlotIn(*secondProgram).Index, 0);
    EXPECT_FLOAT_EQ(UniformFloat(*secondProgram, "_tint"), 0.5f);
    // The first program kept its own value: the kept slot did not write into the wrong program.
    EXPECT_FLOAT_EQ(UniformFloat(*firstProgram, "_tint"), 1.0f);
    EXPECT_FLOAT_EQ(UniformFloat(*firstProgram, "_offset"), 0.0f);

    // A name neither program declares is skipped, as by name.
    TShaderVariableRef missing("missing");
    EXPECT_NO_THROW(Context->SetShaderVariable(missing, &full, 1));
    EXPECT_FALSE(missing.SlotIn(*secondProgram).Valid());
}

} // namespace velodra::test
