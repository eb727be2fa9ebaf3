// The viewport on a real window (run under Xvfb by the test list; skipped without a display): the
// shared context lives on the form's window, and a frame goes through the whole pipeline into the
// window's frame buffer and is presented. It must run in a process of its own: the shared context
// is made once per process.
#include "ViewportFixtures.hpp"

#include "viewport/Viewport.hpp"

#include "platform/ui/Application.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/WindowCanvas.hpp"

#include "platform/WindowPixels.hpp"

#include <cstdlib>

namespace velodra::test {

TEST(GLWindowedViewport, AFrameGoesThroughThePipelineIntoTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; the windowed test runs under xvfb-run";
    ASSERT_FALSE(TCustomContextWindows::SharedContext()) << "run this test in a process of its own";
    RegisterRenderers();
    {
        TApplication app;
        TForm* form = app.CreateForm<TForm>([](TComponent* owner) { return new TForm(owner); });
        ASSERT_FALSE(form->IsHeadless());
        auto* window = static_cast<GLFWwindow*>(form->Handle());
        form->Show();
        form->SetClientSize(64, 48);
        for (int i = 0; i < 50 && form->Canvas().Width() != 64; ++i) app.HandleMessage(0.02);
        auto* viewport = new TVelodraViewport(form);
        viewport->SetUseFixedFrameRate(false);
        ASSERT_TRUE(TCustomContextWindows::SharedContext()->OnWindow());
        viewport->SetColor(0xFF0000FF);
        auto* square = new TTestSquare(viewport, 0xFFFF0000);
        square->Position().SetPoint({0, -1, 0});
        square->SetParent(viewport);
        // Pending paints of the form first: the tick then presents its frame alone.
        while (app.ProcessMessages()) {
        }
        const int presents = form->Canvas().PresentCount();
        viewport->TimerTick();
        EXPECT_EQ(form->Canvas().PresentCount(), presents + 1) << "one frame, presented once";
        EXPECT_EQ(ShownPixel(window, 2, 2), 0xFF0000FFu) << "the background";
        EXPECT_EQ(ShownPixel(window, 32, 16), 0xFFFF0000u) << "the square, above the centre";
        EXPECT_EQ(ShownPixel(window, 32, 40), 0xFF0000FFu);
        // A window closed between frames: the next tick neither draws into it nor fails.
        form->Close();
        const int closed = form->Canvas().PresentCount();
        EXPECT_NO_THROW(viewport->TimerTick());
        EXPECT_EQ(form->Canvas().PresentCount(), closed);
        app.Run();
    }
    TVelodraContext::ClearPrograms();
    UnregisterContextOpenGLWindows();
}

} // namespace velodra::test
