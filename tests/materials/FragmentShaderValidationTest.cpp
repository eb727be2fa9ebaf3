// Every feature combination of the fragment program is valid GLSL: for glslangValidator, and for the
// driver (llvmpipe), which also links it with the vertex program of the same defines, so the varying
// struct of both stages must agree.
#include "FragmentShaderFixtures.hpp"

#include "GLShaderStage.hpp"

#include "context/GLTestSupport.hpp"
#include "viewport/PassFixtures.hpp"

#include <cstdio>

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

    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex.Shader);
    glAttachShader(program, pixel.Shader);
    glLinkProgram(program);
    GLint linked = GL_FALSE, length = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string linkLog(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, linkLog.data());
    EXPECT_EQ(linked, GL_TRUE) << vertex.Log << linkLog;
    glDeleteProgram(program);
    glDeleteShader(vertex.Shader);
    glDeleteShader(pixel.Shader);
}

INSTANTIATE_TEST_SUITE_P(Combinations, GLFragmentShader, ::testing::ValuesIn(FragmentDefineCases()), DefineCaseName);

} // namespace

} // namespace velodra::test
