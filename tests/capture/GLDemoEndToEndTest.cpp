// The demonstration end to end, headless: what a frame shows at controlled times, that the picture
// repeats every 3 s, a form shrunk to nothing, and a folder without the brick texture.
#include "FramePixels.hpp"
#include "MainForm.hpp"
#include "ModelCapture.hpp"
#include "ModelProgram.hpp"

#include "platform/image/Bitmap.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/WindowSystem.hpp"
#include "scene/Model.hpp"
#include "viewport/Viewport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace velodra {
namespace {

using test::Channel;
using test::IsWhite;
using test::Pixels;

bool IsRed(TAlphaColor C) { return Channel(C, 16) > 200 && Channel(C, 8) < 60 && Channel(C, 0) < 60; }
// Brick: reddish, lit (not black), not the white sky.
bool IsBrick(TAlphaColor C) { return Channel(C, 16) > 60 && Channel(C, 16) > Channel(C, 0) + 20 && !IsWhite(C); }

// Pixels that differ by more than a few steps in some channel (rotations are applied step by step, so
// a pose reached again may differ in the last bits).
int DifferentPixels(const std::vector<TAlphaColor>& A, const std::vector<TAlphaColor>& B) {
    int different = 0;
    for (std::size_t i = 0; i < A.size() && i < B.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(Channel(A[i], shift) - Channel(B[i], shift)) > 8) {
                ++different;
                break;
            }
    return different;
}

TEST(GLDemoEndToEnd, AFrameShowsTheWhiteSkyTheLitBricksAndThreeRedJointCubesOneUnitApart) {
    TModelCapture capture(640, 480);
    const TBitmap& frame = capture.RenderAt(0.0);
    for (const auto& [x, y] : {std::pair{4, 4}, {635, 4}, {4, 475}, {635, 475}, {320, 420}})
        EXPECT_TRUE(IsWhite(frame.GetPixel(x, y))) << x << ", " << y << ": the blank sky is white";
    // The camera at (0, 0, -5) sees one unit at depth 4.875 as about 119 pixels (the cubes' near
    // faces): the root at the centre, Bone1 one unit up the screen (-Y), Bone2 one unit left of it.
    const int unit = 119, half = 15;
    const std::pair<int, int> joints[] = {{320, 240}, {320, 240 - unit}, {320 - unit, 240 - unit}};
    for (const auto& [cx, cy] : joints) {
        int red = 0;
        for (int d = -half + 3; d <= half - 3; ++d)
            for (const auto& [x, y] : {std::pair{cx + d, cy - half}, {cx + d, cy + half}, {cx - half, cy + d}, {cx + half, cy + d}})
                for (int e = -2; e <= 2; ++e) red += IsRed(frame.GetPixel(x + (x == cx - half || x == cx + half ? e : 0),
                                                                           y + (y == cy - half || y == cy + half ? e : 0)));
        EXPECT_GT(red, 60) << "a red square outline around " << cx << ", " << cy;
    }
    // The bricks around the root, inside its cube and between the cubes.
    for (const auto& [x, y] : {std::pair{300, 280}, {345, 210}, {180, 110}})
        EXPECT_TRUE(IsBrick(frame.GetPixel(x, y))) << x << ", " << y << " " << std::hex << frame.GetPixel(x, y);
}

TEST(GLDemoEndToEnd, ThePictureRepeatsEveryThreeSecondsAndMovesBetween) {
    TModelCapture capture(160, 120);
    const std::vector<TAlphaColor> at = Pixels(capture.RenderAt(0.75));
    const std::vector<TAlphaColor> between = Pixels(capture.RenderAt(2.25));
    const std::vector<TAlphaColor> again = Pixels(capture.RenderAt(3.75));
    ASSERT_EQ(at.size(), again.size());
    EXPECT_LT(DifferentPixels(at, again), static_cast<int>(at.size() / 200)) << "the same pose 3 s later";
    EXPECT_GT(DifferentPixels(at, between), static_cast<int>(at.size() / 50)) << "another pose between";
}

TEST(GLDemoEndToEnd, AFormShrunkToNothingAndBackRendersOnWithoutRaising) {
    TModelCapture capture(160, 120);
    capture.RenderAt(0.1);
    capture.Form().SetClientSize(0, 0);
    EXPECT_NO_THROW(capture.RenderAt(0.2));
    capture.Form().SetClientSize(160, 120);
    const TBitmap& frame = capture.RenderAt(0.3);
    EXPECT_EQ(frame.Width(), 160);
    EXPECT_TRUE(IsWhite(frame.GetPixel(2, 2)));
}

TEST(GLDemoEndToEnd, WithoutTheBrickTextureTheFormStaysWithoutModelAndTheErrorIsReported) {
    const std::filesystem::path here = std::filesystem::current_path();
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / ("velodra-nobrick-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    std::filesystem::current_path(empty);
    std::string reported;
    {
        TModelProgram::RegisterClasses();
        TWindowSystem::SetHeadless(true);
        TApplication application;
        application.OnException = [&reported](std::exception_ptr AError) {
            try {
                std::rethrow_exception(AError);
            } catch (const std::exception& e) {
                reported = e.what();
            }
        };
        TForm1* form = TModelProgram::CreateMainForm(application, true);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->FModel, nullptr);
        ASSERT_NE(form->VelodraViewport1, nullptr);
        EXPECT_NO_THROW(form->VelodraViewport1->TimerTick());
    }
    std::filesystem::current_path(here);
    std::filesystem::remove_all(empty);
    EXPECT_NE(reported.find("brick-c.jpg"), std::string::npos) << reported;
}

} // namespace
} // namespace velodra
