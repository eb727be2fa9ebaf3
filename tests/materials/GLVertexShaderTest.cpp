// The vertex programs compile on the real driver (llvmpipe), and the builder names the current context.
#include "VertexShaderCases.hpp"

#include "context/GLTestSupport.hpp"
#include "materials/ShaderData.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <utility>

namespace velodra::test {

namespace {

// Runs the vertex programs on a live GL context. Every VertexShaderCases combination must compile
// on the driver and link with a fragment stage from TVaryingReader, and the linked program's
// ShaderData block must sit at binding 0 with the size of TVelodraShaderData. A drawing test
// renders an instanced quad through the context and reads the frame back, and a last test checks
// that the builder turns the context's vendor, renderer, version and extension strings into
// defines. TVaryingReader copies the vertex builder's defines and swaps VERTEXSHADER for
// FRAGMENTSHADER, so both stages declare the varyings under the same switches.
class GLVertexShader : public GLTest, public ::testing::WithParamInterface<TVertexShaderCase> {};

// The driver's verdict and log for one vertex shader text.
std::pair<bool, std::string> CompileVertexShader(const std::string& AText) {
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* source = AText.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE, length = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    // The verdict and log are already read, so the shader can go at once.
    glDeleteShader(shader);
    return {ok == GL_TRUE, log};
}

// A fragment stage that reads the varyings as the fragment builder declares them, under the vertex
// stage's defines, and writes AColor.
class TVaryingReader : public TVelodraGLSLNodeBuilder {
public:
    TVaryingReader(const TVelodraNodeBuilder& AVertex, std::string AColor)
        : TVelodraGLSLNodeBuilder(nullptr), FColor(std::move(AColor)) {
        // Copying the vertex stage's defines first keeps the switches that shape the varyings,
        // such as VARYING_STRUCTS, the same on both sides of the link.
        Defines = AVertex.Defines;
        RemoveDefine("VERTEXSHADER");
        AddDefine("FRAGMENTSHADER");
    }
    void InitDefines() override {}
    void CreateNodes() override {}
    std::string Text() {
        // Only the varyings and one output are declared, so FColor may read only vars members.
        return "#version 430\r\n" + TVelodraGLSLInOutNode(this, TVelodraGLSLInOutMode::VaryingIn).ToString() +
               "out vec4 o_Color;\r\nvoid main(){\r\n  o_Color = " + FColor + ";\r\n}\r\n";
    }

private:
    std::string FColor;
};

GLuint LinkProgram(const std::string& AVertexText, const std::string& AFragmentText, std::string& ALog) {
    const GLuint program = glCreateProgram();
    const std::pair<GLenum, const std::string*> stages[] = {{GL_VERTEX_SHADER, &AVertexText},
                                                             {GL_FRAGMENT_SHADER, &AFragmentText}};
    for (const auto& [kind, text] : stages) {
        const GLuint shader = glCreateShader(kind);
        const char* source = text->c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        // Compile results are not checked here; a failing stage shows up in the link status and
        // log. Deleting after attaching only marks the shader, and GL keeps it while the program
        // holds it.
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    ALog.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, ALog.data());
    return program;
}

TEST_P(GLVertexShader, CompilesOnTheDriver) {
    const std::string text = MaterialVertexShader(GetParam())->ToString();
    const auto [ok, log] = CompileVertexShader(text);
    EXPECT_TRUE(ok) << log << "\n" << text;
}

// The varyings match the fragment side's declaration, and the block sits at binding 0 with its size.
TEST_P(GLVertexShader, LinksWithTheFragmentSidesVaryings) {
    const auto shader = MaterialVertexShader(GetParam());
    std::string log;
    // The colour reads two vec4 varyings and a column of the mat3, so these take part in the link.
    const std::string color = "vars.v_Color0 + vars.v_VertPos + vec4(vars.v_TBN[0], 0.0)";
    const GLuint program = LinkProgram(shader->ToString(), TVaryingReader(*shader, color).Text(), log);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << log;
    const GLuint block = glGetUniformBlockIndex(program, "ShaderData");
    ASSERT_NE(block, GL_INVALID_INDEX);
    GLint size = 0, binding = -1;
    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_BINDING, &binding);
    // The driver's block size must equal the CPU record that is copied into it.
    EXPECT_EQ(size, static_cast<GLint>(sizeof(TVelodraShaderData)));
    EXPECT_EQ(binding, 0);
    EXPECT_NE(glGetAttribLocation(program, "a_Position"), -1);
    EXPECT_NE(glGetAttribLocation(program, "a_ModelMatrix"), -1);
    glDeleteProgram(program);
}

INSTANTIATE_TEST_SUITE_P(Combinations, GLVertexShader, ::testing::ValuesIn(VertexShaderCases()),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A quad on the left half, drawn with its instance matrix moving it right by one, identity view and
// projection in the block: it lands on the right half in its vertex colour.
class GLVertexProgram : public GLTest {};

TEST_F(GLVertexProgram, PlacesInstancesAndPassesTheirColour) {
    // An 8 by 4 frame: x 1 lies in the left half and x 6 in the right.
    TVelodraContext& context = MakeContext(8, 4);
    const auto shader = MaterialVertexShader();
    TTestMaterial material(shader->ToString(), TVaryingReader(*shader, "vars.v_Color0").Text());
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, TIndexFormat::UInt16);
    AddQuad(vertices, indices, -1, -1, 0, 1, TAlphaColors::Red);
    // With identity view and projection, the instance translation of one along x moves the quad
    // from the left half to the right half of clip space.
    const TMatrix3D instance = TMatrix3D::CreateTranslation(TPoint3D{1, 0, 0});
    TVelodraShaderData block{};
    block.ViewMatrix = TMatrix3D::Identity();
    block.ProjectionMatrix = TMatrix3D::Identity();

    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color}, TAlphaColors::Black, 1, 0);
    context.SetShaders(&material.Vertex, &material.Pixel);
    TShaderProgram* program = TVelodraContext::GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    // The block is registered on the program that SetShaders made current, then pushed before the
    // draw so the matrices reach the GPU.
    ASSERT_NE(program->RegisterUniformBuffer("ShaderData", &block, sizeof(block)), nullptr);
    program->PushUniformBuffers();
    context.DrawTriangles(vertices, indices, &material.Material, 1,
                          TVelodraDrawCommand{.InstanceCount = 1, .InstanceMatrices = &instance});
    context.EndSceneRendering();
    const auto frame = ReadFrame();
    // The left half stays at the clear colour, and the right half takes the vertex colour passed
    // through v_Color0.
    EXPECT_EQ(Pixel(frame, 1, 2), TAlphaColors::Black);
    EXPECT_EQ(Pixel(frame, 6, 2), TAlphaColors::Red);
}

class GLShaderBuilderDefines : public GLTest {};

TEST_F(GLShaderBuilderDefines, NameTheCurrentContext) {
    const auto shader = MaterialVertexShader();
    ASSERT_FALSE(shader->Vendor.empty());
    ASSERT_FALSE(shader->Extensions.empty());
    EXPECT_EQ(shader->Vendor, TVelodraContext::GetVendorName());
    // Defines are the upper-case forms of the context's strings.
    EXPECT_TRUE(shader->Defined(AsciiUpperCase(shader->Vendor)));
    EXPECT_TRUE(shader->Defined(AsciiUpperCase(shader->Renderer)));
    // Only the version's first word becomes a define, as the version string goes on after a space.
    const std::string version = shader->Version.substr(0, shader->Version.find(' '));
    EXPECT_TRUE(shader->Defined(AsciiUpperCase(version))) << shader->Version;
    for (const std::string& extension : shader->Extensions) {
        EXPECT_FALSE(extension.empty());
        // Each extension is a single word, so it can be a define name.
        EXPECT_EQ(extension.find(' '), std::string::npos);
        EXPECT_TRUE(shader->Defined(AsciiUpperCase(extension))) << extension;
    }
}

} // namespace

} // namespace velodra::test
