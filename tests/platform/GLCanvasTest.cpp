// The GL side of the canvases on a real context: a headless canvas reads a texture back (upright),
// without a display, through an EGL surfaceless context of the test's own.
#include "platform/context/Texture.hpp"
#include "platform/ui/BitmapCanvas.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace velodra;

namespace {

// One surfaceless context for the process, made current on the test thread. It is never terminated:
// Mesa unloads its driver on eglTerminate, and the allocations it still holds would show as leaks.
void MakeContextCurrent() {
    static const bool made = [] {
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API)) return false;
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count != 1) return false;
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        return context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }();
    ASSERT_TRUE(made) << "no EGL surfaceless context (Mesa's EGL and llvmpipe are needed)";
}

class GLCanvas : public testing::Test {
protected:
    void SetUp() override { MakeContextCurrent(); }
    void TearDown() override {
        if (FName != 0) glDeleteTextures(1, &FName);
    }

    // A GL texture of AWidth x AHeight BGRA pixels given bottom row first, as OpenGL stores them.
    void MakeTexture(TTexture& ATexture, int AWidth, int AHeight, const std::vector<std::uint32_t>& ARowsBottomUp) {
        glGenTextures(1, &FName);
        glBindTexture(GL_TEXTURE_2D, FName);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, AWidth, AHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, ARowsBottomUp.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        ATexture.SetSize(AWidth, AHeight);
        ATexture.SetHandle(FName);
    }

    GLuint FName = 0;
};

TEST_F(GLCanvas, AHeadlessCanvasDrawsATextureUprightAndLeavesTheBindingAlone) {
    TTexture texture;
    // Bottom row red, top row blue: the picture's top is blue.
    MakeTexture(texture, 2, 2, {TAlphaColors::Red, TAlphaColors::Red, TAlphaColors::Blue, TAlphaColors::Blue});
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);

    TBitmapCanvas canvas(4, 4);
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(TAlphaColors::Black);
    canvas.DrawTexture(texture, {0, 0, 2, 2}, {0, 0, 4, 4}, 1.0f);
    canvas.EndScene();
    EXPECT_EQ(canvas.Bitmap().GetPixel(1, 0), TAlphaColors::Blue);
    EXPECT_EQ(canvas.Bitmap().GetPixel(1, 3), TAlphaColors::Red);

    GLint after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(static_cast<GLuint>(after), bound);
    glDeleteTextures(1, &bound);
    texture.SetHandle(0);
}

// At its own size on whole pixels (the viewport's frame) the texture's rows go straight into the
// canvas; a pixel that is not opaque still blends, and the picture stays upright.
TEST_F(GLCanvas, ATextureAtItsOwnSizeIsCopiedUprightAndBlendsWhereItIsNotOpaque) {
    TTexture texture;
    // Bottom row: red, half-transparent white; top row: blue, fully transparent.
    MakeTexture(texture, 2, 2, {TAlphaColors::Red, 0x80FFFFFFu, TAlphaColors::Blue, 0x00000000u});
    for (const float left : {0.0f, 2.0f}) {
        TBitmapCanvas canvas(4, 2);
        ASSERT_TRUE(canvas.BeginScene());
        canvas.Clear(TAlphaColors::Black);
        canvas.DrawTexture(texture, {0, 0, 2, 2}, {left, 0, left + 2, 2}, 1.0f);
        canvas.EndScene();
        const int x = static_cast<int>(left);
        EXPECT_EQ(canvas.Bitmap().GetPixel(x, 0), TAlphaColors::Blue) << "top row first";
        EXPECT_EQ(canvas.Bitmap().GetPixel(x + 1, 0), TAlphaColors::Black) << "transparent leaves the canvas";
        EXPECT_EQ(canvas.Bitmap().GetPixel(x, 1), TAlphaColors::Red);
        EXPECT_EQ(canvas.Bitmap().GetPixel(x + 1, 1) & 0x00FFFFFFu, 0x00808080u) << "half white over black";
        EXPECT_EQ(canvas.Bitmap().GetPixel(left > 0 ? 0 : 3, 0), TAlphaColors::Black) << "nothing beside it";
    }
    texture.SetHandle(0);
}

} // namespace
