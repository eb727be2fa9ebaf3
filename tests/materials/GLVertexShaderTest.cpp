// The vertex programs compile on the real driver (llvmpipe), and the builder names the current context.
#include "VertexShaderCases.hpp"

#include "context/GLTestSupport.hpp"
#include "platform/core/Text.hpp"

namespace velodra::test {

namespace {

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
    glDeleteShader(shader);
    return {ok == GL_TRUE, log};
}

TEST_P(GLVertexShader, CompilesOnTheDriver) {
    const std::string text = MaterialVertexShader(GetParam())->ToString();
    const auto [ok, log] = CompileVertexShader(text);
    EXPECT_TRUE(ok) << log << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Combinations, GLVertexShader, ::testing::ValuesIn(VertexShaderCases()),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

class GLShaderBuilderDefines : public GLTest {};

TEST_F(GLShaderBuilderDefines, NameTheCurrentContext) {
    const auto shader = MaterialVertexShader();
    ASSERT_FALSE(shader->Vendor.empty());
    ASSERT_FALSE(shader->Extensions.empty());
    EXPECT_EQ(shader->Vendor, TVelodraContext::GetVendorName());
    EXPECT_TRUE(shader->Defined(AsciiUpperCase(shader->Vendor)));
    EXPECT_TRUE(shader->Defined(AsciiUpperCase(shader->Renderer)));
    const std::string version = shader->Version.substr(0, shader->Version.find(' '));
    EXPECT_TRUE(shader->Defined(AsciiUpperCase(version))) << shader->Version;
    for (const std::string& extension : shader->Extensions) {
        EXPECT_FALSE(extension.empty());
        EXPECT_EQ(extension.find(' '), std::string::npos);
        EXPECT_TRUE(shader->Defined(AsciiUpperCase(extension))) << extension;
    }
}

} // namespace

} // namespace velodra::test
