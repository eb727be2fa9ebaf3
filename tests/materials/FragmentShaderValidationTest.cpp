// Every feature combination of the fragment program is valid GLSL: for glslangValidator, and for the
// driver (llvmpipe), which also links it with the vertex program of the same defines, so the varying
// struct of both stages must agree.
#include "FragmentShaderFixtures.hpp"

#include "GLShaderStage.hpp"

#include "context/GLTestSupport.hpp"
#include "viewport/PassFixtures.hpp"

#include <cstdio>
#include <fstream>

namespace velodra::test {

namespace {

class FragmentShaderGlslang : public ::testing::TestWithParam<TDefineCase> {};

TEST_P(FragmentShaderGlslang, PassesTheReferenceCompiler) {
    const std::string text = FragmentText(GetParam().Defines);
    const std::string file = ::testing::TempDir() + "velodra-fragment-" + GetParam().Name + ".frag";
    std::ofstream(file, std::ios::binary) << text;
    const auto [status, output] = RunCommand("glslangValidator -S frag " + file);
    EXPECT_EQ(status, 0) << output << "\n" << text;
    std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Combinations, FragmentShaderGlslang, ::testing::ValuesIn(FragmentDefineCases()), DefineCaseName);

class GLFragmentShader : public GLTest, public ::testing::WithParamInterface<TDefineCase> {};

TEST_P(GLFragmentShader, CompilesAndLinksWithTheVertexProgram) {
    const std::string fragment = FragmentText(GetParam().Defines);
    const TCompiledStage vertex = CompileShaderStage(GL_VERTEX_SHADER, VertexText(GetParam().Defines));
    const TCompiledStage pixel = CompileShaderStage(GL_FRAGMENT_SHADER, fragment);
    EXPECT_TRUE(pixel.Compiled) << pixel.Log << "\n" << fragment;

    const TLinkedProgram program = LinkShaderStages(vertex.Shader, pixel.Shader);
    EXPECT_TRUE(program.Linked) << vertex.Log << program.Log;
    glDeleteProgram(program.Program);
    glDeleteShader(vertex.Shader);
    glDeleteShader(pixel.Shader);
}

INSTANTIATE_TEST_SUITE_P(Combinations, GLFragmentShader, ::testing::ValuesIn(FragmentDefineCases()), DefineCaseName);

} // namespace

} // namespace velodra::test
