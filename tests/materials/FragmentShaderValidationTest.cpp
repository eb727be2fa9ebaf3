// Every feature combination of the fragment program is valid GLSL: for glslangValidator, and for the
// driver (llvmpipe), which also links it with the vertex program of the same defines, so the varying
// struct of both stages must agree.
#include "FragmentShaderFixtures.hpp"

#include "context/GLTestSupport.hpp"

#include <cstdio>

namespace velodra::test {

namespace {

class FragmentShaderGlslang : public ::testing::TestWithParam<TDefineCase> {};

TEST_P(FragmentShaderGlslang, PassesTheReferenceCompiler) {
    const std::string text = FragmentText(GetParam().Defines);
    const std::string file = ::testing::TempDir() + "velodra-fragment-" + GetParam().Name + ".frag";
    const std::string log = file + ".log";
    std::ofstream(file, std::ios::binary) << text;
    const int status = std::system(("glslangValidator -S frag " + file + " > " + log + " 2>&1").c_str());
    std::ifstream logFile(log);
    const std::string output((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << output << "\n" << text;
    std::remove(file.c_str());
    std::remove(log.c_str());
}

INSTANTIATE_TEST_SUITE_P(Combinations, FragmentShaderGlslang, ::testing::ValuesIn(FragmentDefineCases()), DefineCaseName);

// Compiles one stage; its log goes into ALog.
GLuint CompileStage(GLenum AKind, const std::string& AText, std::string& ALog) {
    const GLuint shader = glCreateShader(AKind);
    const char* source = AText.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    ALog += log;
    return shader;
}

class GLFragmentShader : public GLTest, public ::testing::WithParamInterface<TDefineCase> {};

TEST_P(GLFragmentShader, CompilesAndLinksWithTheVertexProgram) {
    const std::string fragment = FragmentText(GetParam().Defines);
    std::string log;
    const GLuint vertexShader = CompileStage(GL_VERTEX_SHADER, VertexText(GetParam().Defines), log);
    const GLuint fragmentShader = CompileStage(GL_FRAGMENT_SHADER, fragment, log);
    GLint compiled = GL_FALSE;
    glGetShaderiv(fragmentShader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE) << log << "\n" << fragment;

    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint linked = GL_FALSE, length = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string linkLog(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, linkLog.data());
    EXPECT_EQ(linked, GL_TRUE) << linkLog;
    glDeleteProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
}

INSTANTIATE_TEST_SUITE_P(Combinations, GLFragmentShader, ::testing::ValuesIn(FragmentDefineCases()), DefineCaseName);

} // namespace

} // namespace velodra::test
