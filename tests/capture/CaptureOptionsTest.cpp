// The command line of velodra-capture: defaults, every option, and arguments that are wrong.
#include "CaptureOptions.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velodra {
namespace {

TEST(CaptureOptions, DefaultsAndEveryOption) {
    std::string error;
    // With no arguments the parse succeeds with every default and leaves `error` untouched.
    const auto defaults = ParseCaptureOptions({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->OutDir, "capture");
    EXPECT_EQ(defaults->Width, 640);
    EXPECT_EQ(defaults->Height, 480);
    EXPECT_EQ(defaults->Fps, 30);
    EXPECT_EQ(defaults->Model, "") << "the demonstration";
    // The argument is the length of the animation that plays. At 0 the default 3 s is used: 3 × 30
    // = 90 frames, while 2.5 s gives 2.5 × 30 = 75.
    EXPECT_EQ(defaults->FrameCount(0.0), 90) << "3 s at 30 frames a second when nothing plays";
    EXPECT_EQ(defaults->FrameCount(2.5), 75) << "the length of the animation that plays";
    // Frame 45 at 30 frames a second starts at 45 / 30 = 1.5 s, since the default start is 0.
    EXPECT_DOUBLE_EQ(defaults->TimeOf(45), 1.5);

    const auto all = ParseCaptureOptions({"--model", "walk.vdm", "--out", "shots", "--width", "320", "--height", "200", "--fps", "24",
                                          "--start", "1.5", "--duration", "0.5", "--gif", "a.gif"},
                                         error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->OutDir, "shots");
    EXPECT_EQ(all->Width, 320);
    EXPECT_EQ(all->Height, 200);
    EXPECT_EQ(all->Gif, "a.gif");
    EXPECT_EQ(all->Model, "walk.vdm");
    // The given --duration 0.5 at --fps 24 gives 12 frames. The animation's 2.5 s is ignored.
    EXPECT_EQ(all->FrameCount(2.5), 12) << "a duration given wins over the animation's";
    // TimeOf adds the start to the frame's offset: 1.5 + 12 / 24 = 2.0 s.
    EXPECT_DOUBLE_EQ(all->TimeOf(12), 2.0);
    const auto soak = ParseCaptureOptions({"--frames", "36000", "--no-write"}, error);
    ASSERT_TRUE(soak);
    // --frames fixes the count whatever the animation's length.
    EXPECT_EQ(soak->FrameCount(2.5), 36000);
    EXPECT_TRUE(soak->NoWrite);
    EXPECT_FALSE(defaults->Camera) << "the framed view";
    EXPECT_FALSE(defaults->Background) << "the view's own";
}

TEST(CaptureOptions, TheFilesCameraAndTheBackground) {
    std::string error;
    const auto looks = ParseCaptureOptions({"--model", "walk.glb", "--camera", "1", "--background", "#3366cC"}, error);
    ASSERT_TRUE(looks) << error;
    EXPECT_EQ(looks->Camera, 1);
    ASSERT_TRUE(looks->Background);
    EXPECT_FALSE(looks->Background->Sky);
    // The hex digits may be in either case, and the alpha is always full (0xFF).
    EXPECT_EQ(looks->Background->Colour.ToAlphaColor(), 0xFF3366CCu);
    const struct {
        const char* Text;
        bool Sky;
        TAlphaColor Colour;
    } backgrounds[] = {{"white", false, 0xFFFFFFFFu}, {"sky", true, 0}, {"#000000", false, 0xFF000000u}};
    for (const auto& b : backgrounds) {
        const auto options = ParseCaptureOptions({"--background", b.Text}, error);
        ASSERT_TRUE(options && options->Background) << b.Text << ": " << error;
        EXPECT_EQ(options->Background->Sky, b.Sky) << b.Text;
        if (!b.Sky) {
            // A sky has no colour to compare, so its 0 in the table is never read.
            EXPECT_EQ(options->Background->Colour.ToAlphaColor(), b.Colour) << b.Text;
        }
    }
    EXPECT_EQ(TModelView::OfFile("walk.glb").Background->Colour.ToAlphaColor(), 0xFF808080u) << "a file: mid-grey";
    EXPECT_FALSE(TModelView::Demonstration().Background) << "the demonstration: its own white sky";
}

TEST(CaptureOptions, ACaptureHasAtMostADayOfFramesAtThirtyAFrameSecond) {
    // Up to the limit: a day at 30 frames a second, as frames or as a duration; --frames wins over a
    // duration, which then counts for nothing.
    const struct {
        // Each accepted case reaches the limit exactly: 86400 s × 30 and 1 × 2592000 s both give
        // 2,592,000 frames. The 1e300 duration is ignored because --frames 5 is given.
        std::vector<std::string> Arguments;
        long Frames;
    } accepted[] = {
        {{"--frames", "2592000"}, 2'592'000},
        {{"--duration", "86400"}, 2'592'000},
        {{"--fps", "1", "--duration", "2592000"}, 2'592'000},
        {{"--duration", "1e300", "--frames", "5"}, 5},
    };
    for (const auto& c : accepted) {
        std::string error;
        const auto options = ParseCaptureOptions(c.Arguments, error);
        ASSERT_TRUE(options) << error;
        // c.Arguments[1] names the case when it fails.
        EXPECT_EQ(options->FrameCount(0.0), c.Frames) << c.Arguments[1];
    }
    // An animation longer than that is cut, and says so.
    std::string error;
    const auto defaults = ParseCaptureOptions({}, error);
    // 1e7 s × 30 = 3e8 frames, which is cut to MaxFrames, and FramesCut says so. An infinite
    // length is cut the same way.
    EXPECT_EQ(defaults->FrameCount(1e7), TCaptureOptions::MaxFrames);
    EXPECT_TRUE(defaults->FramesCut(1e7));
    EXPECT_EQ(defaults->FrameCount(std::numeric_limits<double>::infinity()), TCaptureOptions::MaxFrames);
    // 86400 s gives exactly MaxFrames, which fits without a cut.
    EXPECT_FALSE(defaults->FramesCut(86400.0));
}

// The messages must match word for word, because the tool prints them as they are (see the tool's
// tests).
TEST(CaptureOptions, WrongArgumentsAreNamed) {
    const struct {
        std::vector<std::string> Arguments;
        const char* Error;
    } cases[] = {
        {{"--colour", "red"}, "unknown option --colour"},
        {{"--colour"}, "unknown option --colour"},
        {{"--width"}, "--width needs a value"},
        {{"--model", ""}, "invalid value \"\" for --model"},
        {{"--width", "0"}, "invalid value \"0\" for --width"},
        {{"--fps", "thirty"}, "invalid value \"thirty\" for --fps"},
        {{"--start", "-1"}, "invalid value \"-1\" for --start"},
        {{"--duration", "nan"}, "invalid value \"nan\" for --duration"},
        {{"--frames", "-5"}, "invalid value \"-5\" for --frames"},
        {{"frames"}, "unexpected argument frames"},
        {{"--no-write", "--gif", "x.gif"}, "--gif writes a file: it cannot go with --no-write"},
        {{"--model", "a.glb", "--camera", "first"}, "invalid value \"first\" for --camera (a camera's number, from 0)"},
        {{"--model", "a.glb", "--camera", "-1"}, "invalid value \"-1\" for --camera (a camera's number, from 0)"},
        {{"--camera", "0"}, "--camera looks through a camera of the model file: it needs --model"},
        {{"--background", "blue"}, "invalid value \"blue\" for --background (white, sky or #RRGGBB)"},
        {{"--background", "#12345"}, "invalid value \"#12345\" for --background (white, sky or #RRGGBB)"},
        {{"--background", "#12345g"}, "invalid value \"#12345g\" for --background (white, sky or #RRGGBB)"},
    };
    // Each case must fail to parse and leave exactly its own message in `error`. A fresh string
    // per case keeps an earlier message from leaking into the next case.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseCaptureOptions(c.Arguments, error)) << c.Error;
        EXPECT_EQ(error, c.Error);
    }
}

} // namespace
} // namespace velodra
