// The shared context's life in one process: registered more than once, shut down and started again,
// and a window that arrives after the shared context exists.
#include "GLTestSupport.hpp"

#include "platform/context/ContextManager.hpp"
#include "platform/core/Log.hpp"

namespace velodra::test {

namespace {

// Draws a quad of AColor over a blue clear into a new texture context and returns the centre pixel.
TAlphaColor DrawQuadAndReadCentre(TAlphaColor AColor) {
    TVelodraTextureBitmap target(16, 16);
    target.Style.Include(TTextureStyle::RenderTarget);
    auto context = TContextManager::CreateContextFromTexture(&target.Texture(), TMultisample::None, true);
    TTestMaterial shaders;
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, TIndexFormat::UInt16);
    AddQuad(vertices, indices, -0.5f, -0.5f, 0.5f, 0.5f, AColor);
    auto& engine = static_cast<TVelodraContext&>(*context);
    EXPECT_TRUE(engine.BeginSceneRendering());
    engine.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, TAlphaColors::Blue, 1.0f, 0);
    engine.DrawTriangles(vertices, indices, &shaders.Material, 1.0f);
    engine.EndSceneRendering();
    TBitmap frame(16, 16);
    EXPECT_TRUE(engine.CopyToBitmap(frame, TRect{0, 0, 16, 16}));
    context.reset();
    TVelodraContext::ClearPrograms();
    return frame.GetPixel(8, 8);
}

} // namespace

TEST_F(GLTest, RegisteringTwiceThenShuttingDownAndStartingAgainGivesAWorkingContext) {
    RegisterContextOpenGLWindows(); // the program's environment registered it already
    EXPECT_EQ(TContextManager::DefaultContextClass(), &ContextOpenGLWindowsClass());
    EXPECT_EQ(DrawQuadAndReadCentre(TAlphaColors::Red), TAlphaColors::Red);

    UnregisterContextOpenGLWindows();
    EXPECT_FALSE(TContextManager::IsRegistered(ContextOpenGLWindowsClass()));
    EXPECT_EQ(TCustomContextWindows::SharedContext(), nullptr);
    EXPECT_EQ(TCustomContextWindows::ContextListCount(), 0);

    RegisterContextOpenGLWindows();
    ASSERT_TRUE(TVelodraContext::IsContextAvailable()) << "a new start-up creates the shared context again";
    EXPECT_EQ(TCustomContextWindows::ContextListCount(), 1);
    EXPECT_EQ(DrawQuadAndReadCentre(TAlphaColors::Lime), TAlphaColors::Lime);
}

TEST_F(GLTest, AWindowArrivingAfterTheHeadlessSharedContextIsRefused) {
    ASSERT_NE(TCustomContextWindows::SharedContext(), nullptr);
    ASSERT_FALSE(TCustomContextWindows::SharedContext()->OnWindow());
    int notAWindow = 0; // refused before anything looks at it
    try {
        TCustomContextWindows::SetWindowHandle(&notAWindow);
        FAIL() << "the window was taken";
    } catch (const EContext3DException& e) {
        EXPECT_NE(std::string(e.what()).find("exists already without a window"), std::string::npos) << e.what();
    }
    EXPECT_EQ(TCustomContextWindows::WindowHandle(), nullptr);
    EXPECT_NO_THROW(TCustomContextWindows::SetWindowHandle(nullptr));
}

} // namespace velodra::test

namespace velodra::test {

// Draws read no error queue in release builds; in debug builds and tests the driver's own reports
// reach the log as they happen.
TEST_F(GLTest, TheDriversErrorReportsReachTheLog) {
    TLogCapture log;
    glEnable(0xFFFF); // not a capability: GL_INVALID_ENUM
    gl::DrainErrors();
    EXPECT_TRUE(log.Contains("<ERROR> OpenGL: ")) << "no report of the invalid capability";
}

} // namespace velodra::test
