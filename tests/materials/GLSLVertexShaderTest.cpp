// The vertex program: its sections in order, what each define adds, and glslang's verdict and block
// layout for every combination that changes the text.
#include "ShaderDataOffsets.hpp"
#include "VertexShaderCases.hpp"

#include "materials/ShaderData.hpp"

#include "viewport/PassFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <map>

using namespace velodra;
using namespace velodra::test;

namespace {

// Positions of ATexts in AText, each after the one before; npos for the first missing.
std::vector<std::size_t> InOrder(const std::string& AText, std::initializer_list<const char*> ATexts) {
    // Prints the material vertex program from MaterialVertexShader and checks its text: the order
    // of its sections, the arrays in the shared structs, the builder's defines and block count,
    // the pieces each define adds that the plain program lacks, and that a reprint matches once a
    // define is removed again. Every case from VertexShaderCases is also written to a temporary
    // file and passed to glslangValidator, and glslang's reflection of ShaderData is compared with
    // the size and offsets of TVelodraShaderData. InOrder searches for each marker starting where
    // the previous one was found, so a marker out of order reports npos.
    std::vector<std::size_t> at;
    std::size_t from = 0;
    for (const char* t : ATexts) {
        // The search starts at the previous match's start, not its end, so neighbouring markers
        // may overlap.
        from = AText.find(t, from);
        at.push_back(from);
        // Stopping at the first miss avoids searching from npos; the result is then shorter than
        // ATexts but still ends in npos.
        if (from == std::string::npos) break;
    }
    return at;
}

TEST(GlslVertexShader, DefaultProgramPrintsItsSectionsInOrder) {
    const std::string text = MaterialVertexShader()->ToString();
    const std::string attributes =
        "in vec3 a_Position;\r\nin vec3 a_Normal;\r\nin vec4 a_Color;\r\nin vec4 a_Color1;\r\nin vec4 a_Color2;\r\n"
        "in vec4 a_Color3;\r\nin vec2 a_TexCoord0;\r\nin vec2 a_TexCoord1;\r\nin vec2 a_TexCoord2;\r\n"
        "in vec2 a_TexCoord3;\r\nin vec3 a_Binormal;\r\nin vec3 a_Tangent;\r\nin mat4 a_ModelMatrix;\r\n\r\n";
    const std::string varyings =
        "struct TVaryingStruct{\r\n  vec4 v_VertPos;\r\n  vec3 v_TransfVertPos;\r\n  vec4 v_WorldViewProjVertPos;\r\n"
        "  vec2 v_TexCoord0;\r\n  vec4 v_Color0;\r\n  mat3 v_TBN;\r\n  mat3 v_TBN_UT;\r\n  mat4 v_ModelMatrix;\r\n"
        "  float v_ClipDistance;\r\n};\r\nout TVaryingStruct vars;\r\n";
    const std::string locals =
        "struct TLocals{\r\n  vec4 Position;\r\n  vec4 TransfVertexPos;\r\n  vec4 WorldViewProjVertPos;\r\n"
        "  vec2 TexCoord0;\r\n  vec4 Color0;\r\n  vec3 Normal;\r\n  vec3 Tangent;\r\n  vec3 Binormal;\r\n"
        "  vec4 ClippingPlane;\r\n};\r\n\r\n";
    // rfind from position 0 can only match at the start, so the text must open with the version
    // line, two blank lines and the Light struct.
    EXPECT_EQ(text.rfind("#version 430\r\n\r\n\r\nstruct Light{\r\n  int _LightType;\r\n", 0), 0u);
    const auto at = InOrder(text, {"struct Light{", "struct Texture{", "struct Material{", "struct PassData{",
                                   locals.c_str(), attributes.c_str(),
                                   "layout (binding=0, std140) uniform ShaderData{\r\n", varyings.c_str(),
                                   "vec4 TransformModel(", "vec3 linearTosRGB(",
                                   "void VertexShader(inout TLocals DATA){\r\n\r\n}\r\n",
                                   "void main(){\r\n  TLocals LOCALS;\r\n\r\n"
                                   "  LOCALS.Position = vec4(a_Position, 1.0);\r\n",
                                   "  LOCALS.ClippingPlane = _ClippingPlane;\r\n", "  VertexShader(LOCALS);\r\n",
                                   "  vars.v_ClipDistance = "});
    // A missing or out-of-order marker leaves npos in at, and the full text is printed to find it.
    EXPECT_EQ(std::count(at.begin(), at.end(), std::string::npos), 0) << text;
    const std::string end =
        "  gl_Position = LOCALS.WorldViewProjVertPos;\r\n  vars.v_ModelMatrix = a_ModelMatrix;\r\n}\r\n";
    // The program ends by writing gl_Position and passing the instance matrix on to the varyings.
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(text.find("LOCALS.Displace"), std::string::npos);
    EXPECT_EQ(text.find("tex2D("), std::string::npos); // sampling wrappers only with textures
}

TEST(GlslVertexShader, SharedStructsDeclareTheirArrays) {
    const std::string text = MaterialVertexShader()->ToString();
    for (const char* member : {"  Texture _Texture[16];\r\n", "  mat4 _ShadowMapMatrix[8];\r\n",
                               "  Material _Material[1];\r\n  Light _Lights[32];\r\n  int _LightsCount;\r\n",
                               "  PassData _PassData[1];\r\n};\r\n\r\n"}) {
        EXPECT_NE(text.find(member), std::string::npos) << member;
    }
}

TEST(GlslVertexShader, BuilderDefinesAndFreshBlockNumbers) {
    const auto shader = MaterialVertexShader();
    for (const char* d : {"MSWINDOWS", "VERTEXSHADER", "VARYING_STRUCTS", "INOUTVARS"}) {
        EXPECT_TRUE(shader->Defined(d)) << d;
    }
    EXPECT_FALSE(shader->Defined("FRAGMENTSHADER"));
    // ShaderData is the only uniform block.
    EXPECT_EQ(shader->NumberOfUBOs, 1);
    EXPECT_EQ(shader->Globals->FindNode<TVelodraVariableNode>("_LightsCount", true)->Definition._Type,
              TVelodraShaderNodeVariableType::stInt);
    // The texture uniforms print before the block.
    shader->Globals->Uniforms->Textures->AddNew<TVelodraGLSLTextureUniformNode>("Texture0");
    const std::string text = shader->ToString();
    EXPECT_LT(text.find("uniform sampler2D _Texture0;"), text.find("uniform ShaderData"));
}

TEST(GlslVertexShader, DefinesAddTheirPiecesAndOnlyThem) {
    const struct {
        std::vector<const char*> Defines;
        std::vector<const char*> Pieces;
    } cases[] = {
        {{"USE_TEXCOORD2"},
         {"  vec2 v_TexCoord2;\r\n", "  vec2 TexCoord2;\r\n", "  LOCALS.TexCoord2 = a_TexCoord2;\r\n",
          "  vars.v_TexCoord2 = LOCALS.TexCoord2;\r\n"}},
        {{"USE_POINTSPRITE"},
         {"  vec4 v_ParticleSettings;\r\n  vec4 v_ParticleTimeInfo;\r\n", "gl_PointSize = ",
          "  vars.v_ParticleSettings = a_Color2;\r\n  vars.v_ParticleTimeInfo = a_Color3;\r\n"}},
        {{"DISPLACEMENT"},
         {"  vec4 Displace;\r\n", "texture(_DisplacementMapTexture, a_TexCoord0)",
          "  LOCALS.Position += LOCALS.Displace;\r\n", "vec4 tex2D(sampler2D tex, vec2 coord)"}},
        {{"DISPLACEMENT", "DISPLACE_VAR"}, {"  vec4 v_Displace;\r\n", "  vars.v_Displace = LOCALS.Displace;\r\n"}},
        {{"REFLECTION"},
         {"  vec4 v_ReflProjTextureCoords;\r\n",
          "  vars.v_ReflProjTextureCoords = (_PassData[0]._ReflectTextureMatrix * a_ModelMatrix) * "
          "LOCALS.Position;\r\n"}},
        {{"NORMALMAP"}, {"  LOCALS.Normal = normalize((a_ModelMatrix * vec4(a_Normal, 0.0)).xyz);\r\n"}},
        {{"USE_TEXTURE"}, {"vec4 texCube(samplerCube tex, vec3 coord)"}},
        {{"SHADOW"}, {"  TLocals LOCALS;\r\n\r\n\r\n  LOCALS.Position"}},
    };
    // Each piece must appear with its case's defines and be absent from plain, which has none
    // added, so every piece belongs to its define.
    const std::string plain = MaterialVertexShader()->ToString();
    for (const auto& c : cases) {
        const std::string text = MaterialVertexShader({"", c.Defines, {}})->ToString();
        for (const char* piece : c.Pieces) {
            EXPECT_NE(text.find(piece), std::string::npos) << c.Defines.front() << ": " << piece;
            EXPECT_EQ(plain.find(piece), std::string::npos) << piece;
        }
    }
    // Without NORMALMAP or POM the normal matrix comes from the model matrix's inverse.
    EXPECT_NE(plain.find("  mat3 NormalMatrix = mat3(transpose(inverse(a_ModelMatrix)));\r\n"), std::string::npos);
    // POM also leaves out the inverse-based normal matrix.
    EXPECT_EQ(MaterialVertexShader({"", {"POM"}, {}})->ToString().find("inverse("), std::string::npos);
}

TEST(GlslVertexShader, TheSameBuilderReprintsAfterDefinesChange) {
    const auto shader = MaterialVertexShader();
    const std::string before = shader->ToString();
    shader->AddDefine("USE_TEXCOORD1");
    EXPECT_NE(shader->ToString().find("vars.v_TexCoord1 = LOCALS.TexCoord1;"), std::string::npos);
    shader->RemoveDefine("USE_TEXCOORD1");
    // Removing the define restores exactly the earlier text, so a print keeps nothing from the one
    // before.
    EXPECT_EQ(shader->ToString(), before);
}

class GlslangVertexShader : public ::testing::TestWithParam<TVertexShaderCase> {};

TEST_P(GlslangVertexShader, Compiles) {
    // Each case writes its own file name, so the runs cannot overwrite each other's source.
    const std::string file = ::testing::TempDir() + "velodra-vertex-" + GetParam().Name + ".vert";
    // Binary mode writes the CRLF line ends as they are, without a second translation.
    std::ofstream(file, std::ios::binary) << MaterialVertexShader(GetParam())->ToString();
    // -S vert names the stage outright; status 0 means glslang accepted the text.
    const auto [status, output] = RunCommand("glslangValidator -S vert " + file);
    EXPECT_EQ(status, 0) << output;
    std::remove(file.c_str());
}

// The case name becomes the test name, so names must be unique and valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Combinations, GlslangVertexShader, ::testing::ValuesIn(VertexShaderCases()),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The block's std140 offsets are those of the material's CPU record, which it copies byte for byte.
TEST(GlslVertexShader, ShaderDataBlockLayoutMatchesGlslangsReflection) {
    auto reflection = ReflectUniformBlocks("velodra-vertex-layout.vert", MaterialVertexShader()->ToString());
    ASSERT_EQ(reflection.Status, 0) << reflection.Output;
    EXPECT_EQ(reflection.Sizes["ShaderData"], static_cast<int>(sizeof(TVelodraShaderData))) << reflection.Output;
    const std::map<std::string, int> expected = ExpectedShaderDataOffsets();
    for (const auto& [name, offset] : expected) {
        // ASSERT stops on a missing member before Offsets[name] would insert a zero entry for it.
        ASSERT_TRUE(reflection.Offsets.contains(name)) << name << " missing in:\n" << reflection.Output;
        EXPECT_EQ(reflection.Offsets[name], offset) << name;
    }
}

} // namespace
