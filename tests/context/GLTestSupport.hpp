#pragma once
// GL test support: the OpenGL context class is registered once per test program, and each GL test
// gets real rendering on llvmpipe through EGL surfaceless (no display needed). Helpers make a
// texture context, simple shaders and vertex data, and read pixels back.
#include "context/ContextGLESWindows.hpp"
#include "context/GLCommon.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/context/Material.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/sys/MainThread.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velodra::test {

// Test programs start with the class registered (as a program does before its first form) and
// unregister it at exit, which destroys the shared context. They read the GL error queue in every
// build, release too, so that a fault the driver reports fails the test that caused it.
class GLEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        TMainThread::SetId(std::this_thread::get_id());
        TVelodraContext::SetErrorChecks(true);
        RegisterContextOpenGLWindows();
    }
    void TearDown() override { UnregisterContextOpenGLWindows(); }
};

// A GL test: the shared context is there, and a texture context of the size asked for can be made.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TVelodraContext::IsContextAvailable()) << "no OpenGL context (EGL surfaceless on llvmpipe)";
        ResetGLStates();
    }

    // The tests of a program share one OpenGL context: each starts from OpenGL's own defaults,
    // whatever the test before it left.
    static void ResetGLStates() {
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    void TearDown() override {
        Context.reset();
        Target.reset();
        TVelodraContext::ClearPrograms();
        gl::DrainErrors();
    }

    // A context rendering into a new texture bitmap of AWidth x AHeight.
    TVelodraContext& MakeContext(int AWidth, int AHeight, bool ADepthStencil = true) {
        Target = std::make_unique<TVelodraTextureBitmap>(AWidth, AHeight);
        Target->Style.Include(TTextureStyle::RenderTarget);
        auto context = TContextManager::CreateContextFromTexture(&Target->Texture(), TMultisample::None, ADepthStencil);
        Context.reset(static_cast<TVelodraContext*>(context.release()));
        return *Context;
    }

    // The frame read back through the context, top row first (BGRA as TAlphaColor values).
    std::vector<TAlphaColor> ReadFrame() {
        TBitmap frame(Context->Width(), Context->Height());
        EXPECT_TRUE(Context->CopyToBitmap(frame, TRect{0, 0, Context->Width(), Context->Height()}));
        std::vector<TAlphaColor> pixels;
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x) pixels.push_back(frame.GetPixel(x, y));
        return pixels;
    }
    TAlphaColor Pixel(const std::vector<TAlphaColor>& AFrame, int AX, int AY) const {
        return AFrame[static_cast<std::size_t>(AY * Context->Width() + AX)];
    }

    std::unique_ptr<TVelodraTextureBitmap> Target;
    std::unique_ptr<TVelodraContext> Context;
};

inline TContextShaderSource GLSL(const std::string& AText, std::vector<TContextShaderVariable> AVariables = {}) {
    return TContextShaderSource(TContextShaderArch::GLSL, AText, std::move(AVariables));
}

// Positions in clip space, one colour per vertex.
inline const char* PassThroughVertexShader() {
    return "#version 430\n"
           "in vec3 a_Position;\n"
           "in vec4 a_Color;\n"
           "out vec4 v_Color;\n"
           "void main() { v_Color = a_Color; gl_Position = vec4(a_Position, 1.0); }\n";
}

inline const char* VertexColorPixelShader() {
    return "#version 430\n"
           "in vec4 v_Color;\n"
           "out vec4 o_Color;\n"
           "void main() { o_Color = v_Color; }\n";
}

// A vertex-coloured quad from (ALeft, ABottom) to (ARight, ATop) in clip space, two triangles.
inline void AddQuad(TVertexBuffer& AVertices, TIndexBuffer& AIndices, float ALeft, float ABottom, float ARight,
                    float ATop, TAlphaColor AColor) {
    const auto first = AVertices.Length();
    AVertices.SetLength(first + 4);
    const TPoint3D corners[4] = {{ALeft, ABottom, 0}, {ARight, ABottom, 0}, {ARight, ATop, 0}, {ALeft, ATop, 0}};
    for (int i = 0; i < 4; ++i) {
        AVertices.SetVertex(first + i, corners[i]);
        AVertices.SetColor(0, first + i, AColor);
    }
    const auto at = AIndices.Length();
    AIndices.SetLength(at + 6);
    const std::uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) AIndices.SetIndex(at + i, static_cast<std::uint32_t>(first) + quad[i]);
}

inline TVertexFormats PositionColor() { return TVertexFormats{TVertexFormat::Vertex, TVertexFormat::Color0}; }

// A material of a program from AVertexText and APixelText (pass-through and vertex colour by default).
struct TTestMaterial {
    explicit TTestMaterial(const std::string& AVertexText = PassThroughVertexShader(),
                           const std::string& APixelText = VertexColorPixelShader())
        : Vertex(TContextShaderKind::VertexShader, "test.vs", {GLSL(AVertexText)}),
          Pixel(TContextShaderKind::PixelShader, "test.ps", {GLSL(APixelText)}) {}
    TContextShader Vertex;
    TContextShader Pixel;
    TCustomMaterial Material{&Vertex, &Pixel};
};

} // namespace velodra::test
