#include "platform/core/Text.hpp"

#include <gtest/gtest.h>

using namespace velodra;

namespace {

TEST(Text, SameTextIgnoresAsciiCaseOnly) {
    EXPECT_TRUE(SameText("ShaderData", "shaderDATA"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("Joint", "Joints"));
    EXPECT_FALSE(SameText("\xC3\xA4", "\xC3\x84")); // ä and Ä: not ASCII
    EXPECT_EQ(AsciiUpperCase("use_fog-1 \xC3\xA4"), "USE_FOG-1 \xC3\xA4");
    EXPECT_EQ(AsciiLowerCase(".VDM"), ".vdm");
}

TEST(Text, TrimRemovesControlCharactersAndBlanks) {
    EXPECT_EQ(Trim("  name\t\r\n"), "name");
    EXPECT_EQ(Trim("\x01 a b \x1F"), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(""), "");
}

TEST(Text, Utf16LengthCountsCodeUnits) {
    const struct {
        const char* Text;
        std::size_t Units;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA4" "b", 2},             // two-byte sequence: one unit
        {"\xE2\x82\xAC", 1},             // euro sign
        {"\xF0\x9F\x98\x80", 2},         // beyond the basic plane: a surrogate pair
        {"\xC3", 1},                     // cut-off sequence: one unit per byte
        {"\xE2\x82" "a", 3},
        {"\xFF\xFE", 2},                 // bytes that never start a sequence
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16Length(c.Text), c.Units) << c.Text;
}

} // namespace
