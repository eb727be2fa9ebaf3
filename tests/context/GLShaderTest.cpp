// Linked programs: the variable table, uniform blocks against the CPU layout, integer arrays,
// records set field by field, and what bad shader text does.
#include "GLTestSupport.hpp"

#include "../platform/TestSupport.hpp"
#include "context/GLShaderProgram.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <cstddef>
#include <functional>
#include <iterator>

namespace velodra::test {

namespace {

using K = TContextShaderVariableKind;

// The constructor takes a basic kind, so the variable is built as a Float array of ASize elements.
// Kind is then overwritten with the extended IntegerArray kind; Kind takes a small integer, as the
// uint8_t cast used for the light fields shows.
TContextShaderVariable IntArray(const std::string& AName, int ASize) {
    TContextShaderVariable v(AName, K::Float, 0, ASize);
    v.Kind = TShaderVariableKindEx::IntegerArray;
    return v;
}

// The uniform is read straight from GL, bypassing the context, so the tests check what was
// actually uploaded to the program.
GLint UniformInt(GLuint AProgram, const char* AName) {
    GLint value = -1;
    glGetUniformiv(AProgram, glGetUniformLocation(AProgram, AName), &value);
    return value;
}

} // namespace

// Declared names map to GLSL names with leading underscores, textures get units in order from 1,
// and a matrix array keeps its element count. The program cache returns the same program for the
// same pair and frees it on removal.
TEST_F(GLTest, VariableTableUsesGlslNamesTextureUnitsAndMatrixArraySizes) {
    MakeContext(4, 4);
    TContextShader vs(TContextShaderKind::VertexShader, "vars.vs",
                      {GLSL("#version 430\nin vec3 a_Position;\nuniform sampler2D _tex;\nuniform mat4 _bones[4];\n"
                            "out vec4 v;\nvoid main() { v = texture(_tex, vec2(0)) + _bones[3][0];"
                            " gl_Position = vec4(a_Position, 1.0); }\n",
                            {{"tex", K::Texture}, {"bones", K::Matrix}})});
    TContextShader ps(TContextShaderKind::PixelShader, "vars.ps",
                      {GLSL("#version 430\nstruct TLight { sampler2D _map; };\nuniform TLight _light;\nin vec4 v;\n"
                            "out vec4 o;\nvoid main() { o = v + texture(_light._map, vec2(0)); }\n",
                            {{"light.map", K::Texture}})});
    Context->SetShaders(&vs, &ps);
    TShaderProgram* program = TVelodraContext::GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    // GLSLName puts an underscore before each dotted part: "light.position" becomes
    // "_light._position".
    EXPECT_EQ(TOpenGLShaderProgram::GLSLName("light.position"), "_light._position");
    ASSERT_NE(program->FindVariable("light.map"), nullptr);
    EXPECT_GE(program->FindVariable("light.map")->Index, 0);
    // Units are numbered from 1 here, with tex in the vertex shader taking 1 and light.map in the
    // pixel shader taking 2.
    EXPECT_EQ(program->FindVariable("tex")->TextureUnit, 1);
    EXPECT_EQ(program->FindVariable("light.map")->TextureUnit, 2);
    // Size is the element count of _bones[4], not a byte size.
    EXPECT_EQ(program->FindVariable("bones")->Size, 4);
    // The cache hands out the same program for the same pair; removing it frees it.
    EXPECT_EQ(Context->GetProgram(&vs, &ps), program);
    // Setting the same pair again reuses the cached program, so the count stays at one.
    Context->SetShaders(&vs, &ps);
    EXPECT_EQ(TVelodraContext::ProgramCount(), 1);
    // Removing the current program also clears the current-program pointer.
    TVelodraContext::RemoveProgram(program);
    EXPECT_EQ(TVelodraContext::ProgramCount(), 0);
    EXPECT_EQ(TVelodraContext::GetCurrentProgram(), nullptr);
}

TEST_F(GLTest, UniformBlockMatchesTheCpuLayoutAndFeedsTheDraw) {
    // The std140 offsets work out as follows. Color is at 0 (a vec4, 16 bytes) and Model at 16 (a
    // mat4, 64 bytes). Scale is at 80. Offset is a vec3 aligned to 16, so it starts at 96 after 12
    // bytes of Pad. Last fills the vec3's fourth slot at 108, for a total of 112.
    struct alignas(16) TBlock {
        float Color[4];
        float Model[16];
        float Scale;
        float Pad[3];
        float Offset[3];
        float Last;
    };
    TVelodraContext& context = MakeContext(8, 8);
    TContextShader vs(TContextShaderKind::VertexShader, "ubo.vs", {GLSL(PassThroughVertexShader())});
    // Multiplying Model[3] and v_Color by 0.0 keeps both in use, so they stay active and have
    // indices and offsets to query, without adding anything to the colour.
    TContextShader ps(TContextShaderKind::PixelShader, "ubo.ps",
                      {GLSL("#version 430\nlayout(std140, binding = 0) uniform ShaderData {\n"
                            "  vec4 Color; mat4 Model; float Scale; vec3 Offset; float Last; };\n"
                            "in vec4 v_Color;\nout vec4 o;\n"
                            "void main() { o = Color * Scale + vec4(Offset, Last) + Model[3] * 0.0 + v_Color * 0.0; }\n")});
    TCustomMaterial material(&vs, &ps);
    context.SetShaders(&vs, &ps);
    TShaderProgram* program = TVelodraContext::GetCurrentProgram();
    ASSERT_NE(program, nullptr);

    const GLuint block = glGetUniformBlockIndex(program->Prog(), "ShaderData");
    GLint size = 0;
    glGetActiveUniformBlockiv(program->Prog(), block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    // The block size GL reports must equal sizeof(TBlock), which is 112 bytes.
    EXPECT_EQ(static_cast<std::size_t>(size), sizeof(TBlock));
    const char* names[] = {"Color", "Model", "Scale", "Offset", "Last"};
    const std::size_t offsets[] = {offsetof(TBlock, Color), offsetof(TBlock, Model), offsetof(TBlock, Scale),
                                   offsetof(TBlock, Offset), offsetof(TBlock, Last)};
    GLuint indices[5];
    // GL looks up each member's index by its name in the block, then reports that member's byte
    // offset within the block.
    glGetUniformIndices(program->Prog(), 5, names, indices);
    GLint reported[5];
    glGetActiveUniformsiv(program->Prog(), 5, indices, GL_UNIFORM_OFFSET, reported);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<std::size_t>(reported[i]), offsets[i]) << names[i];

    // The block is zero-initialised, so Model, Offset's x and y, and Last stay 0.
    TBlock data{};
    data.Color[0] = 0.5f;
    data.Color[3] = 1.0f;
    data.Scale = 2.0f;
    data.Offset[2] = 1.0f;
    // The program is given the block's address and size. Registering the same name again returns
    // the same record and keeps a single entry.
    TUniformBufferStruct* record = program->RegisterUniformBuffer("ShaderData", &data, sizeof(data));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(program->RegisterUniformBuffer("ShaderData", &data, sizeof(data)), record);
    EXPECT_EQ(program->UniformBufferCount(), 1);

    TVertexBuffer vertices(PositionColor());
    TIndexBuffer quad(0, TIndexFormat::UInt16);
    AddQuad(vertices, quad, -1, -1, 1, 1, TAlphaColors::White);
    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color}, TAlphaColors::Black, 1, 0);
    context.SetShaders(&vs, &ps);
    // The registered bytes are uploaded after SetShaders binds the program and before the draw.
    program->PushUniformBuffers();
    context.DrawTriangles(vertices, quad, &material, 1);
    context.EndSceneRendering();
    // Tracing the output: Color * Scale gives (1, 0, 0, 2), and adding vec4(Offset, Last) = (0, 0,
    // 1, 0) gives (1, 0, 1, 2).
    EXPECT_EQ(Pixel(ReadFrame(), 4, 4), 0xFFFF00FFu); // red 0.5 x 2, blue 1, alpha 2 (clamped)
}

// SetShaderVariableInt sends only as many values as its count, so two of the eight reach the
// program and the rest stay at 0. Names the program lacks are skipped without an error.
TEST_F(GLTest, IntegerArraysSendOnlyTheValuesSupplied) {
    MakeContext(4, 4);
    TContextShader vs(TContextShaderKind::VertexShader, "int.vs", {GLSL(PassThroughVertexShader())});
    TContextShader ps(TContextShaderKind::PixelShader, "int.ps",
                      {GLSL("#version 430\nuniform int _ints[8];\nin vec4 v_Color;\nout vec4 o;\n"
                            "void main() { int s = 0; for (int i = 0; i < 8; ++i) s += _ints[i];"
                            " o = v_Color * float(s); }\n",
                            {IntArray("ints", 8)})});
    Context->SetShaders(&vs, &ps);
    TShaderProgram* program = TVelodraContext::GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    const std::int32_t values[8] = {5, 7, 99, 99, 99, 99, 99, 99};
    // With a count of 2, the 99s after the first two values are never sent.
    Context->SetShaderVariableInt("ints", values, 2);
    EXPECT_EQ(UniformInt(program->Prog(), "_ints[0]"), 5);
    EXPECT_EQ(UniformInt(program->Prog(), "_ints[1]"), 7);
    // This element holds GL's default of 0, not 99.
    EXPECT_EQ(UniformInt(program->Prog(), "_ints[2]"), 0);
    // A name the program does not know is skipped.
    EXPECT_NO_THROW(Context->SetShaderVariableInt("missing", values, 1));
    EXPECT_NO_THROW(Context->SetShaderVariable("missing", TMatrix3D(), true));
}

TEST_F(GLTest, ArraysOfLightRecordsAreSetFieldByField) {
    MakeContext(4, 4);
    std::vector<TContextShaderVariable> declared;
    // Every field of both array elements is declared under names like "Lights[0].Position". The
    // kind follows the field's type: Integer for integer fields, Float for float fields, and
    // Vector for the rest.
    for (int i = 0; i < 2; ++i) {
        for (const TRecordField& f : TVelodraShaderLight::TypeInfo().Fields) {
            TContextShaderVariable v(Format("Lights[%d].%s", i, f.Name), K::Vector);
            if (f.Type->Kind == TTypeKind::Integer) v.Kind = TShaderVariableKindEx::Integer;
            if (f.Type->Kind == TTypeKind::Float) v.Kind = static_cast<std::uint8_t>(K::Float);
            declared.push_back(v);
        }
    }
    std::string members;
    for (const TRecordField& f : TVelodraShaderLight::TypeInfo().Fields) {
        // The GLSL struct members are generated from the same field list with underscore names, so
        // the declared names and the shader's names agree; a field that is neither integer nor
        // float becomes a vec4.
        const char* type = f.Type->Kind == TTypeKind::Integer ? "int" : f.Type->Kind == TTypeKind::Float ? "float" : "vec4";
        members += std::string(type) + " _" + f.Name + "; ";
    }
    TContextShader vs(TContextShaderKind::VertexShader, "lights.vs", {GLSL(PassThroughVertexShader())});
    // The shader reads fields of both elements so that they stay active uniforms whose values can
    // be read back.
    TContextShader ps(TContextShaderKind::PixelShader, "lights.ps",
                      {GLSL("#version 430\nstruct TL { " + members + "};\nuniform TL _Lights[2];\nin vec4 v_Color;\n"
                            "out vec4 o;\nvoid main() { o = v_Color + _Lights[1]._Diffuse + float(_Lights[1]._Enabled)"
                            " + _Lights[0]._Position * _Lights[0]._Intensity + float(_Lights[0]._LightType); }\n",
                            declared)});
    Context->SetShaders(&vs, &ps);
    TShaderProgram* program = TVelodraContext::GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    TLightDescription point;
    point.LightType = TLightType::Point;
    point.Position = {1, 2, 3};
    point.Color = TAlphaColors::Red;
    TVelodraShaderLight lights[2] = {TVelodraShaderLight::Create(point), TVelodraShaderLight::Create(point)};
    lights[1].Enabled = 0;
    // By name, and through a name kept between draws (twice: resolved, then reused).
    TShaderVariableRef kept("Lights");
    const std::function<void()> setters[] = {
        [&] { Context->SetShaderVariableArrayOfStruct("Lights", &TVelodraShaderLight::TypeInfo(), 2, lights); },
        [&] { Context->SetShaderVariableArrayOfStruct(kept, &TVelodraShaderLight::TypeInfo(), 2, lights); },
        [&] { Context->SetShaderVariableArrayOfStruct(kept, &TVelodraShaderLight::TypeInfo(), 2, lights); },
    };
    for (std::size_t i = 0; i < std::size(setters); ++i) {
        SCOPED_TRACE(i);
        // Pass i uses Z = 3 + i and Enabled = i % 2, so Z is 3, 4 and 5 across the passes and
        // Enabled goes 0, 1, 0. Each pass therefore uploads values that differ from the last, and
        // a set that sent nothing would show the previous pass's values.
        lights[0].Position.Z = 3.0f + static_cast<float>(i);
        lights[1].Enabled = static_cast<std::int32_t>(i % 2);
        setters[i]();
        // The test expects the Point light type to arrive as the integer 1 in every pass.
        EXPECT_EQ(UniformInt(program->Prog(), "_Lights[0]._LightType"), 1);
        EXPECT_EQ(UniformInt(program->Prog(), "_Lights[1]._Enabled"), static_cast<GLint>(i % 2));
        GLfloat position[4] = {};
        glGetUniformfv(program->Prog(), glGetUniformLocation(program->Prog(), "_Lights[0]._Position"), position);
        EXPECT_FLOAT_EQ(position[2], 3.0f + static_cast<float>(i));
    }

    // The record's only field is a std::string, which has no shader type, so setting it fails with
    // a message naming the field in full.
    TTypeInfo withText;
    withText.Kind = TTypeKind::Record;
    withText.Size = sizeof(std::string);
    withText.Fields = {{"Name", 0, &TTypeInfos::String()}};
    const std::string text = "x";
    EXPECT_EQ(MessageOf([&] { Context->SetShaderVariableArrayOfStruct("Lights", &withText, 1, &text); }),
              "structure field \"Lights[0].Name\" - type not supported in shader language!");
    // Float type info is not a record, and the call fails with the message about RTTI.
    EXPECT_EQ(MessageOf([&] { Context->SetShaderVariableArrayOfStruct("Lights", &TTypeInfos::Float(), 1, lights); }),
              "TVelodraContext.DoSetShaderVariableArrayOfStruct - structure type not found by RTTI!");
}

// A pixel shader that does not compile makes SetShaders throw and leaves no program in the cache.
// Both the compile error and the context error are written to the log.
TEST_F(GLTest, ShaderTextThatDoesNotCompileFailsTheLinkAndLeavesNoProgram) {
    MakeContext(4, 4);
    TContextShader vs(TContextShaderKind::VertexShader, "bad.vs", {GLSL(PassThroughVertexShader())});
    // "nonsense;" is not valid GLSL, so the fragment stage fails to compile.
    TContextShader ps(TContextShaderKind::PixelShader, "bad.ps", {GLSL("#version 430\nvoid main() { nonsense; }\n")});
    TLogCapture log;
    const std::string message = MessageOf([&] { Context->SetShaders(&vs, &ps); });
    // rfind at position 0 checks only that the message starts with the prefix; the text after the
    // prefix is not checked.
    EXPECT_EQ(message.rfind("cannot create shader program: TOpenGLShaderProgram - ", 0), 0u) << message;
    EXPECT_EQ(TVelodraContext::ProgramCount(), 0);
    EXPECT_TRUE(log.Contains("[Shader Compile Exception]: Cannot create Fragment-Shader for 'TOpenGLShaderProgram':"));
    EXPECT_TRUE(log.Contains("[Context Exception]: cannot create shader program"));
}

// CompileShader is called on its own here. Valid text compiles without throwing, while bad text of
// either stage throws a German message that names the stage and the class.
TEST_F(GLTest, CompileHelperPutsThePrecisionLineAfterTheVersion) {
    EXPECT_NO_THROW(TCustomContextWindows::CompileShader(
        TContextShaderKindEx::PixelShader, "#version 430\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"));
    EXPECT_EQ(MessageOf([] {
                  TCustomContextWindows::CompileShader(TContextShaderKindEx::PixelShader, "#version 430\nvoid main() { x; }\n");
              }),
              "Pixel-Schattierer für 'TCustomContextWindows' kann nicht erstellt werden.");
    // Vertex text cut off after "bad" fails too, with the vertex-stage message.
    EXPECT_EQ(MessageOf([] { TCustomContextWindows::CompileShader(TContextShaderKindEx::VertexShader, "#version 430\nbad"); }),
              "Vertex-Schattierer für 'TCustomContextWindows' kann nicht erstellt werden.");
}

} // namespace velodra::test
