// The demonstration in a real window (run under Xvfb): it draws frames into the window, the window
// shows the white sky, a paused picture is not rendered again until something changes, and closing
// it ends the loop cleanly.
#include "MainForm.hpp"
#include "ModelProgram.hpp"

#include "platform/image/Bitmap.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/WindowSystem.hpp"
#include "environment/SmoothCameraController.hpp"
#include "scene/Model.hpp"
#include "viewport/Viewport.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace velodra {
namespace {

TEST(GLWindowedDemo, DrawsIntoItsWindowAndClosesCleanly) {
    TModelProgram::RegisterClasses();
    TWindowSystem::SetHeadless(false);
    TApplication application;
    TForm1* form = TModelProgram::CreateMainForm(application, false);
    ASSERT_NE(form->FModel, nullptr);
    form->Show();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (form->VelodraViewport1->FramesRendered() < 10 && std::chrono::steady_clock::now() < until)
        application.HandleMessage(0.05);
    EXPECT_GE(form->VelodraViewport1->FramesRendered(), 10);
    std::unique_ptr<TBitmap> shot = form->VelodraViewport1->MakeScreenshot();
    ASSERT_NE(shot, nullptr);
    const TAlphaColor corner = shot->GetPixel(2, 2);
    EXPECT_GT((corner >> 16) & 0xFF, 240u);
    EXPECT_GT(corner & 0xFF, 240u);

    // Paused, with nothing moving, the window is not redrawn tick after tick...
    const auto pump = [&application](double ASeconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(ASeconds);
        while (std::chrono::steady_clock::now() < end) application.HandleMessage(0.01);
    };
    form->TogglePause();
    pump(0.5);
    const std::int64_t paused = form->VelodraViewport1->FramesRendered();
    pump(1.5);
    EXPECT_EQ(form->VelodraViewport1->FramesRendered(), paused) << "frames rendered while nothing changed";
    // ...and it is on the next change: a step of the animation, a turn of the camera.
    form->StepFrame();
    pump(0.5);
    EXPECT_GT(form->VelodraViewport1->FramesRendered(), paused);
    const std::int64_t stepped = form->VelodraViewport1->FramesRendered();
    form->VelodraViewport1->GetDesignCameraController()->RotationAngle().SetPoint({0.0f, 30.0f, 0.0f});
    pump(0.5);
    EXPECT_GT(form->VelodraViewport1->FramesRendered(), stepped);
    form->Close();
    EXPECT_NO_THROW(application.HandleMessage(0.0));
}

} // namespace
} // namespace velodra
