// The model package file below the definitions: header bytes, BSON, zlib framing and the payload
// decoding, with hostile inputs built here.
#include "formats/vdm/VdmBson.hpp"
#include "formats/vdm/VdmCompression.hpp"
#include "formats/vdm/VdmFile.hpp"
#include "formats/vdm/VdmHeader.hpp"
#include "platform/TestSupport.hpp"
#include "platform/core/MemoryStreamBuf.hpp"
#include "platform/json/JsonText.hpp"

#include <bson/bson.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace velodra {
namespace {

using test::MessageOf;

// Hands its bytes over without being able to tell its length or to seek, like a pipe.
class TForwardOnlyBuffer : public std::streambuf {
public:
    // The get area spans all of FBytes. underflow and seekoff keep their std::streambuf defaults,
    // so reading past the last byte yields end of file and any seek or tellg fails, which is what
    // makes the stream forward-only.
    explicit TForwardOnlyBuffer(std::string ABytes) : FBytes(std::move(ABytes)) {
        setg(FBytes.data(), FBytes.data(), FBytes.data() + FBytes.size());
    }

private:
    // Owns the bytes the get area points into, so they live exactly as long as the buffer.
    std::string FBytes;
};

// Turns each int into one char, so values above 127 such as 0xF0 wrap into the byte they name;
// used to spell out binary documents byte by byte.
std::string Bytes(std::initializer_list<int> AValues) {
    std::string out;
    for (int v : AValues) out.push_back(static_cast<char>(v));
    return out;
}

// The 32-byte header as this test pins it: magic at 0..9, two zero bytes, version 4 as a
// little-endian 32-bit value at 12..15, the timestamp as a raw double at 16..23, the format at
// 24..27, the option bits at 28 and zeros at 29..31.
TEST(VdmHeader, BytesAtTheirOffsets) {
    TVDMHeader header;
    header.Timestamp = 46000.5;
    header.Format = 0;
    header.Options = VDMOption::Zipped | VDMOption::BestCompression;
    const auto bytes = header.ToBytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 10), "Velodra3D ");
    EXPECT_EQ(bytes[10], 0);
    EXPECT_EQ(bytes[11], 0);
    EXPECT_EQ(bytes[12], 4); // version, little-endian
    EXPECT_EQ(bytes[13] | bytes[14] | bytes[15], 0);
    double timestamp = 0;
    std::memcpy(&timestamp, bytes.data() + 16, 8);
    EXPECT_EQ(timestamp, 46000.5);
    EXPECT_EQ(bytes[24] | bytes[25] | bytes[26] | bytes[27], 0);
    // Zipped together with BestCompression lands as 0x12 in the single options byte.
    EXPECT_EQ(bytes[28], 0x12);
    EXPECT_EQ(bytes[29] | bytes[30] | bytes[31], 0);

    // Reading keeps whatever magic and format a file carries.
    auto altered = bytes;
    altered[0] = 'X';
    altered[24] = 7;
    // FromBytes checks neither field; an unknown format is only refused by ReadVDMFile, as the
    // "unknown format" file case shows.
    const TVDMHeader read = TVDMHeader::FromBytes(altered);
    EXPECT_EQ(read.FileMagic[0], 'X');
    EXPECT_EQ(read.Format, 7u);
    EXPECT_EQ(read.Options, 0x12);
    EXPECT_EQ(read.Timestamp, 46000.5);
}

TEST(VdmHeader, CompressionLevelFromOptionBits) {
    struct Case {
        std::uint8_t options;
        int level;
    };
    // With only 0x02 set the zlib default applies, 0x08 asks for level 1 and 0x10 for level 9;
    // 0x1A carries both bits and still yields 1, so the 0x08 bit takes precedence.
    const Case cases[] = {{0x02, Z_DEFAULT_COMPRESSION}, {0x0A, 1}, {0x12, 9}, {0x1A, 1}};
    for (const Case& c : cases) {
        TVDMHeader header;
        header.Options = c.options;
        EXPECT_EQ(header.CompressionLevel(), c.level) << int(c.options);
    }
}

TEST(VdmHeader, ShortHeaderRaises) {
    // 31 bytes is one short of the header, so Read fails before interpreting any field, and the
    // message reports both sizes.
    std::istringstream stream(std::string(31, 'V'));
    EXPECT_EQ(MessageOf([&] { TVDMHeader::Read(stream); }), "model file too short: 31 bytes where the header needs 32");
}

TEST(VdmBson, EveryNumberIsWrittenAsADouble) {
    const TJSONDocument document = TJSONDocument::Parse(R"({"a":1,"b":[true,null],"c":"xy"})");
    // Lengths are little-endian int32 values that count themselves and the trailing zero: the
    // array is 4 + 4 (true) + 3 (null) + 1 = 12 bytes, and the document 4 + 11 + 7 + 4 + 3 + 1 +
    // 10 + 1 = 41.
    const std::string expected = Bytes({
        41, 0, 0, 0,                                // total length
        0x01, 'a', 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, // "a": 1.0
        0x04, 'b', 0, 12, 0, 0, 0,                  // "b": array of 12 bytes
        0x08, '0', 0, 1,                            //   "0": true
        0x0A, '1', 0,                               //   "1": null
        0,                                          //   end of array
        0x02, 'c', 0, 3, 0, 0, 0, 'x', 'y', 0,      // "c": "xy"
        0});
    // The integer 1 comes out as type 0x01 with the bytes of the double 1.0, not as an int32 or
    // int64 element.
    EXPECT_EQ(JSONToBSON(document.Root()), expected);

    // Back to JSON: an integral double reads as an integer text, others keep a decimal point.
    const TJSONDocument read = BSONToJSON(expected);
    EXPECT_EQ(ToJSONText(read.Root()), R"({"a":1,"b":[true,null],"c":"xy"})");
    const TJSONDocument fractions = BSONToJSON(JSONToBSON(TJSONDocument::Parse(R"({"x":[0.1,-2.5,1e300]})").Root()));
    // 0.1 and -2.5 survive the double round trip as their shortest texts, while 1e300 prints in
    // exponent form as 1.0e+300, keeping its decimal point.
    EXPECT_EQ(ToJSONText(fractions.Root()), R"({"x":[0.1,-2.5,1.0e+300]})");
}

// Array keys are the items' decimal positions, past every change in the number of digits.
TEST(VdmBson, ArrayKeysCountUpInDecimal) {
    // 1001 items make keys of one to four digits, crossing "9" to "10", "99" to "100" and "999" to
    // "1000"; halves of integers are exact in float, so the doubles read back compare with ==.
    std::vector<float> floats(1001);
    for (std::size_t i = 0; i < floats.size(); ++i) floats[i] = static_cast<float>(i) * 0.5f;
    floats[10] = std::numeric_limits<float>::infinity(); // written as null
    TJSONDocument document;
    TJSONValue root = document.NewObject();
    document.Add(root, "packed", document.NewNumberArray(std::span<const float>(floats)));
    TJSONValue values = document.NewArray();
    // Odd positions hold "s" and even ones null, so the 101 items cross key widths at 10 and 100
    // while mixing element types.
    for (int i = 0; i < 101; ++i) document.Append(values, i % 2 ? document.NewString("s") : document.NewNull());
    document.Add(root, "values", values);
    const std::string bytes = JSONToBSON(root);

    bson_t view;
    // bson_init_static wraps the bytes without copying and fails when the leading length does not
    // match the buffer size, so this also checks the total length field.
    ASSERT_TRUE(bson_init_static(&view, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    bson_iter_t iter;
    ASSERT_TRUE(bson_iter_init(&iter, &view));
    // Walks the two top-level members in the order they were added, checking each array's keys and
    // item count.
    for (const auto& [name, count] : {std::pair{"packed", 1001}, std::pair{"values", 101}}) {
        ASSERT_TRUE(bson_iter_next(&iter));
        EXPECT_STREQ(bson_iter_key(&iter), name);
        bson_iter_t item;
        ASSERT_TRUE(bson_iter_recurse(&iter, &item));
        int index = 0;
        for (; bson_iter_next(&item); ++index) {
            ASSERT_EQ(bson_iter_key(&item), std::to_string(index)) << name;
            if (std::string_view(name) == "packed") {
                if (index == 10) {
                    EXPECT_EQ(bson_iter_type(&item), BSON_TYPE_NULL);
                } else {
                    EXPECT_EQ(bson_iter_double(&item), index * 0.5);
                }
            }
        }
        // index counts the items visited, so a missing or extra element shows here even when every
        // key matched.
        EXPECT_EQ(index, count);
    }
    // The first 38 characters cover items 0 to 8 and the first digit of 4.5: integral doubles
    // print without a decimal point and halves with one.
    EXPECT_EQ(ToJSONText(BSONToJSON(bytes).Root()).substr(0, 38), R"({"packed":[0,0.5,1,1.5,2,2.5,3,3.5,4,4)");
}

TEST(VdmBson, IntegerElementsAndNestingReadBack) {
    // Other writers may store integers as int32 or int64.
    const std::string bytes = Bytes({
        31, 0, 0, 0,
        0x10, 'i', 0, 0xFE, 0xFF, 0xFF, 0xFF,                // "i": int32 -2
        0x12, 'l', 0, 0, 0, 0, 0, 1, 0, 0, 0,                 // "l": int64 2^32
        0x03, 'o', 0, 5, 0, 0, 0, 0,                          // "o": {}
        0});
    // int32 -2 (FE FF FF FF) and int64 2^32 (00 00 00 00 01 00 00 00) read back as exact integer
    // texts, and the empty embedded document, just its 5 bytes of length and terminator, becomes
    // {}.
    EXPECT_EQ(ToJSONText(BSONToJSON(bytes).Root()), R"({"i":-2,"l":4294967296,"o":{}})");
}

TEST(VdmBson, PackedArraysTravelLikeArraysOfValues) {
    // Packed floats are written as the doubles their texts tell, exactly like single numbers.
    const float numbers[] = {0.1f, 2.0f};
    // The NaN reads back as null, the same through the packed and the per-value path, which is why
    // "n" later holds Values storage.
    const float withNaN[] = {-0.5f, std::numeric_limits<float>::quiet_NaN()};
    TJSONDocument packed;
    TJSONDocument single;
    TJSONValue packedRoot = packed.NewObject();
    TJSONValue singleRoot = single.NewObject();
    for (const auto& [name, floats] : {std::pair{"p", std::span<const float>(numbers)}, std::pair{"n", std::span<const float>(withNaN)}}) {
        packed.Add(packedRoot, name, packed.NewNumberArray(floats));
        TJSONValue items = single.NewArray();
        for (float f : floats) single.Append(items, single.NewNumber(f));
        single.Add(singleRoot, name, items);
    }
    const std::string bytes = JSONToBSON(packedRoot);
    // Byte-for-byte equality shows both paths emit the same doubles; 0.1f reads back as 0.1, not
    // as the float widened to double.
    EXPECT_EQ(bytes, JSONToBSON(singleRoot));

    // Arrays of doubles come back packed; one holding another type (null here) as values.
    const TJSONDocument read = BSONToJSON(bytes);
    EXPECT_EQ(read.Root().Find("p")->Storage(), TJSONArrayStorage::Float64);
    EXPECT_EQ(read.Root().Find("n")->Storage(), TJSONArrayStorage::Values);
    EXPECT_EQ(ToJSONText(read.Root()), R"({"p":[0.1,2],"n":[-0.5,null]})");
    // The array is 4 + 11 (int64) + 11 (double) + 1 = 27 bytes, the document 4 + 3 + 27 + 1 = 35;
    // an int64 beside a double keeps per-value storage, unlike the int32 case below.
    const std::string mixed = Bytes({
        35, 0, 0, 0,
        0x04, 'a', 0, 27, 0, 0, 0,                              // "a": array of 27 bytes
        0x12, '0', 0, 5, 0, 0, 0, 0, 0, 0, 0,                   //   "0": int64 5
        0x01, '1', 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,             //   "1": 1.5
        0,                                                      //   end of array
        0});
    const TJSONDocument values = BSONToJSON(mixed);
    EXPECT_EQ(values.Root().Find("a")->Storage(), TJSONArrayStorage::Values);
    EXPECT_EQ(ToJSONText(values.Root()), R"({"a":[5,1.5]})");
    // 32-bit integers and doubles mixed are one packed array of doubles.
    const std::string int32AndDouble = Bytes({
        31, 0, 0, 0,
        0x04, 'a', 0, 23, 0, 0, 0,                              // "a": array of 23 bytes
        0x10, '0', 0, 0xFE, 0xFF, 0xFF, 0xFF,                   //   "0": int32 -2
        0x01, '1', 0, 0, 0, 0, 0, 0, 0, 0x04, 0x40,             //   "1": 2.5
        0,                                                      //   end of array
        0});
    // The int32 -2 is widened into the packed doubles and still prints as -2 because it is
    // integral; the array is 4 + 7 + 11 + 1 = 23 bytes.
    const TJSONDocument widened = BSONToJSON(int32AndDouble);
    EXPECT_EQ(widened.Root().Find("a")->Storage(), TJSONArrayStorage::Float64);
    EXPECT_EQ(ToJSONText(widened.Root()), R"({"a":[-2,2.5]})");
    // Keys are not checked: the smallest elements (an empty key and an int32) still fit the room.
    std::string emptyKeys = Bytes({0, 0, 0, 0, 0x04, 'a', 0, 65, 0, 0, 0});
    // Each element is 6 bytes: type 0x10, the empty key's terminating zero and the int32 value i,
    // so the array is 4 + 60 + 1 = 65 bytes.
    for (int i = 0; i < 10; ++i) emptyKeys += Bytes({0x10, 0, i, 0, 0, 0});
    emptyKeys += Bytes({0, 0});
    // The document length is patched in last: 4 + 7 + 60 + 2 = 73, which fits the first byte while
    // the other three stay zero.
    emptyKeys[0] = static_cast<char>(emptyKeys.size());
    const TJSONDocument small = BSONToJSON(emptyKeys);
    EXPECT_EQ(small.Root().Find("a")->Storage(), TJSONArrayStorage::Float64);
    EXPECT_EQ(ToJSONText(small.Root()), R"({"a":[0,1,2,3,4,5,6,7,8,9]})");
}

TEST(VdmBson, HostileDocumentsRaiseClearErrors) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::string good = JSONToBSON(TJSONDocument::Parse(R"({"a":"xy","b":[1]})").Root());
    std::string badUtf8 = good;
    // 0xC3 opens a two-byte UTF-8 sequence, but the following 'y' is no continuation byte, so the
    // string is invalid while every length stays right.
    badUtf8[good.find("xy")] = '\xC3';
    // A 13-byte document holding one binary element with no data bytes; the reader refuses the
    // type itself, not its size.
    std::string binary = Bytes({13, 0, 0, 0, 0x05, 'b', 0, 0, 0, 0, 0, 0, 0});
    std::string innerTooLong = good;
    // good is 34 bytes; find lands on the key 'b' at offset 15, +1 on its terminator and +2 on the
    // low byte of the array's length, so 100 overruns the parent.
    innerTooLong[good.find('b') + 2] = 100; // the array claims more bytes than its parent holds
    // Arrays of numbers whose last element does not fit the array.
    const std::string doubleCutShort = Bytes({
        31, 0, 0, 0,
        0x04, 'a', 0, 23, 0, 0, 0,                              // "a": array of 23 bytes
        0x01, '0', 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,             //   "0": 1.0
        0x01, '1', 0, 0, 0, 0, 0,                               //   "1": half a double
        0,
        0});
    const std::string keyWithoutEnd = Bytes({
        28, 0, 0, 0,
        0x04, 'a', 0, 20, 0, 0, 0,                              // "a": array of 20 bytes
        0x01, '0', 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,             //   "0": 1.0
        0x01, '1', '2', '3',                                    //   a key that runs into the end
        0,
        0});
    // The cases cover empty input, a final element overrunning its array, a declared length larger
    // or smaller than the data, bad string bytes, an unsupported type and an inner length beyond
    // its parent.
    const Case cases[] = {
        {"empty", "", "failed to read bson data"},
        {"double cut short", doubleCutShort, "corrupt BSON data: element at offset 18 is damaged"},
        {"key without end", keyWithoutEnd, "corrupt BSON data: element at offset 20 is damaged"},
        {"truncated", good.substr(0, good.size() - 3), "failed to read bson data"},
        {"trailing bytes", good + "x", "failed to read bson data"},
        {"string not utf-8", badUtf8, "corrupt BSON data: string is not valid UTF-8"},
        {"binary element", binary, "unsupported BSON element type 0x5 in model data"},
        {"inner length", innerTooLong, "corrupt BSON data: element at offset 17 is damaged"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf([&] { BSONToJSON(c.bytes); }), c.message) << c.name;
    }

    // A tree built in code deeper than any parsed document can be.
    TJSONDocument document;
    TJSONValue inner = document.NewArray();
    // The loop wraps the starting array MaxDepth times, giving MaxDepth + 1 nested arrays under
    // the root object, so JSONToBSON has to check depth on its own.
    for (std::uint32_t i = 0; i < TJSONDocument::MaxDepth; ++i) {
        TJSONValue outer = document.NewArray();
        document.Append(outer, inner);
        inner = outer;
    }
    TJSONValue root = document.NewObject();
    document.Add(root, "a", inner);
    EXPECT_EQ(MessageOf([&] { JSONToBSON(root); }), "model document nested deeper than 2048 levels");
}

TEST(VdmBson, NumbersThatFitNoTypeRaise) {
    TJSONDocument document;
    TJSONValue root = document.NewObject();
    // 1e999 overflows a double, so JSONToBSON raises instead of writing an element.
    document.Add(root, "huge", document.NewNumberText("1e999"));
    EXPECT_EQ(MessageOf([&] { JSONToBSON(root); }), "failed to read number value");
}

std::string Gzip(const std::string& AData) {
    z_stream stream{};
    // windowBits 15 + 16 makes zlib write a gzip header and trailer instead of zlib framing,
    // giving InflatePayload a second framing to recognise.
    deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // compressBound covers zlib framing; the extra 32 bytes make room for gzip's larger header and
    // trailer, so one deflate call with Z_FINISH can complete.
    std::string out(compressBound(AData.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
    stream.avail_in = static_cast<uInt>(AData.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // total_out is the compressed size, so the string is cut to exactly the gzip stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(VdmCompression, ZlibAndGzipFramingInflate) {
    std::string data;
    // 20000 short lines drawn from 97 distinct texts repeat enough that level 9 compresses visibly
    // better than level 1.
    for (int i = 0; i < 20000; ++i) data += "vertex " + std::to_string(i % 97) + "\n";
    const std::string fastest = DeflatePayload(data, 1);
    const std::string best = DeflatePayload(data, 9);
    // 0x78 is the usual first zlib header byte for deflate with a 32 KiB window.
    EXPECT_EQ(static_cast<unsigned char>(fastest[0]), 0x78) << "zlib framing";
    EXPECT_LT(best.size(), fastest.size());
    EXPECT_EQ(InflatePayload(fastest, data.size()), data);
    // Bytes after the stream's end mark are ignored rather than raised.
    EXPECT_EQ(InflatePayload(best + "trailing", data.size()), data);
    // The same call inflates gzip framing too, with no flag telling it which one to expect.
    EXPECT_EQ(InflatePayload(Gzip(data), data.size()), data);
    EXPECT_EQ(InflatePayload(DeflatePayload("", 6), 16), "");
}

TEST(VdmCompression, BrokenStreamsRaise) {
    // 100000 identical bytes compress to a short stream: cutting it in half loses the end mark,
    // and inflating it whole overruns a 4096-byte limit.
    const std::string data(100000, 'a');
    const std::string stream = DeflatePayload(data, 6);
    std::string corrupt = stream;
    // Overwriting the first header byte breaks zlib's header check; only the message prefix is
    // compared, since zlib supplies the rest.
    corrupt[0] = 0x12;
    EXPECT_EQ(MessageOf([&] { InflatePayload(stream.substr(0, stream.size() / 2), 1 << 20); }),
              "compressed model data is truncated: the zlib stream ends before its end mark");
    EXPECT_EQ(MessageOf([&] { InflatePayload(corrupt, 1 << 20); }).rfind("compressed model data is corrupt: ", 0), 0u);
    EXPECT_EQ(MessageOf([&] { InflatePayload(stream, 4096); }),
              "compressed model data inflates beyond the limit of 4096 bytes");
    // Empty input counts as a truncated stream, not as empty data.
    EXPECT_EQ(MessageOf([&] { InflatePayload("", 4096); }),
              "compressed model data is truncated: the zlib stream ends before its end mark");
}

// Builds a whole file: the 32-byte header with the given format and options, followed by the
// payload unchanged.
std::string FileBytes(std::uint32_t AFormat, std::uint8_t AOptions, const std::string& APayload) {
    TVDMHeader header;
    header.Format = AFormat;
    header.Options = AOptions;
    const auto bytes = header.ToBytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()) + APayload;
}

TEST(VdmFile, EveryVariantReadsTheSameDocument) {
    const TJSONDocument document = TJSONDocument::Parse(R"({"Id":"m","Values":[1,2.5,-3],"Nested":{"On":true}})");
    const std::string expected = R"({"Id":"m","Values":[1,2.5,-3],"Nested":{"On":true}})";
    // Format 0 carries BSON and format 1 JSON text, as the file cases below show; with option
    // 0x04, format 1 writes indented JSON, checked at the loop's end.
    for (std::uint32_t format : {0u, 1u}) {
        for (std::uint8_t options : {0x00, 0x04, 0x02, 0x06, 0x0A, 0x12}) {
            TVDMHeader header;
            header.Format = format;
            header.Options = options;
            std::string payload;
            // The header passed here is built from the same format and options that FileBytes
            // later writes, so payload and header agree.
            AppendVDMPayload(header, document.Root(), payload);
            std::istringstream stream(FileBytes(format, options, payload));
            const TVDMFileContent content = ReadVDMFile(stream);
            EXPECT_EQ(ToJSONText(content.Document.Root()), expected) << format << " " << int(options);
            // StoredPayloadBytes equals the number of bytes that follow the header.
            EXPECT_EQ(content.StoredPayloadBytes, payload.size());
            // A stream that can neither seek nor tell its length must decode the same document.
            TForwardOnlyBuffer pipe(FileBytes(format, options, payload));
            std::istream forwardOnly(&pipe);
            EXPECT_EQ(ToJSONText(ReadVDMFile(forwardOnly).Document.Root()), expected) << format << " " << int(options);
            // Bytes already in memory (a mapped file) are decoded where they lie, BSON without a copy.
            const std::string bytes = FileBytes(format, options, payload);
            TMemoryStreamBuf memory(bytes);
            std::istream inMemory(&memory);
            const TVDMFileContent mapped = ReadVDMFile(inMemory);
            EXPECT_EQ(ToJSONText(mapped.Document.Root()), expected) << format << " " << int(options);
            EXPECT_EQ(mapped.StoredPayloadBytes, payload.size());
            EXPECT_TRUE(memory.Remaining().empty()) << "the whole file is read";
            if (format == 1 && options == 0x04) {
                EXPECT_NE(payload.find("\n  \"Values\": ["), std::string::npos);
            }
        }
    }
}

TEST(VdmFile, HostileFilesRaiseTheirMessages) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // `{"Id":` is 6 characters, so parsing fails at offset 6 where a value should begin; 0xFF sits
    // at offset 7, just after `{"Id":"`; the truncated BSON declares 0x20 = 32 bytes but carries
    // 8; format 1 with 0x02 hands plain text to zlib.
    const Case cases[] = {
        {"short header", std::string(20, 'V'), "model file too short: 20 bytes where the header needs 32"},
        {"unknown format", FileBytes(2, 0x04, "{}"), "invalid VDM format set"},
        {"invalid json", FileBytes(1, 0x04, "{\"Id\":"), "failed to read json data: invalid JSON at offset 6: Invalid value."},
        {"json not an object", FileBytes(1, 0x04, "[1,2]"),
         "Invalid class typecast - the document is a JSON array, where a model object was expected"},
        {"invalid utf-8", FileBytes(1, 0x04, "{\"Id\":\"\xFF\"}"),
         "failed to read json data: invalid JSON at offset 7: Invalid encoding in string."},
        {"empty bson", FileBytes(0, 0x00, ""), "failed to read bson data"},
        {"truncated bson", FileBytes(0, 0x00, std::string("\x20\x00\x00\x00\x02Id\x00", 8)), "failed to read bson data"},
        {"not zlib", FileBytes(1, 0x02, "{\"Id\":\"m\"}"), "compressed model data is corrupt: incorrect header check"},
    };
    for (const Case& c : cases) {
        std::istringstream stream(c.bytes);
        EXPECT_EQ(MessageOf([&] { ReadVDMFile(stream); }), c.message) << c.name;
    }
    // A payload beyond the reader's limit is refused before it is decoded, whether the stream can
    // tell its length or not.
    const std::string bigFile = FileBytes(1, 0, "{\"Id\":\"" + std::string(5000, 'x') + "\"}");
    std::istringstream big(bigFile);
    EXPECT_EQ(MessageOf([&] { ReadVDMFile(big, 4096); }), "model data is larger than the limit of 4096 bytes");
    // The pipe cannot report its length, yet the same message is expected.
    TForwardOnlyBuffer pipe(bigFile);
    std::istream forwardOnly(&pipe);
    EXPECT_EQ(MessageOf([&] { ReadVDMFile(forwardOnly, 4096); }), "model data is larger than the limit of 4096 bytes");
    TJSONDocument large = TJSONDocument::Parse("{\"Id\":\"" + std::string(5000, 'x') + "\"}");
    std::istringstream bigBson(FileBytes(0, 0, JSONToBSON(large.Root())));
    EXPECT_EQ(MessageOf([&] { ReadVDMFile(bigBson, 4096); }), "model data is larger than the limit of 4096 bytes");
}

} // namespace
} // namespace velodra
