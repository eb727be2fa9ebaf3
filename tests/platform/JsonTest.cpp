#include "platform/json/JsonText.hpp"
#include "platform/json/JsonValue.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velodra {
namespace {

TEST(Json, ReadAndWriteKeepMemberOrderDuplicatesAndNumberText) {
    const std::string text =
        R"({"b":1.50,"a":[1e5,-0,12345678901234567890,0.1],"b":"second","long name beyond sixteen":"x\ty\"z"})";
    const TJSONDocument document = TJSONDocument::Parse(text);
    const TJSONValue& root = document.Root();
    ASSERT_TRUE(root.IsObject());
    ASSERT_EQ(root.Count(), 4u);
    EXPECT_EQ(root.Members()[0].Name.Text(), "b");
    EXPECT_EQ(root.Members()[2].Name.Text(), "b");
    // Lookup takes the first member of a name.
    ASSERT_TRUE(root.Find("b")->IsNumber());
    EXPECT_EQ(root.Find("b")->Text(), "1.50");
    EXPECT_EQ(root.Find("B"), nullptr);
    EXPECT_EQ(root.Find("long name beyond sixteen")->Text(), "x\ty\"z");

    const TJSONValue& numbers = *root.Find("a");
    ASSERT_EQ(numbers.Count(), 4u);
    EXPECT_EQ(numbers.Item(0).Text(), "1e5");
    EXPECT_EQ(numbers.Item(0).NumberAsDouble(), 1e5);
    EXPECT_FALSE(numbers.Item(0).NumberAsInt64().has_value());
    EXPECT_EQ(numbers.Item(2).Text(), "12345678901234567890");
    EXPECT_FALSE(numbers.Item(2).NumberAsInt64().has_value()) << "out of range is not an int64";
    EXPECT_EQ(numbers.Item(3).NumberAsFloat(), 0.1f);

    // Written back unchanged: numbers keep their text, the escaped string is escaped again.
    EXPECT_EQ(ToJSONText(root), text);
}

TEST(Json, IndentedTextUsesTwoBlanksPerLevel) {
    TJSONDocument document;
    TJSONValue root = document.NewObject();
    TJSONValue items = document.NewArray();
    document.Append(items, document.NewNumber(std::int64_t{1}));
    document.Append(items, TJSONDocument::NewNull());
    document.Add(root, "Items", items);
    document.AddBool(root, "On", true);
    document.Add(root, "Empty", document.NewObject());
    EXPECT_EQ(ToJSONText(root, TJSONTextStyle::Indented),
              "{\n  \"Items\": [\n    1,\n    null\n  ],\n  \"On\": true,\n  \"Empty\": {}\n}");
}

TEST(Json, WrittenFloatsKeepADecimalPointAndReadBackExactly) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{2.0f, "2.0"}, {0.1f, "0.1"}, {-1.5f, "-1.5"}, {1e20f, "1.0e+20"}, {1.25e-7f, "1.25e-07"}};
    TJSONDocument document;
    for (const Case& c : cases) {
        const TJSONValue number = document.NewNumber(c.value);
        EXPECT_EQ(number.Text(), c.text);
        EXPECT_EQ(number.NumberAsFloat(), c.value);
    }
    const TJSONValue wide = document.NewNumber(0.1);
    EXPECT_EQ(wide.NumberAsDouble(), 0.1);
    EXPECT_EQ(document.NewNumber(std::int64_t{-42}).Text(), "-42");
    EXPECT_EQ(document.NewNumber(std::uint64_t{18446744073709551615u}).Text(), "18446744073709551615");
    // JSON has no text for these; null reads as an absent value.
    EXPECT_TRUE(document.NewNumber(std::numeric_limits<double>::quiet_NaN()).IsNull());
    EXPECT_TRUE(document.NewNumber(-std::numeric_limits<float>::infinity()).IsNull());
}

TEST(Json, BuiltTreesGrowAndRoundTrip) {
    TJSONDocument document;
    TJSONValue root = document.NewObject();
    TJSONValue values = document.NewArray();
    for (int i = 0; i < 1000; ++i) document.Append(values, document.NewNumber(std::int64_t{i}));
    document.Add(root, "Values", values);
    for (int i = 0; i < 40; ++i) document.AddString(root, "Name" + std::to_string(i), std::string(i, 'x'));

    const TJSONDocument parsed = TJSONDocument::Parse(ToJSONText(root));
    ASSERT_EQ(parsed.Root().Count(), 41u);
    const TJSONValue& read = *parsed.Root().Find("Values");
    ASSERT_EQ(read.Count(), 1000u);
    EXPECT_EQ(read.Item(999).NumberAsInt64(), 999);
    EXPECT_EQ(parsed.Root().Find("Name39")->Text(), std::string(39, 'x'));
    EXPECT_EQ(ToJSONText(parsed.Root()), ToJSONText(root));
}

TEST(Json, NumberTextMustBeJson) {
    TJSONDocument document;
    EXPECT_EQ(document.NewNumberText("-0.5e-3").Text(), "-0.5e-3");
    for (const char* bad : {"", "01", "1.", ".5", "1e", "+1", "0x10", "NaN", "1,5"}) {
        EXPECT_THROW(document.NewNumberText(bad), EJSONError) << bad;
    }
}

TEST(Json, InvalidTextRaisesWithTheOffset) {
    const std::string deep = std::string(TJSONDocument::MaxDepth + 1, '[') + std::string(TJSONDocument::MaxDepth + 1, ']');
    const std::string cases[] = {
        "",
        "{",
        R"({"a":1,})",
        R"({"a":1} x)",
        R"(["\ud800"])",
        "[\"\xC3\x28\"]",           // invalid UTF-8
        std::string("[1,\0 2]", 7), // raw NUL
        "[01]",
        "[1.]",
        "[-]",
        "[1e+]",
        "[tru]",
        "{\"a\" 1}",
        "{1:2}",
        "[1 2]",
        "[1,]",
        "\"tab\tinside\"",
        R"(["\x"])",
        R"(["\u12G4"])",
        R"(["\udc00"])",
        R"(["\ud800\u0041"])",
        "\"unterminated",
        "[\"\xE0\x80\xAF\"]", // overlong
        "[\"\xED\xA0\x80\"]", // encoded surrogate
        deep,
    };
    for (const std::string& text : cases) {
        try {
            TJSONDocument::Parse(text);
            ADD_FAILURE() << "parsed: " << text.substr(0, 40);
        } catch (const EJSONError& error) {
            EXPECT_NE(std::string(error.what()).find("invalid JSON at offset"), std::string::npos) << error.what();
        }
    }
    // As deep as allowed still parses.
    const std::string limit = std::string(TJSONDocument::MaxDepth, '[') + std::string(TJSONDocument::MaxDepth, ']');
    EXPECT_TRUE(TJSONDocument::Parse(limit).Root().IsArray());
}

TEST(Json, EscapesAreDecodedAndWhiteSpaceIsSkipped) {
    struct Case {
        const char* text;
        std::string decoded;
    };
    const Case cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("caf\u00e9")", "caf\xC3\xA9"},
        {R"("\u20AC and \ud83d\ude00")", "\xE2\x82\xAC and \xF0\x9F\x98\x80"},
        {"\"\xF0\x9F\x98\x80 raw\"", "\xF0\x9F\x98\x80 raw"},
        {R"("a long string with an escape near its end\n")", "a long string with an escape near its end\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TJSONDocument::Parse(c.text).Root().Text(), c.decoded) << c.text;
    }
    const TJSONDocument spaced = TJSONDocument::Parse(" \r\n\t{ \"a\" :\n[ 1 , { } , [ ] , true,false , null ] }\n ");
    EXPECT_EQ(ToJSONText(spaced.Root()), R"({"a":[1,{},[],true,false,null]})");
}

TEST(Json, StringsThatAreNotUtf8CannotBeWritten) {
    TJSONDocument document;
    TJSONValue root = document.NewObject();
    document.AddString(root, "Id", "ok");
    document.AddString(root, "Bad", "\xFF\xFE");
    std::string out = "prefix";
    EXPECT_THROW(AppendJSONText(root, TJSONTextStyle::Compact, out), EJSONError);
    EXPECT_EQ(out, "prefix") << "a failed write leaves the output as it was";
    // Escaped control characters and a NUL inside a string survive a round trip.
    TJSONValue text = document.NewString(std::string("a\0b\n", 4));
    const TJSONDocument parsed = TJSONDocument::Parse(ToJSONText(text));
    EXPECT_EQ(parsed.Root().Text(), std::string("a\0b\n", 4));
}

TEST(Json, AddingToTheWrongKindRaises) {
    TJSONDocument document;
    TJSONValue array = document.NewArray();
    TJSONValue object = document.NewObject();
    EXPECT_THROW(document.Add(array, "x", TJSONValue()), EJSONError);
    EXPECT_THROW(document.Append(object, TJSONValue()), EJSONError);
    EXPECT_EQ(object.Find("x"), nullptr);
    EXPECT_TRUE(array.Items().empty());
}

} // namespace
} // namespace velodra
