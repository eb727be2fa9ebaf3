// The document rules all definitions share: scalar reads, text forms, properties and meta data.
#include "defs/DefJson.hpp"
#include "defs/DefTypes.hpp"
#include "platform/json/JsonText.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

TJSONDocument Parse(const std::string& AText) { return TJSONDocument::Parse(AText); }

TEST(DefJsonScalars, ReadsWithDefaultsForAbsentOrOtherKinds) {
    // The document holds values of many kinds under one name each, plus a duplicated key, so every
    // reader is tried against every kind.
    const TJSONDocument doc = Parse(R"({"s":"text","n":12.5,"i":"7","b":true,"f":false,"z":null,"a":[1],
        "i1":2.5,"i2":3.5,"i3":-2.5,"i4":42,"i5":1e3,"o":{},"dup":1,"dup":2})");
    const TJSONValue& o = doc.Root();
    struct TRow {
        const char* Name;
        std::string String;
        float Float;
        std::int64_t Integer;
        bool Bool;
    };
    // Defaults: "d", -1, -9, true.
    const TRow rows[] = {
        {"s", "text", -1, -9, true},    {"n", "12.5", 12.5f, 12, true}, {"i", "7", -1, -9, true},
        {"b", "d", -1, -9, true},       {"f", "d", -1, -9, false},      {"z", "d", -1, -9, true},
        {"a", "d", -1, -9, true},       {"i1", "2.5", 2.5f, 2, true},   {"i2", "3.5", 3.5f, 4, true},
        {"i3", "-2.5", -2.5f, -2, true}, {"i4", "42", 42, 42, true},    {"i5", "1e3", 1000, 1000, true},
        {"o", "d", -1, -9, true},       {"missing", "d", -1, -9, true}, {"dup", "1", 1, 1, true},
    };
    // Each row gives the expected string, float, integer and bool reads. A string read returns a
    // number's own text (12.5, 1e3) but the default for bools, null, arrays and objects. Integers
    // round half to even, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The quoted "7" is not
    // converted, and a duplicated key reads its first value.
    for (const TRow& row : rows) {
        EXPECT_EQ(ReadJSONString(o, row.Name, "d"), row.String) << row.Name;
        EXPECT_EQ(ReadJSONFloat(o, row.Name, -1), row.Float) << row.Name;
        EXPECT_EQ(ReadJSONInteger(o, row.Name, -9), row.Integer) << row.Name;
        EXPECT_EQ(ReadJSONBool(o, row.Name, true), row.Bool) << row.Name;
    }
    // The third argument picks an occurrence: 1 yields the second dup, "2", and 2 finds none, as
    // there are only two.
    EXPECT_EQ(FindJSONMember(o, "dup", 1)->Text(), "2");
    EXPECT_EQ(FindJSONMember(o, "dup", 2), nullptr);
}

TEST(DefJsonScalars, OrdinalsOutsideTheEnumerationRaise) {
    const TJSONDocument doc = Parse(R"({"Kind":11,"Other":2})");
    // The last argument is a count of ordinals: 3 accepts 2, while 11 allows 0..10 and so raises
    // for 11.
    EXPECT_EQ(ReadJSONOrdinal(doc.Root(), "Other", 0, 3), 2);
    try {
        ReadJSONOrdinal(doc.Root(), "Kind", 0, 11);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "invalid value 11 for \"Kind\" - ordinal 0..10 expected");
    }
}

TEST(DefJsonText, CompoundValuesReadForgivingly) {
    // Points and PointF are written with seven decimals and colours with four, matching the
    // tolerances of the round-trip comparison.
    EXPECT_EQ(Point3DToText({1.5f, -2, 0.25f}), "1.5000000 -2.0000000 0.2500000");
    EXPECT_EQ(AlphaColorFToText({1, 0.5f, 0.25f, 0.125f}), "1.0000 0.5000 0.2500 0.1250");
    EXPECT_EQ(PointFToText({0.5f, 2}), "0.5000000 2.0000000");
    struct TRow {
        const char* Text;
        TVector3D Expected;
    };
    const TRow rows[] = {
        {"1, 2, 3", {1, 2, 3, 0}},       {"1 2", {1, 2, 0, 0}},        {"x 2 3", {0, 2, 3, 0}},
        {"  1   2  3  4 ", {1, 2, 3, 4}}, {"1,,2", {1, 2, 0, 0}},        {"", {0, 0, 0, 0}},
        {"1.5e1 nan inf", {15, 0, 0, 0}}, {"1 2 3 4 5", {1, 2, 3, 4}},
    };
    // Parsing forgives: commas and spaces both separate, an empty field between commas is skipped,
    // a word takes its slot as 0, nan and inf read as 0, missing numbers become 0 and extra ones
    // are ignored; TextToPoint3D reads the same first three.
    for (const TRow& row : rows) {
        EXPECT_EQ(TextToVector3D(row.Text), row.Expected) << row.Text;
        const TPoint3D p = TextToPoint3D(row.Text);
        EXPECT_EQ(p, (TPoint3D{row.Expected.X, row.Expected.Y, row.Expected.Z})) << row.Text;
    }
    EXPECT_EQ(TextToAlphaColorF("1 0.5 0.25"), (TAlphaColorF{1, 0.5f, 0.25f, 0})) << "three numbers: alpha 0";
    EXPECT_EQ(TextToFloatArray("1 x 2.5"), (std::vector<float>{1, 0, 2.5f}));
    // A fraction or a number beyond 32 bits reads as 0 in an integer array, keeping its slot.
    EXPECT_EQ(TextToIntArray("1 2.5 -3 99999999999"), (std::vector<std::int32_t>{1, 0, -3, 0}));
    // Five numbers make one point; the incomplete second point is dropped.
    EXPECT_EQ(TextToPoint3DArray("1 2 3 4 5").size(), 1u);
}

TEST(DefJsonText, MatricesNeedAllSixteenNumbers) {
    const TMatrix3D m = TMatrix3D::CreateTranslation({1, 2, 3}) * TMatrix3D::CreateScaling({2, 2, 2});
    // Matrix text round-trips exactly and blank text reads as a default matrix, while anything
    // short of 16 numbers raises with the count found.
    EXPECT_EQ(TextToMatrix3D(Matrix3DToText(m)), m);
    EXPECT_EQ(TextToMatrix3D("   "), TMatrix3D());
    try {
        TextToMatrix3D("1 0 0 0 0 1");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "invalid matrix text - 16 numbers expected, but 6 found");
    }
}

TEST(DefJsonText, FlagSetsAndFileNames) {
    const TVertexFormats format{TVertexFormat::Tangent, TVertexFormat::Vertex, TVertexFormat::ColorF0};
    // Flags are written in a fixed order rather than the order given, and unknown names such as
    // Bogus are skipped on reading.
    EXPECT_EQ(VertexFormatToText(format), "Vertex,ColorF0,Tangent");
    EXPECT_EQ(TextToVertexFormat("Tangent,Bogus,Vertex,ColorF0"), format);
    EXPECT_TRUE(TextToVertexFormat("").Empty());

    const std::string name = "my textures/b\xC3\xA4ume 100%+1.jpg";
    // Spaces, slashes, percent and plus are escaped, and each non-ASCII byte becomes its own
    // escape, while letters, digits and the dot stay as they are.
    EXPECT_EQ(UrlEncode(name), "my%20textures%2Fb%C3%A4ume%20100%25%2B1.jpg");
    EXPECT_EQ(UrlDecode(UrlEncode(name)), name);
    // Decoding reads plus as a space and leaves an escape without two hex digits unchanged.
    EXPECT_EQ(UrlDecode("a+b%2"), "a b%2") << "a broken escape stays as it is";
}

TEST(DefJsonProperties, EveryValueKindComesBack) {
    TProperties properties;
    properties.Set("int", std::int32_t{-7});
    properties.Set("big", std::int64_t{1} << 40);
    properties.Set("float", 2.0);
    properties.Set("flag", true);
    properties.Set("text", "a \"quoted\" \\ text");
    properties.Set("pointF", TPointF(1, 2));
    properties.Set("point", TPoint3D(1, 2, 3));
    properties.Set("vector", TVector3D(1, 2, 3, 4));
    properties.Set("color", TValue::FromAlphaColor(0x80FF4020u));
    properties.Set("colorF", TAlphaColorF(0.1f, 0.2f, 0.3f, 0.4f));
    properties.Set("matrix", TMatrix3D::CreateTranslation({1, 2, 3}));
    properties.Set("empty", TValue());

    TJSONDocument doc;
    const std::string text = ToJSONText(PropertiesToJSON(doc, properties));
    // A TAlphaColor is written as its bytes in R, G, B, A order: 0x80FF4020, with alpha in the top
    // byte, becomes [255,64,32,128].
    EXPECT_NE(text.find(R"({"Name":"color","Value":{"RecordType":"TAlphaColor","Value":[255,64,32,128]}})"),
              std::string::npos);
    TProperties read;
    // The stale entry must be gone after reading, since the count has to equal the twelve written.
    read.Set("stale", 1);
    PropertiesFromJSON(Parse(text).Root(), read);
    ASSERT_EQ(read.Count(), properties.Count());
    for (const auto& [name, value] : properties) EXPECT_TRUE(read.Get(name) == value) << name;
}

TEST(DefJsonProperties, LooseEntriesAndOtherKinds) {
    TProperties read;
    PropertiesFromJSON(Parse(R"([1, {"Value":1}, {"Name":5,"Value":1}, {"Name":"noValue"},
        {"Name":"  padded  ","Value":1.0}, {"Name":"list","Value":[1,"a"]}, {"Name":"obj","Value":{"a":1}},
        {"Name":"point","Value":{"RecordType":"TPoint","Value":[3,-4]}},
        {"Name":"matrix","Value":{"RecordType":"TMatrix","Value":[1,2,3,4,5,6,7,8,9]}},
        {"Name":"uniform","Value":{"RecordType":"TUBOUniformDef","Name":"u","DataType":3}}])")
                           .Root(),
                       read);
    // Of ten entries, four are skipped: a bare number, one without Name, one whose Name is not a
    // string and one without Value.
    EXPECT_EQ(read.Count(), 6);
    EXPECT_TRUE(read.Get("padded") == TValue(1.0)) << "names are trimmed; \"1.0\" is a float";
    // Arrays, plain objects and the TUBOUniformDef record are stored as their compact JSON text.
    EXPECT_EQ(read.Get("list").AsString(), "[1,\"a\"]");
    EXPECT_EQ(read.Get("obj").AsString(), "{\"a\":1}");
    EXPECT_TRUE(read.Get("point") == TValue(TPointF(3, -4)));
    // A TMatrix with nine numbers puts the ninth at (2, 2) and leaves (3, 3) at 1.
    EXPECT_EQ(read.Get("matrix").AsType<TMatrix3D>()(2, 2), 9.0f);
    EXPECT_EQ(read.Get("matrix").AsType<TMatrix3D>()(3, 3), 1.0f);
    EXPECT_EQ(read.Get("uniform").AsString(), R"({"RecordType":"TUBOUniformDef","Name":"u","DataType":3})");
}

TEST(DefJsonProperties, MalformedRecordsRaiseTheirMessages) {
    struct TRow {
        const char* Value;
        const char* Message;
    };
    const TRow rows[] = {
        {R"({"RecordType":"TPoint3D"})", R"(Missing value in RecordType "TPoint3D" in JSONToRttiValue of TCustomDef)"},
        {R"({"RecordType":"TPoint3D","Value":[1,2]})",
         R"(Unexpected value type in RecordType "TPoint3D" found in JSONToRttiValue of TCustomDef)"},
        {R"({"RecordType":"TMatrix3D","Value":"1 2"})",
         R"(Unexpected value type in RecordType "TMatrix3D" found in JSONToRttiValue of TCustomDef)"},
        {R"({"RecordType":"TVector3D","Value":[1,2,"3",4]})",
         R"(Unexpected value type in RecordType "TVector3D" found in JSONToRttiValue of TCustomDef)"},
        {R"({"RecordType":"TPoint","Value":[1.5,2]})", R"(TCustomDef.JSONToRttiValue(TPoint) - unexpected value found "[1.5,2]")"},
        {R"({"RecordType":"TAlphaColor","Value":[1,2,3,256]})",
         R"(TCustomDef.JSONToRttiValue(TAlphaColor) - unexpected value found "[1,2,3,256]")"},
        {R"({"RecordType":"TRect","Value":[1,2,3,4]})", R"(Unsupported RecordType "TRect" found in JSONToRttiValue of TCustomDef)"},
    };
    // TPoint with a fraction and TAlphaColor with a byte above 255 fail their value checks, and
    // unlike TUBOUniformDef in the test above, TRect raises as unsupported.
    for (const TRow& row : rows) {
        TProperties read;
        // Each row's value goes into a one-entry property list named p, which must raise rather
        // than read.
        const TJSONDocument doc = Parse(std::string(R"([{"Name":"p","Value":)") + row.Value + "}]");
        try {
            PropertiesFromJSON(doc.Root(), read);
            ADD_FAILURE() << row.Value;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), row.Message);
        }
    }
}

TEST(DefJsonMetaData, TagsComeBackWithTypeAndId) {
    TModelMetaDef meta;
    meta.Id = "meta";
    meta.SetTitle("Bricks");
    meta.SetPolygons(6);
    meta.SetMobileSuitable(true);
    meta.SetTagAsFloat("Scale", 2.0);
    meta.SetTag("Colour", TAlphaColorF(1, 0, 0, 1)); // no document form

    TJSONDocument doc;
    // The colour tag is left out of the text; Type and Id come first, the other tags follow in the
    // order they were set, and Scale is written as 2.0.
    const std::string text = ToJSONText(meta.ToJSON(doc));
    EXPECT_EQ(text, R"({"Type":"Velodra.DefTypes.TModelMetaDef","Id":"meta","Title":"Bricks","Polygons":6,)"
                    R"("MobileSuitable":true,"Scale":2.0})");
    TModelMetaDef read;
    // Reading replaces old tags, so the six left are Type, Id, Title, Polygons, MobileSuitable and
    // Scale.
    read.SetTag("Stale", 1);
    read.FromJSON(nullptr, Parse(text).Root());
    EXPECT_EQ(read.Tags.Count(), 6);
    EXPECT_EQ(read.Id, "meta");
    EXPECT_EQ(read.GetTagAsString("Type"), "Velodra.DefTypes.TModelMetaDef");
    EXPECT_EQ(read.GetTagAsString("Id"), "meta");
    EXPECT_EQ(read.Title(), "Bricks");
    EXPECT_EQ(read.Polygons(), 6);
    EXPECT_TRUE(read.MobileSuitable());
    // Because Scale was written as 2.0, it reads back as a float, not an integer.
    EXPECT_EQ(read.GetTag("Scale").Kind(), TValueKind::Float);
}

} // namespace
} // namespace velodra
