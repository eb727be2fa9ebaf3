// The demonstration in a real window (run under Xvfb): it draws frames into the window, the window
// shows the white sky, and closing it ends the loop cleanly.
#include "MainForm.hpp"
#include "ModelProgram.hpp"

#include "platform/image/Bitmap.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/WindowSystem.hpp"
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
    form->Close();
    EXPECT_NO_THROW(application.HandleMessage(0.0));
}

} // namespace
} // namespace velodra
