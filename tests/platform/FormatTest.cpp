/*
 * Checks the text helpers in Format.hpp: Format's placeholders, fixed-point text from FormatFloat
 * and FloatToFixed, shortest float text, Round and NarrowToFloat. The FormatTest fixture switches
 * the process to a decimal comma in SetUp and restores it in TearDown, so any output that followed
 * the locale would show up as a wrong character. Each case table builds all of its actual texts
 * when it is constructed, then compares each one with its literal.
 */
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <string>

using namespace velodra;

namespace {

// A C++ locale that writes "1.234,5": what a German user's machine does to careless number code.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The grouping "\3" puts a separator every three digits, so a stream using this facet would
    // write 1234567 as "1.234.567".
    std::string do_grouping() const override { return "\3"; }
};

// Every test of the suite runs with a decimal comma in both the C and the C++ global locale (the C
// part only where the machine has a German locale).
class FormatTest : public testing::Test {
protected:
    void SetUp() override {
        // A null name only asks for the current locale. The result is copied at once because a
        // later setlocale call may overwrite the text it points into.
        FPreviousC = std::setlocale(LC_ALL, nullptr);
        // Locale names differ between systems. The first of these spellings that the C library
        // accepts wins, and if none is accepted only the C++ locale carries the comma.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name)) {
                FCommaInC = true;
                break;
            }
        }
        // locale::global returns the locale it replaces, which is kept for TearDown. The new
        // locale owns the facet allocated here.
        FPreviousCpp = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    }
    void TearDown() override {
        // The C++ locale is restored before the C one. Making a named locale global also resets
        // the C locale, so the setlocale call must come last to leave the saved C state in place.
        std::locale::global(FPreviousCpp);
        std::setlocale(LC_ALL, FPreviousC.c_str());
    }

    // True only when a German C locale was installed. Checks on C-level output are meaningful only
    // then.
    bool FCommaInC = false;

private:
    std::string FPreviousC;
    std::locale FPreviousCpp;
};

// Actual holds text already produced by the call under test, and Expected is the literal it must
// equal.
struct FormatCase {
    std::string Actual;
    const char* Expected;
};

TEST_F(FormatTest, FillsPlaceholdersInOrder) {
    // %x writes uppercase hex as wide as the argument's type, so -1 as an int gives eight Fs and
    // an int16 of -2 gives FFFE. %% and a lone trailing % give a literal percent sign, and bools
    // print as True and False.
    const FormatCase cases[] = {
        {Format("%s[%d].%s", "joints", 3, "Position"), "joints[3].Position"},
        {Format("%d<>%d", 7, -12), "7<>-12"},
        {Format("FXAA-%d.fvs", std::int64_t{-9000000000}), "FXAA--9000000000.fvs"},
        {Format("%d%%", 50), "50%"},
        {Format("100%% %s", "done"), "100% done"},
        {Format("%x", 255), "FF"},
        {Format("%x", std::uint64_t{0xDEADBEEFCAFEull}), "DEADBEEFCAFE"},
        {Format("%x", -1), "FFFFFFFF"},                      // two's complement of the type passed
        {Format("%x", std::int16_t{-2}), "FFFE"},
        {Format("%x", std::int64_t{-1}), "FFFFFFFFFFFFFFFF"},
        {Format("%s", 0.1f), "0.1"},                         // a float prints as a float, not as its double
        {Format("%s", 0.1), "0.1"},
        {Format("%s|%s", true, false), "True|False"},
        {Format("%d", 2.5), "2"},                            // a real number for %d is rounded half to even
        {Format("%d", 3.5), "4"},
        {Format("trailing %", 1), "trailing %"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Actual, c.Expected);
}

TEST_F(FormatTest, NumberPlaceholderHasTwoDecimalsAPointAndNoGrouping) {
    // This probe proves the comma is really active in the C library. Without it, the %n
    // expectations below could pass only because the locale never changed.
    if (FCommaInC) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the German locale did not take effect";
    }
    // Ties go to the even digit only when they are exact in binary: 0.125 gives 0.12 and 0.375
    // gives 0.38. -0.001 rounds to 0.00 with no sign, and an integer argument such as 42 still
    // gets two decimals.
    const FormatCase cases[] = {
        {Format("%n", 1.0), "1.00"},
        {Format("%n", 1234567.891), "1234567.89"},
        {Format("%n", -0.5f), "-0.50"},
        {Format("%n", -0.001), "0.00"},   // no negative zero in shader text
        {Format("%n", 0.125), "0.12"},    // exact binary tie: to the even digit
        {Format("%n", 0.375), "0.38"},
        {Format("%n", 2.675), "2.67"},    // 2.675 is stored as 2.67499999...
        {Format("%n", 42), "42.00"},
        {Format("vec3(%n, %n, %n)", 0.25f, 1e6f, -3), "vec3(0.25, 1000000.00, -3.00)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Actual, c.Expected);
}

TEST_F(FormatTest, FormatFloatKeepsThePatternsDecimals) {
    // The decimal count comes from the zeros after the pattern's point, so "0.0000000" gives seven
    // decimals. A pattern of "0" gives none, and then 2.5 and 3.5 round to even: 2 and 4.
    const FormatCase cases[] = {
        {FormatFloat("0.0000000", 1.0 / 3.0), "0.3333333"},
        {FormatFloat("0.0000000", -2.0), "-2.0000000"},
        {FormatFloat("0.0000000", 12345678.5), "12345678.5000000"},
        {FormatFloat("0.0000", 0.00005), "0.0001"},
        {FormatFloat("0.0000", 1e-9), "0.0000"},
        {FormatFloat("0", 2.5), "2"},
        {FormatFloat("0", 3.5), "4"},
        {FloatToFixed(std::numeric_limits<double>::quiet_NaN(), 2), "NAN"},
        {FloatToFixed(-std::numeric_limits<double>::infinity(), 2), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Actual, c.Expected);
}

TEST_F(FormatTest, VeryLongFixedTextsAreComplete) {
    // The largest double has 309 integer digits; with a long pattern the text must still be whole.
    const std::string pattern = "0." + std::string(150, '0');
    // The pattern asks for 150 decimals, but the output keeps only 100. The expected length is
    // therefore 309 integer digits, 1 point and 100 decimals, which is 410 characters.
    const std::string text = FormatFloat(pattern, 1.7976931348623157e308);
    EXPECT_EQ(text.substr(0, 5), "17976");
    EXPECT_EQ(text.find('.'), 309u);
    EXPECT_EQ(text.size(), 309u + 1u + 100u); // decimals are capped at 100
    // With no decimals, 1.5 is a tie and goes to the even 2.
    EXPECT_EQ(FloatToFixed(1.5, -3), "2");    // a negative count means none
}

TEST(Round, GoesToTheNearestIntegerAndTiesToEven) {
    const struct {
        double Value;
        std::int64_t Expected;
    } cases[] = {{0.5, 0},  {1.5, 2},  {2.5, 2},   {3.5, 4},     {-0.5, 0},   {-1.5, -2},
                 {-2.5, -2}, {2.4999, 2}, {-2.6, -3}, {1e15 + 0.5, 1000000000000000}, {0.0, 0}};
    for (const auto& c : cases) EXPECT_EQ(Round(c.Value), c.Expected) << c.Value;
}

TEST(Round, RejectsWhatHasNoIntegerValue) {
    EXPECT_THROW(Round(std::nan("")), Exception);
    EXPECT_THROW(Round(std::numeric_limits<double>::infinity()), Exception);
    // 1e19 exceeds the int64 maximum of about 9.22e18, so like NaN and infinity it has no int64
    // result.
    EXPECT_THROW(Round(1e19), Exception);
}

TEST(NarrowToFloat, RoundsToNearestAndSaturatesBeyondFloats) {
    constexpr float Largest = std::numeric_limits<float>::max();
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    const struct {
        double Value;
        float Expected;
    } cases[] = {{0.1, 0.1f},
                 {-2.5, -2.5f},
                 {static_cast<double>(Largest) + 0x1p102, Largest}, // rounds down to the largest float
                 {static_cast<double>(Largest) + 0x1p103, Infinity}, // half way: to even, which is infinity
                 {-1e39, -Infinity},
                 {1e300, Infinity}};
    for (const auto& c : cases) EXPECT_EQ(NarrowToFloat(c.Value), c.Expected) << c.Value;
    // NaN is checked with isnan because NaN never compares equal, not even to itself.
    EXPECT_TRUE(std::isnan(NarrowToFloat(std::nan(""))));
}

TEST(FormatErrors, MismatchedPlaceholdersRaise) {
    // Format throws when placeholders and arguments do not match: too few arguments, a string for
    // %d or %n, a real for %x, or an unknown letter. It also throws for a real that %d cannot
    // round into an int64, such as NaN or 1e30.
    EXPECT_THROW(Format("%s and %s", "one"), EFormatError);
    EXPECT_THROW(Format("%d"), EFormatError);
    EXPECT_THROW(Format("%d", "seven"), EFormatError);
    EXPECT_THROW(Format("%x", 1.5), EFormatError);
    EXPECT_THROW(Format("%n", "1.5"), EFormatError);
    EXPECT_THROW(Format("%q", 1), EFormatError);
    EXPECT_THROW(Format("%d", std::nan("")), EFormatError);
    EXPECT_THROW(Format("%d", 1e30), EFormatError);
}

TEST(FloatTexts, ShortestTextsReadBack) {
    // The helper succeeds when from_chars reports no error. from_chars ignores the locale, so a
    // comma written by the helpers under test would stop the parse and fail the test.
    auto readBack = [](const std::string& text, auto& value) {
        return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
    };
    for (float f : {0.1f, 1.0f / 3.0f, 16777216.0f, 1e-7f, -2.5f}) {
        float back = 0.0f;
        ASSERT_TRUE(readBack(FloatToStrF(f), back)) << FloatToStrF(f);
        EXPECT_EQ(back, f) << FloatToStrF(f);
    }
    // -4.9e-324 is the smallest negative subnormal double, the hardest case for producing the
    // shortest text that still reads back exactly.
    for (double d : {0.1, 1.0 / 3.0, 1e300, -4.9e-324}) {
        double back = 0.0;
        ASSERT_TRUE(readBack(FloatToStr(d), back)) << FloatToStr(d);
        EXPECT_EQ(back, d) << FloatToStr(d);
    }
    EXPECT_EQ(FloatToStrF(0.1f), "0.1");
    // The shortest text of a whole float has no decimal point, so 1.0f gives "1".
    EXPECT_EQ(FloatToStrF(1.0f), "1");
}

} // namespace
