// Compute programs on llvmpipe: a dispatch writes an image that later texture reads see, and a
// source that does not compile is refused with the driver's log, every time it is used.
#include "GLTestSupport.hpp"

#include "context/ComputeProgram.hpp"
#include "context/Texture.hpp"

namespace velodra::test {

TEST_F(GLTest, AComputeDispatchFillsAnImageWithItsUniform) {
    auto texture = CreateVelodraTexture();
    texture->SetSize(4, 4);
    texture->SetFormat(TPixelFormatEx::RGBA8, TPixelFormatEx::RGBA, TVelodraTextureDataType::dtUnsignedByte);
    texture->Initialize();
    // Local groups of 2 × 2 dispatched as 2 × 2 groups make 4 × 4 invocations, one for each texel
    // of the 4 × 4 texture.
    TComputeProgram program("fill", "#version 430\n"
                                    "layout(local_size_x = 2, local_size_y = 2) in;\n"
                                    "layout(rgba8, binding = 0) writeonly uniform image2D _Image;\n"
                                    "uniform vec4 _Colour;\n"
                                    "void main() { imageStore(_Image, ivec2(gl_GlobalInvocationID.xy), _Colour); }\n");
    program.Use();
    // The colour 1, 0, 0, 1 stored as rgba8 reads back as 255, 0, 0, 255.
    program.SetVector("_Colour", TVector3D(1.0f, 0.0f, 0.0f, 1.0f));
    program.BindImageRGBA8(0, texture.get(), 0);
    program.Dispatch(2, 2, 1);
    const std::vector<std::uint8_t> texels = texture->RequestTextureData();
    // 4 × 4 texels of 4 bytes each: 64 bytes.
    ASSERT_EQ(texels.size(), 4u * 4u * 4u);
    for (std::size_t i = 0; i < texels.size(); i += 4)
        EXPECT_EQ((std::vector<std::uint8_t>(texels.begin() + i, texels.begin() + i + 4)),
                  (std::vector<std::uint8_t>{255, 0, 0, 255}))
            << "texel " << i / 4;
    GLint bound = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
    EXPECT_EQ(bound, 0) << "the program is unbound after the dispatch";
}

TEST_F(GLTest, AComputeSourceThatDoesNotCompileIsRefusedWithTheDriversLog) {
    TComputeProgram program("broken", "#version 430\nlayout(local_size_x = 1) in;\nvoid main() { undeclared = 1; }\n");
    // Used twice: the second Use must fail with the same compile message again rather than pass or
    // report something else.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            program.Use();
            FAIL() << "a broken source was used";
        } catch (const std::exception& e) {
            const std::string message = e.what();
            // rfind at position 0 tests that the message starts with the prefix naming the
            // program; the driver's log after it must mention the undeclared name.
            EXPECT_EQ(message.rfind("compute program broken does not compile: ", 0), 0u) << message;
            EXPECT_NE(message.find("undeclared"), std::string::npos) << message;
        }
    }
    // A program that never compiled is never linked.
    EXPECT_FALSE(program.IsLinked());
}

} // namespace velodra::test
