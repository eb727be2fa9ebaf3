// The command line of velodra-view and velodra-demo: the file, --run-for, and what is wrong usage.
#include "ModelProgram.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

// The second argument says whether a file must be given: true as for the view, false as for the
// demo, which takes none.
TEST(WindowOptions, TheFileAndTheRunTime) {
    std::string error;
    // "--run-for" comes before the file here, so options and the file may appear in either order.
    const auto view = ParseWindowOptions({"--run-for", "2.5", "walk.vdm"}, true, error);
    ASSERT_TRUE(view) << error;
    EXPECT_EQ(view->File, "walk.vdm");
    EXPECT_DOUBLE_EQ(view->RunFor, 2.5);
    // With no arguments and no file expected, parsing succeeds and RunFor keeps 0.
    const auto demo = ParseWindowOptions({}, false, error);
    ASSERT_TRUE(demo) << error;
    EXPECT_EQ(demo->RunFor, 0.0) << "until the window is closed";
    // A file named like a number is a file.
    const auto numbered = ParseWindowOptions({"3"}, true, error);
    ASSERT_TRUE(numbered) << error;
    EXPECT_EQ(numbered->File, "3");
    // Background stays empty unless --background is given.
    EXPECT_FALSE(numbered->Background) << "the view's own";
    const auto white = ParseWindowOptions({"a.glb", "--background", "white"}, true, error);
    ASSERT_TRUE(white && white->Background) << error;
    // "white" gives opaque white, all four channels 0xFF.
    EXPECT_EQ(white->Background->Colour.ToAlphaColor(), 0xFFFFFFFFu);
}

// Each case must fail with exactly this text. A fresh error string per case keeps an earlier
// message from standing in for a later one.
TEST(WindowOptions, WrongUsageIsNamed) {
    const struct {
        std::vector<std::string> Arguments;
        bool FileExpected;
        const char* Error;
    } cases[] = {
        {{}, true, "no model file given"},
        {{"a.vdm", "b.vdm"}, true, "unexpected argument b.vdm"},
        {{"a.vdm"}, false, "unexpected argument a.vdm"},
        {{"a.vdm", "--run-for"}, true, "--run-for needs a value"},
        {{"a.vdm", "--run-for", "0"}, true, "invalid value \"0\" for --run-for"},
        {{"a.vdm", "--run-for", "-1"}, true, "invalid value \"-1\" for --run-for"},
        {{"a.vdm", "--run-for", "inf"}, true, "invalid value \"inf\" for --run-for"},
        {{"a.vdm", "--run-for", "2s"}, true, "invalid value \"2s\" for --run-for"},
        {{"--fast", "a.vdm"}, true, "unknown option --fast"},
        {{"a.vdm", "--background"}, true, "--background needs a value"},
        {{"a.vdm", "--background", "grey"}, true, "invalid value \"grey\" for --background (white, sky or #RRGGBB)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseWindowOptions(c.Arguments, c.FileExpected, error)) << c.Error;
        // The cases show the rules: --run-for takes only a finite number above zero with nothing
        // after it, --background takes only white, sky or #RRGGBB, and a file given when none is
        // expected is an unexpected argument.
        EXPECT_EQ(error, c.Error);
    }
}

} // namespace
} // namespace velodra
