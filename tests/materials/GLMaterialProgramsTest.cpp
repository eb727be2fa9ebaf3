// Every program the material layer prints, walked through the material's own settings: each pair
// passes glslangValidator, compiles and links on the driver, and its "ShaderData" block sits where
// the CPU record puts every member.
#include "GLShaderStage.hpp"
#include "MaterialFixtures.hpp"
#include "ShaderDataOffsets.hpp"

#include "context/GLTestSupport.hpp"
#include "viewport/PassFixtures.hpp"

#include <cstdio>
#include <fstream>
#include <functional>

namespace velodra::test {
namespace {

// A named set of material settings. Name becomes the tail of each test name, and Apply changes a
// freshly made source before its bitmaps are updated.
struct TSettingsCase {
    const char* Name;
    // Takes the whole source rather than only the material, so that a case can also reach the
    // vertex and fragment node builders, as the point-sprite case does.
    std::function<void(TVelodraDefaultMaterialSource&)> Apply;
};

using M = TVelodraDefaultMaterial;

// One feature set on top of a shading model.
const std::vector<TSettingsCase>& FeatureCases() {
    // Built once, on the first call, and kept static, so TProgramCase entries can hold pointers
    // into this vector for the whole run.
    static const std::vector<TSettingsCase> cases = {
        {"Plain", [](auto&) {}},
        {"Unlit", [](auto& s) { s.Material().SetUseLighting(false); }},
        {"Textured", [](auto& s) { s.Material().SetUseLighting(true); s.Material().SetUseTexture0(true); }},
        {"VertexColorSpecular",
         [](auto& s) { s.Material().SetUseLighting(true); s.Material().SetUseVertexColor(true); s.Material().SetUseSpecular(true); }},
        {"NormalMapping",
         [](auto& s) { s.Material().SetUseLighting(true); s.Material().SetUseTexture0(true); s.Material().SetUseNormalMapping(true); }},
        {"ParallaxAndSpecularMap",
         [](auto& s) {
             // A reference, so each setter below changes the source's own material rather than a
             // copy.
             M& m = s.Material();
             m.SetUseLighting(true);
             m.SetUseNormalMapping(true);
             m.SetUseParallaxOcclusion(true);
             m.SetUseSpecularMapping(true);
         }},
        {"AlphaCutoffColorKeyTranslucent",
         [](auto& s) { s.Material().SetUseAlphaCutoff(true); s.Material().SetUseColorClipping(true); }},
        {"ShadowsAndReflections",
         [](auto& s) { s.Material().SetUseLighting(true); s.Material().SetShadows(true); s.Material().SetReflections(true); s.Material().SetRefractions(true); }},
        {"VarianceShadowsEnvironmentDepth",
         [](auto& s) {
             M& m = s.Material();
             m.SetUseLighting(true);
             m.SetShadowMethod(TVelodraShadowMethod::VarianceShadowMapping);
             m.SetShadows(true);
             m.SetEnvironment(true);
             m.SetDepthMapping(true);
         }},
        {"DisplacementEmissiveToneMapped",
         [](auto& s) {
             M& m = s.Material();
             m.SetUseLighting(true);
             m.SetUseDisplacementMapping(true);
             m.SetUseEmissiveTexture(true);
             m.SetTonemapping(TTonemapping::tmUncharted2);
         }},
        {"PBRTextures",
         [](auto& s) {
             M& m = s.Material();
             m.SetUseLighting(true);
             m.SetUseTexture0(true);
             m.SetUsePBRAlbedoTexture(true);
             m.SetUsePBRMetallicTexture(true);
             m.SetUsePBRRoughnessTexture(true);
             m.SetUsePBRAOTexture(true);
             m.SetUsePBREmissiveTexture(true);
         }},
        {"PointSpritesSecondTextureSet",
         [](auto& s) {
             // Both builders get the same two defines directly instead of through a material
             // setter. The casts give the braced list a single element type, which the range-for
             // over an initializer list needs.
             for (TVelodraNodeBuilder* b : {static_cast<TVelodraNodeBuilder*>(&s.Material().VSNode()),
                                            static_cast<TVelodraNodeBuilder*>(&s.Material().FSNode())}) {
                 b->AddDefine("USE_POINTSPRITE");
                 b->AddDefine("USE_TEXCOORD1");
             }
             s.Material().SetUseLighting(true);
             s.Material().SetUseTexture0(true);
         }},
    };
    return cases;
}

// One parameter of the suite: a shading model crossed with one feature set. Features points into
// the static vector of FeatureCases, so it stays valid for as long as the tests run.
struct TProgramCase {
    std::string Name;
    TVelodraShadingModel Model;
    const TSettingsCase* Features;
};

// Crosses the four models with the twelve feature sets, giving 48 cases whose names join model and
// feature, for example "PhongUnlit". These names also serve as the gtest parameter names, so they
// must stay unique.
std::vector<TProgramCase> ProgramCases() {
    const std::pair<const char*, TVelodraShadingModel> models[] = {{"Lambert", TVelodraShadingModel::smLambert},
                                                                    {"Phong", TVelodraShadingModel::smPhong},
                                                                    {"BlinnPhong", TVelodraShadingModel::smBlinnPhong},
                                                                    {"PBR", TVelodraShadingModel::smPBR}};
    std::vector<TProgramCase> cases;
    for (const auto& [name, model] : models)
        for (const TSettingsCase& features : FeatureCases())
            cases.push_back({std::string(name) + features.Name, model, &features});
    return cases;
}

// The material of a case, its slots brought up to date and its texts printed.
std::unique_ptr<TVelodraDefaultMaterialSource> MaterialOf(const TProgramCase& ACase) {
    auto source = std::make_unique<TVelodraDefaultMaterialSource>(nullptr);
    // The shading model is set first, and the feature setters then run on top of it.
    source->Material().SetShadingModel(ACase.Model);
    ACase.Features->Apply(*source);
    source->UpdateDefaultBitmaps();
    return source;
}

// Tests run in parallel processes: each case writes a file of its own.
std::pair<int, std::string> Glslang(const std::string& ACase, const std::string& AStage, const std::string& AText) {
    // The stage suffix keeps a case's vertex and fragment files apart, and the case name keeps
    // apart the files of cases running in other processes.
    const std::string file = ::testing::TempDir() + "velodra-material-" + ACase + "." + AStage;
    // Binary mode writes the CR LF line ends exactly as printed. The temporary stream is closed at
    // the end of this statement, so the file is complete before the validator reads it.
    std::ofstream(file, std::ios::binary) << AText;
    // The stage is passed with -S instead of being left to the file extension. The test reads the
    // result as an exit status and a log, and expects status 0.
    auto result = RunCommand("glslangValidator -S " + AStage + " " + file);
    // The file is removed whether or not validation passed.
    std::remove(file.c_str());
    return result;
}

class GLMaterialProgram : public GLTest, public ::testing::WithParamInterface<TProgramCase> {};

// Two separate checks on the same texts: glslang's front end, then the driver's compiler and
// linker. EXPECT is used rather than ASSERT, so one failure still reports both stages' logs and
// the clean-up below still runs.
TEST_P(GLMaterialProgram, PassesGlslangAndLinksOnTheDriver) {
    const auto source = MaterialOf(GetParam());
    const std::string vertex = VertexTextOf(source->Material()), fragment = FragmentTextOf(source->Material());
    const auto [vertexStatus, vertexLog] = Glslang(GetParam().Name, "vert", vertex);
    EXPECT_EQ(vertexStatus, 0) << vertexLog;
    const auto [fragmentStatus, fragmentLog] = Glslang(GetParam().Name, "frag", fragment);
    EXPECT_EQ(fragmentStatus, 0) << fragmentLog;

    const TCompiledStage vs = CompileShaderStage(GL_VERTEX_SHADER, vertex);
    const TCompiledStage fs = CompileShaderStage(GL_FRAGMENT_SHADER, fragment);
    EXPECT_TRUE(vs.Compiled) << vs.Log;
    EXPECT_TRUE(fs.Compiled) << fs.Log;
    const TLinkedProgram program = LinkShaderStages(vs.Shader, fs.Shader);
    EXPECT_TRUE(program.Linked) << program.Log;
    // Deletion runs even after a failed compile or link, because the EXPECT checks above do not
    // return.
    glDeleteProgram(program.Program);
    glDeleteShader(vs.Shader);
    glDeleteShader(fs.Shader);
}

// The name generator returns Name, so each instance is reported under its model and feature names.
INSTANTIATE_TEST_SUITE_P(Materials, GLMaterialProgram, ::testing::ValuesIn(ProgramCases()),
                         [](const auto& AInfo) { return AInfo.param.Name; });

// Uses only the lit default material. The block layout is checked twice: by the driver's
// introspection, then by glslang's reflection of the same fragment text.
TEST_F(GLTest, TheMaterialsBlockSitsWhereTheCPURecordPutsEveryMember) {
    TVelodraDefaultMaterialSource source(nullptr);
    source.Material().SetUseLighting(true);
    const std::string vertex = VertexTextOf(source.Material()), fragment = FragmentTextOf(source.Material());
    const TCompiledStage vs = CompileShaderStage(GL_VERTEX_SHADER, vertex);
    const TCompiledStage fs = CompileShaderStage(GL_FRAGMENT_SHADER, fragment);
    const TLinkedProgram program = LinkShaderStages(vs.Shader, fs.Shader);
    ASSERT_TRUE(program.Linked) << program.Log;

    // Returns GL_INVALID_INDEX when the linked program has no active block of that name; ASSERT
    // stops the test there, because every query below needs a valid index.
    const GLuint block = glGetUniformBlockIndex(program.Program, "ShaderData");
    ASSERT_NE(block, GL_INVALID_INDEX);
    GLint size = 0, binding = -1;
    glGetActiveUniformBlockiv(program.Program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    glGetActiveUniformBlockiv(program.Program, block, GL_UNIFORM_BLOCK_BINDING, &binding);
    // The driver's block size must equal the CPU struct's size, so a buffer filled from
    // TVelodraShaderData covers the whole block.
    EXPECT_EQ(size, static_cast<GLint>(sizeof(TVelodraShaderData)));
    // Binding 0 is the point the render tests attach their buffer to with glBindBufferBase.
    EXPECT_EQ(binding, 0);
    for (const auto& [name, offset] : ExpectedShaderDataOffsets()) {
        const char* names[1] = {name.c_str()};
        GLuint index = GL_INVALID_INDEX;
        // Members are looked up one name at a time. A member the linker reports as inactive comes
        // back as GL_INVALID_INDEX, which stops the test with its name.
        glGetUniformIndices(program.Program, 1, names, &index);
        ASSERT_NE(index, GL_INVALID_INDEX) << name;
        GLint actual = -1;
        glGetActiveUniformsiv(program.Program, 1, &index, GL_UNIFORM_OFFSET, &actual);
        // Offsets are in bytes from the start of the block and are compared with the offsets the
        // CPU record uses.
        EXPECT_EQ(actual, offset) << name;
    }
    // glslang's reading of the same fragment text agrees.
    const TBlockReflection reflection = ReflectUniformBlocks("velodra-material-block-layout.frag", fragment);
    ASSERT_EQ(reflection.Status, 0) << reflection.Output;
    EXPECT_EQ(reflection.Sizes.at("ShaderData"), static_cast<int>(sizeof(TVelodraShaderData)));
    for (const auto& [name, offset] : ExpectedShaderDataOffsets()) {
        // Checked first because at() would throw on a missing name instead of reporting it.
        ASSERT_TRUE(reflection.Offsets.contains(name)) << name;
        EXPECT_EQ(reflection.Offsets.at(name), offset) << name;
    }
    glDeleteProgram(program.Program);
    glDeleteShader(vs.Shader);
    glDeleteShader(fs.Shader);
}

} // namespace
} // namespace velodra::test
