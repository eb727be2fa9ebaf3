/*
 * Tests the JSON layer. TJSONDocument parses text into a tree of TJSONValue nodes, or builds one
 * through its New, Add and Append calls, and ToJSONText and AppendJSONText write a tree back.
 * Numbers keep the text they were read or built with. An array can be stored packed, as number
 * texts or binary floats, doubles or integers, and it turns into plain values once an item of
 * another kind is appended. TJSONNumberReader reads any of these storages item by item as float,
 * double or rounded int64, and UTF-8 validation and float formatting are also checked on their
 * own.
 */
#include "platform/json/JsonNumberReader.hpp"
#include "platform/json/JsonText.hpp"
#include "platform/json/JsonValue.hpp"
#include "platform/json/NumberText.hpp"
#include "platform/json/Utf8.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace velodra {
namespace {

TEST(Json, ReadAndWriteKeepMemberOrderDuplicatesAndNumberText) {
    const std::string text =
        R"({"b":1.50,"a":[1e5,-0,12345678901234567890,0.1],"b":"second","long name beyond sixteen":"x\ty\"z"})";
    const TJSONDocument document = TJSONDocument::Parse(text);
    const TJSONValue& root = document.Root();
    ASSERT_TRUE(root.IsObject());
    // The duplicate name "b" does not replace the earlier member: both stay, in text order, giving
    // four members.
    ASSERT_EQ(root.Count(), 4u);
    EXPECT_EQ(root.Members()[0].Name.Text(), "b");
    EXPECT_EQ(root.Members()[2].Name.Text(), "b");
    // Lookup takes the first member of a name.
    ASSERT_TRUE(root.Find("b")->IsNumber());
    EXPECT_EQ(root.Find("b")->Text(), "1.50");
    // Find matches names exactly, case included.
    EXPECT_EQ(root.Find("B"), nullptr);
    EXPECT_EQ(root.Find("long name beyond sixteen")->Text(), "x\ty\"z");

    const TJSONValue& numbers = *root.Find("a");
    ASSERT_EQ(numbers.Count(), 4u);
    EXPECT_EQ(numbers.Item(0).Text(), "1e5");
    EXPECT_EQ(numbers.Item(0).NumberAsDouble(), 1e5);
    // Text with an exponent is not read as an int64, even when its value is whole.
    EXPECT_FALSE(numbers.Item(0).NumberAsInt64().has_value());
    EXPECT_EQ(numbers.Item(2).Text(), "12345678901234567890");
    EXPECT_FALSE(numbers.Item(2).NumberAsInt64().has_value()) << "out of range is not an int64";
    // NumberAsFloat gives the float nearest the text, so "0.1" equals 0.1f.
    EXPECT_EQ(numbers.Item(3).NumberAsFloat(), 0.1f);

    // Written back unchanged: numbers keep their text, the escaped string is escaped again.
    EXPECT_EQ(ToJSONText(root), text);
}

TEST(Json, IndentedTextUsesTwoBlanksPerLevel) {
    // Members are written in the order they were added. An empty object stays "{}" even in
    // indented style.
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
    // A float always gets a decimal point, so 2.0f gives "2.0". Large or small magnitudes switch
    // to scientific form with at least one decimal and a two-digit signed exponent, and every text
    // reads back as the same float.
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
    // The largest uint64 keeps all 20 digits instead of passing through a double.
    EXPECT_EQ(document.NewNumber(std::uint64_t{18446744073709551615u}).Text(), "18446744073709551615");
    // JSON has no text for these; null reads as an absent value.
    EXPECT_TRUE(document.NewNumber(std::numeric_limits<double>::quiet_NaN()).IsNull());
    EXPECT_TRUE(document.NewNumber(-std::numeric_limits<float>::infinity()).IsNull());
    // An integral double whose fixed text and ".0" would pass 24 characters takes the scientific form.
    EXPECT_EQ(document.NewNumber(-1234567890123456700000.0).Text(), "-1.2345678901234568e+21");
}

TEST(Json, BuiltTreesGrowAndRoundTrip) {
    // The tree is written, parsed and written again. The two texts must be equal, so member order
    // and number texts survive the round trip.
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
    // The loop gives member Name i a string of i x's, so Name39 holds 39 of them.
    EXPECT_EQ(parsed.Root().Find("Name39")->Text(), std::string(39, 'x'));
    EXPECT_EQ(ToJSONText(parsed.Root()), ToJSONText(root));
}

TEST(Json, NumberTextMustBeJson) {
    TJSONDocument document;
    EXPECT_EQ(document.NewNumberText("-0.5e-3").Text(), "-0.5e-3");
    // Only the JSON number grammar is accepted. That rules out a leading zero, a point or exponent
    // with no digits after it, a leading plus, hex, NaN and a decimal comma.
    for (const char* bad : {"", "01", "1.", ".5", "1e", "+1", "0x10", "NaN", "1,5"}) {
        EXPECT_THROW(document.NewNumberText(bad), EJSONError) << bad;
    }
}

TEST(Json, InvalidTextRaisesWithTheOffset) {
    // One level deeper than MaxDepth must be rejected. The same shape at exactly MaxDepth must
    // still parse.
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
        // Only EJSONError is caught, so any other exception escapes and fails the test.
        try {
            TJSONDocument::Parse(text);
            ADD_FAILURE() << "parsed: " << text.substr(0, 40);
        } catch (const EJSONError& error) {
            EXPECT_NE(std::string(error.what()).find("invalid JSON at offset"), std::string::npos) << error.what();
        }
    }
    // Text that ends inside a multi-byte sequence of an unterminated string: the reader takes the
    // announced continuation bytes first. Owned text of exactly its length shows a read past its end
    // under AddressSanitizer.
    for (const char* lead : {"\xC3", "\xE2\x82", "\xF0", "\xF0\x9F\x98"}) {
        // The 64 leading blanks make the text longer than a short inline string. shrink_to_fit
        // asks for capacity equal to the length, so reading past the last byte lands outside the
        // heap block.
        std::string owned = std::string(64, ' ') + "[\"" + lead;
        owned.shrink_to_fit();
        EXPECT_THROW(TJSONDocument::ParseOwned(std::move(owned)), EJSONError) << lead;
        // The same cut-off text must also fail when passed through Parse.
        EXPECT_THROW(TJSONDocument::Parse(std::string("[\"") + lead), EJSONError) << lead;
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
    // All four JSON white-space characters appear around tokens, and compact output drops every
    // one of them.
    const TJSONDocument spaced = TJSONDocument::Parse(" \r\n\t{ \"a\" :\n[ 1 , { } , [ ] , true,false , null ] }\n ");
    EXPECT_EQ(ToJSONText(spaced.Root()), R"({"a":[1,{},[],true,false,null]})");
}

// The double a float is stored as where every number is a double must be the one its text reads as.
TEST(Json, FloatsAsDoublesAreTheNumbersTheirTextsTell) {
    // Formats the float as JSON text, then parses that text as a double. JSONFloatAsDouble must
    // give the same double without the text.
    auto viaText = [](float AValue) {
        TJSONNumberBuffer text;
        const std::size_t length = FormatJSONFloat(AValue, text);
        double value = 0;
        std::from_chars(text, text + length, value);
        return value;
    };
    const float edges[] = {0.0f, -0.0f, 0.1f, -0.3f, 1.0f, 16777216.0f, 16777217.0f, 3.4028235e38f, -1.17549435e-38f,
                           1e-45f, 1e22f, 1e23f, 9.999999e-23f, 123456789.0f, 0.000123f};
    for (float value : edges) {
        // Bits are compared instead of values so that 0.0 and -0.0 are told apart.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(JSONFloatAsDouble(value)), std::bit_cast<std::uint64_t>(viaText(value)))
            << value;
    }
    // The result is the double 0.1, not the float widened to 0.100000001490116...
    EXPECT_EQ(JSONFloatAsDouble(0.1f), 0.1);
    // Every exponent, with mantissas spread over each binade.
    std::uint32_t mismatches = 0;
    // The step 65537 is 2^16 + 1, so each step moves both the high and the low half of the bit
    // pattern. The loop visits 65536 patterns, the last one 0xFFFFFFFF, spread over every
    // exponent. NaN and infinity are skipped below.
    for (std::uint64_t step = 0; step < (std::uint64_t{1} << 32); step += 65537) {
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(step));
        if (std::isfinite(value) && JSONFloatAsDouble(value) != viaText(value)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(Json, Utf8ValidationFindsFaultsBetweenAndWithinAsciiRuns) {
    const std::string ascii(40, 'a');
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {ascii, true},
        {ascii + "\xC3\xA9" + ascii, true},          // two-byte sequence between runs
        {ascii + "\xF0\x9F\x98\x80", true},          // four bytes at the end
        {ascii + "\xFF" + ascii, false},              // a byte no sequence starts with
        {ascii.substr(0, 13) + "\xE2\x82", false},    // cut short at the end
        {ascii + "\xED\xA0\x80" + ascii, false},      // a surrogate
        {"\xC0\xAF" + ascii, false},                  // overlong
        {std::string("a\0b", 3), true},
    };
    // The size is streamed instead of the text, because the invalid texts would print as raw
    // bytes.
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text.size();
}

TEST(Json, StringsThatAreNotUtf8CannotBeWritten) {
    TJSONDocument document;
    TJSONValue root = document.NewObject();
    document.AddString(root, "Id", "ok");
    // AddString accepts these bytes; the fault shows only when the tree is written.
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
    // Add on an array and Append on an object both throw, and neither changes its target.
    EXPECT_THROW(document.Add(array, "x", TJSONValue()), EJSONError);
    EXPECT_THROW(document.Append(object, TJSONValue()), EJSONError);
    EXPECT_EQ(object.Find("x"), nullptr);
    EXPECT_TRUE(array.Items().empty());
}


// Reads an array's items as strings for comparison, writing "null" for null items.
std::vector<std::string> ItemTexts(const TJSONValue& AArray) {
    std::vector<std::string> texts;
    for (const TJSONValue& item : AArray.Items()) texts.emplace_back(item.IsNull() ? "null" : item.Text());
    return texts;
}

TEST(Json, ArraysOfNumbersReadFromTextKeepTheirText) {
    const TJSONDocument document =
        TJSONDocument::Parse("{\"a\":[ 1, 2.5 ,\n-3e2 ],\"m\":[1,\"x\",2,[3]],\"n\":[[1,2],[3]],\"e\":[]}");
    const TJSONValue& root = document.Root();
    const TJSONValue& packed = *root.Find("a");
    // An array of only numbers read from text keeps their texts in NumberText storage, without the
    // surrounding white space.
    EXPECT_EQ(packed.Storage(), TJSONArrayStorage::NumberText);
    ASSERT_EQ(packed.Count(), 3u);
    EXPECT_EQ(ItemTexts(packed), (std::vector<std::string>{"1", "2.5", "-3e2"}));
    EXPECT_EQ(packed.Item(2).Text(), "-3e2");
    // Item past the end gives a null value instead of throwing.
    EXPECT_TRUE(packed.Item(3).IsNull()) << "out of range";

    // Numbers before another kind of item become values like the rest.
    const TJSONValue& mixed = *root.Find("m");
    // Once a string follows, the whole array becomes Values. A nested array of only numbers keeps
    // its own NumberText storage.
    EXPECT_EQ(mixed.Storage(), TJSONArrayStorage::Values);
    ASSERT_EQ(mixed.Count(), 4u);
    EXPECT_EQ(mixed.Item(0).Text(), "1");
    EXPECT_TRUE(mixed.Item(1).IsString());
    EXPECT_EQ(mixed.Item(2).Text(), "2");
    EXPECT_EQ(mixed.Item(3).Storage(), TJSONArrayStorage::NumberText);
    EXPECT_EQ(root.Find("n")->Item(1).Storage(), TJSONArrayStorage::NumberText);
    EXPECT_EQ(root.Find("e")->Count(), 0u);

    EXPECT_EQ(ToJSONText(root), R"({"a":[1,2.5,-3e2],"m":[1,"x",2,[3]],"n":[[1,2],[3]],"e":[]})");
    // Indented, a packed array reads like an array of values.
    TJSONDocument built;
    TJSONValue values = built.NewArray();
    for (const char* text : {"1", "2.5", "-3e2"}) built.Append(values, built.NewNumberText(text));
    // Indented output of the packed array must equal that of a Values array built from the same
    // texts.
    EXPECT_EQ(ToJSONText(packed, TJSONTextStyle::Indented), ToJSONText(values, TJSONTextStyle::Indented));
}

TEST(Json, PackedArraysOfBinaryNumbers) {
    TJSONDocument document;
    const float floats[] = {2.0f, 0.1f, std::numeric_limits<float>::quiet_NaN(), -1.5e-7f};
    const std::uint32_t integers[] = {0, 4294967295u};
    const double doubles[] = {3.0, -0.0, 0.5, 9007199254740994.0, std::numeric_limits<double>::infinity()};
    TJSONValue packedFloats = document.NewNumberArray(std::span<const float>(floats));
    EXPECT_EQ(packedFloats.Storage(), TJSONArrayStorage::Float32);
    // NaN has no JSON text and is written as null. Floats keep their ".0".
    EXPECT_EQ(ToJSONText(packedFloats), "[2.0,0.1,null,-1.5e-07]");
    EXPECT_EQ(ToJSONText(document.NewNumberArray(std::span<const std::uint32_t>(integers))), "[0,4294967295]");
    // Doubles as a binary format hands them over: integral ones (to 2^53) read as integers.
    EXPECT_EQ(ToJSONText(document.NewNumberArray(std::span<const double>(doubles))), "[3,0,0.5,9007199254740994.0,null]");
    // An empty span gives an ordinary Values array.
    EXPECT_EQ(document.NewNumberArray(std::span<const float>()).Storage(), TJSONArrayStorage::Values);

    // Appending turns the array into values; nothing is lost.
    document.Append(packedFloats, document.NewString("end"));
    // Appending a string converts the packed floats to values, and their texts stay as they were.
    EXPECT_EQ(packedFloats.Storage(), TJSONArrayStorage::Values);
    EXPECT_EQ(ToJSONText(packedFloats), R"([2.0,0.1,null,-1.5e-07,"end"])");
}

TEST(Json, NumberReaderReadsEveryStorageAlike) {
    TJSONDocument document;
    const float floats[] = {1.0f, 2.5f, -3.0f, 1000.0f};
    const double doubles[] = {1.0, 2.5, -3.0, 1000.0};
    TJSONValue values = document.NewArray();
    for (double d : doubles) document.Append(values, document.NewNumber(d));
    const TJSONDocument parsed = TJSONDocument::Parse("[1, 2.5,-3 ,1e3]");
    // The same four numbers come in four storages: parsed text, packed floats, packed doubles, and
    // built values. Each reader keeps its own position, so the three readers per array advance
    // independently.
    const TJSONValue arrays[] = {parsed.Root(), document.NewNumberArray(std::span<const float>(floats)),
                                 document.NewNumberArray(std::span<const double>(doubles)), values};
    for (const TJSONValue& array : arrays) {
        TJSONNumberReader floatReader(array), integerReader(array), doubleReader(array);
        EXPECT_EQ(floatReader.Count(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(floatReader.NextFloat(), floats[i]) << static_cast<int>(array.Storage()) << " " << i;
            EXPECT_EQ(doubleReader.NextDouble(), doubles[i]) << static_cast<int>(array.Storage()) << " " << i;
        }
        std::vector<std::int64_t> integers;
        while (!integerReader.AtEnd()) integers.push_back(integerReader.NextRoundedInt64().value_or(-99));
        // NextRoundedInt64 rounds ties to even, so 2.5 gives 2, not 3.
        EXPECT_EQ(integers, (std::vector<std::int64_t>{1, 2, -3, 1000})) << "2.5 rounds to even";
        EXPECT_TRUE(floatReader.AtEnd());
        EXPECT_FALSE(floatReader.NextFloat().has_value()) << "past the end";
    }

    // Beyond float's range saturates; what has no value of the type asked for reads as nothing,
    // and the item tells what it was.
    const TJSONDocument odd = TJSONDocument::Parse("[1e39,12345678901234567890,0.1]");
    // 1e39 is beyond float range and saturates to infinity. 12345678901234567890 exceeds the int64
    // maximum of 9223372036854775807, so it reads as nothing. LastItem shows the item just read.
    TJSONNumberReader reader(odd.Root());
    EXPECT_EQ(reader.NextFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(reader.LastItem().Text(), "1e39");
    EXPECT_FALSE(reader.NextRoundedInt64().has_value()) << "beyond 64 bits";
    EXPECT_EQ(reader.LastItem().Text(), "12345678901234567890");
    EXPECT_EQ(reader.NextDouble(), 0.1);
    // A float reads as the number its text tells.
    const float tenth[] = {0.1f};
    // A packed float read as a double gives the number its text shows, 0.1, as JSONFloatAsDouble
    // does.
    EXPECT_EQ(TJSONNumberReader(document.NewNumberArray(std::span<const float>(tenth))).NextDouble(), 0.1);
    TJSONValue withString = document.NewArray();
    document.Append(withString, document.NewString("x"));
    TJSONNumberReader strings(withString);
    // A string has no number value, so NextFloat gives nothing and LastItem shows the string.
    EXPECT_FALSE(strings.NextFloat().has_value());
    EXPECT_TRUE(strings.LastItem().IsString());
}

TEST(Json, OwnedTextIsParsedWhereItIs) {
    // A short text lives inside its string object: the document must keep it in place when moved.
    TJSONDocument document = TJSONDocument::ParseOwned(R"([1,"ab",[2]])");
    const TJSONDocument moved = std::move(document);
    EXPECT_EQ(ToJSONText(moved.Root()), R"([1,"ab",[2]])");
    // The string's length includes the NUL, and ParseOwned rejects a raw NUL inside the text.
    EXPECT_THROW(TJSONDocument::ParseOwned(std::string("[1,\0]", 5)), EJSONError);
}

} // namespace
} // namespace velodra
