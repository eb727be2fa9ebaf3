// The shared context on a GLFW window (run under Xvfb by the test list; skipped without a display).
// It must run in a process of its own: the shared context is made once per process.
#include "GLTestSupport.hpp"
#include "platform/ui/NativeWindow.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>

namespace velodra::test {

TEST(GLWindowed, TheSharedContextLivesOnTheWindowAndRenders) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; the windowed test runs under xvfb-run";
    ASSERT_FALSE(TCustomContextWindows::SharedContext()) << "run this test in a process of its own";
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    ApplySharedContextWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "velodra", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    TCustomContextWindows::SetWindowHandle(window);
    {
        auto target = std::make_unique<TVelodraTextureBitmap>(32, 16);
        auto created = TContextManager::CreateContextFromTexture(&target->Texture(), TMultisample::None, true);
        auto& context = static_cast<TVelodraContext&>(*created);
        ASSERT_TRUE(TCustomContextWindows::SharedContext()->OnWindow());
        EXPECT_EQ(glfwGetCurrentContext(), window);
        TContextShader vs(TContextShaderKind::VertexShader, "w.vs", {GLSL(PassThroughVertexShader())});
        TContextShader ps(TContextShaderKind::PixelShader, "w.ps", {GLSL(VertexColorPixelShader())});
        TCustomMaterial material(&vs, &ps);
        TVertexBuffer vertices(PositionColor());
        TIndexBuffer indices(0, TIndexFormat::UInt16);
        AddQuad(vertices, indices, -1, 0, 1, 1, TAlphaColors::Red);
        ASSERT_TRUE(context.BeginSceneRendering());
        context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, TAlphaColors::Blue, 1, 0);
        context.DrawTriangles(vertices, indices, &material, 1);
        context.EndSceneRendering();
        TBitmap frame(32, 16);
        ASSERT_TRUE(context.CopyToBitmap(frame, TRect{0, 0, 32, 16}));
        EXPECT_EQ(frame.GetPixel(16, 2), TAlphaColors::Red);
        EXPECT_EQ(frame.GetPixel(16, 13), TAlphaColors::Blue);
        TVelodraContext::ClearPrograms();
    }
    // The registration is undone (and the shared context released) before the window goes.
    UnregisterContextOpenGLWindows();
    glfwDestroyWindow(window);
    // GLFW stays initialised until the process ends: terminating it unloads the GL driver, whose
    // still-referenced allocations would then be reported as leaks.
}

} // namespace velodra::test
