/*
 * Checks TValue, a value that records the kind it was built with. The tests cover the kind each
 * constructor sets, and integer reads that widen freely but narrow only when the number fits. Any
 * read of another kind raises EInvalidCast. The text form writes a decimal point even under a
 * comma locale, and equality compares the kind as well as the content.
 */
#include "platform/core/Value.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>

using namespace velodra;

namespace {

TEST(Value, KeepsTheKindItWasGiven) {
    // The float and double constructors both produce Float, so TValue(1.5f) and TValue(1.5) report
    // the same kind. Colours built by FromAlphaColor get their own AlphaColor kind rather than
    // Int32 or Int64.
    const struct {
        TValue Value;
        TValueKind Kind;
    } cases[] = {
        {TValue(), TValueKind::Empty},
        {TValue(true), TValueKind::Boolean},
        {TValue(7), TValueKind::Int32},
        {TValue(std::int64_t{7}), TValueKind::Int64},
        {TValue(1.5f), TValueKind::Float},
        {TValue(1.5), TValueKind::Float},
        {TValue("text"), TValueKind::String},
        {TValue(TPointF(1, 2)), TValueKind::PointF},
        {TValue(TPoint3D(1, 2, 3)), TValueKind::Point3D},
        {TValue(TVector3D(1, 2, 3, 4)), TValueKind::Vector3D},
        {TValue::FromAlphaColor(TAlphaColors::Red), TValueKind::AlphaColor},
        {TValue(TAlphaColorF(1, 0, 0, 1)), TValueKind::AlphaColorF},
        {TValue(TMatrix3D::Identity()), TValueKind::Matrix3D},
        {TValue(TPoint{1, 2}), TValueKind::Point},
        {TValue(TMatrix{}), TValueKind::Matrix},
    };
    // A failing case streams the value's ToString, so the message shows which entry broke.
    for (const auto& c : cases) EXPECT_EQ(c.Value.Kind(), c.Kind) << c.Value.ToString();
    EXPECT_TRUE(TValue().IsEmpty());
    // A null character pointer is accepted and reads back as an empty string instead of failing.
    EXPECT_EQ(TValue(static_cast<const char*>(nullptr)).AsString(), "");
}

TEST(Value, IntegersWidenAndNarrowOnlyWhenTheyFit) {
    // big is 2^40 = 1099511627776, far above the int32 range; negative is an Int64 that still fits
    // in 32 bits.
    const TValue small(42), big(std::int64_t{1} << 40), negative(std::int64_t{-5});
    EXPECT_EQ(small.AsInt64(), 42);
    EXPECT_DOUBLE_EQ(small.AsFloat(), 42.0);
    EXPECT_FLOAT_EQ(small.AsType<float>(), 42.0f);
    // IsType<std::int32_t> asks whether the number fits, not which kind holds it: -5 stored as
    // Int64 qualifies, and AsInteger returns it.
    EXPECT_TRUE(negative.IsType<std::int32_t>());
    EXPECT_EQ(negative.AsInteger(), -5);
    EXPECT_DOUBLE_EQ(big.AsFloat(), 1099511627776.0);

    EXPECT_FALSE(big.IsType<std::int32_t>());
    EXPECT_THROW(big.AsInteger(), EInvalidCast);
    // The int32 bounds are inclusive: INT32_MIN itself narrows, while INT32_MIN - 1 does not.
    EXPECT_FALSE(TValue(std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1).IsType<std::int32_t>());
    EXPECT_TRUE(TValue(std::int64_t{std::numeric_limits<std::int32_t>::min()}).IsType<std::int32_t>());
}

TEST(Value, ReadingAnotherKindRaisesInvalidCast) {
    EXPECT_THROW(TValue(1.5).AsInteger(), EInvalidCast);    // no silent truncation
    EXPECT_THROW(TValue(1.5).AsInt64(), EInvalidCast);
    EXPECT_THROW(TValue(true).AsInteger(), EInvalidCast);
    EXPECT_THROW(TValue(1).AsBoolean(), EInvalidCast);
    EXPECT_THROW(TValue("1").AsInteger(), EInvalidCast);
    EXPECT_THROW(TValue(1).AsString(), EInvalidCast);
    EXPECT_THROW(TValue().AsFloat(), EInvalidCast);
    // TPoint3D and TVector3D are distinct kinds, so AsType does not convert between them even
    // though both hold coordinates.
    EXPECT_THROW(TValue(TPoint3D(1, 2, 3)).AsType<TVector3D>(), EInvalidCast);
    // A packed colour is not an integer, and an integer is not a colour.
    EXPECT_THROW(TValue::FromAlphaColor(0xFF00FF00u).AsInt64(), EInvalidCast);
    EXPECT_THROW(TValue(std::int64_t{0xFF00FF00}).AsAlphaColor(), EInvalidCast);

    EXPECT_EQ(TValue::FromAlphaColor(0xFF00FF00u).AsAlphaColor(), 0xFF00FF00u);
    EXPECT_EQ(TValue(TPoint3D(1, 2, 3)).AsType<TPoint3D>(), TPoint3D(1, 2, 3));
}

TEST(Value, TextFormUsesAPointWhateverTheLocale) {
    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The C locale name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // Both spellings of a German locale are tried. If neither is installed, the C locale stays as
    // it was and only the C++ global locale below carries the comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
        if (std::setlocale(LC_ALL, name)) break;
    }
    // The global C++ locale gets a numpunct facet with ',' as its decimal point, and std::locale
    // takes ownership of the new facet. The returned previous locale is put back at the end.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));

    TMatrix3D m = TMatrix3D::Identity();
    // The matrix text lists entries row by row, so entry (3, 0) shows up thirteenth, as 0.5.
    m(3, 0) = 0.5f;
    // Booleans print as False/True and packed colours as '#' plus eight uppercase hex digits
    // padded with zeros. Composite types print as comma-separated components in parentheses, and a
    // default TMatrix prints as the 3x3 identity.
    const struct {
        TValue Value;
        const char* Text;
    } cases[] = {
        {TValue(), "(empty)"},
        {TValue(false), "False"},
        {TValue(-7), "-7"},
        {TValue(std::int64_t{1} << 40), "1099511627776"},
        {TValue(1.5), "1.5"},
        {TValue("a b"), "a b"},
        {TValue(TPointF(0.5f, -1)), "(0.5, -1)"},
        {TValue(TPoint3D(1.5f, -2, 0.25f)), "(1.5, -2, 0.25)"},
        {TValue(TVector3D(1, 2, 3, 0.5f)), "(1, 2, 3, 0.5)"},
        {TValue::FromAlphaColor(0xFF6495EDu), "#FF6495ED"},
        {TValue::FromAlphaColor(0x000000FFu), "#000000FF"},
        {TValue(TAlphaColorF(1, 0.5f, 0, 1)), "(1, 0.5, 0, 1)"},
        {TValue(m), "(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1)"},
        {TValue(TPoint{-3, 4}), "(-3, 4)"},
        {TValue(TMatrix{}), "(1, 0, 0, 0, 1, 0, 0, 0, 1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Value.ToString(), c.Text);

    // Locales are restored in the reverse order of setting. EXPECT failures do not return from the
    // test, so a failed check still reaches this restore.
    std::locale::global(previous);
    std::setlocale(LC_ALL, previousC.c_str());
}

TEST(Value, EqualityComparesKindAndContent) {
    EXPECT_EQ(TValue(3), TValue(3));
    // Kind is part of equality: Int32 3, Int64 3 and Float 3.0 are three different values.
    EXPECT_NE(TValue(3), TValue(std::int64_t{3}));
    EXPECT_NE(TValue(3), TValue(3.0));
    EXPECT_EQ(TValue(TPoint3D(1, 2, 3)), TValue(TPoint3D(1, 2, 3)));
    // Likewise, a packed colour of 1 differs from the integer 1.
    EXPECT_NE(TValue::FromAlphaColor(1), TValue(1));
}

} // namespace
