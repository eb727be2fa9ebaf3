// Parsing JSON text into a value tree with RapidJSON's SAX reader. Numbers arrive as their text;
// strings arrive decoded (escapes resolved) and checked as UTF-8. The reader is iterative, so deep
// nesting costs no call stack; the tree itself is limited to TJSONDocument::MaxDepth levels.
#include "platform/json/JsonValue.hpp"

#include "platform/core/Format.hpp"
#include "platform/json/NumberText.hpp"
#include "platform/json/Utf8.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstring>
#include <limits>
#include <vector>

namespace velodra {

// Collects values on a stack; a finished array or object moves its items into the document. An
// array whose items are all numbers never reaches the stack: parsing in place leaves number texts
// where they are, so the array keeps the validated text between its brackets instead.
class TJSONTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TJSONTreeBuilder> {
public:
    explicit TJSONTreeBuilder(TJSONDocument& ADocument) : FDocument(ADocument) {}

    bool Null() { return PushValue(TJSONValue()); }
    bool Bool(bool AValue) { return PushValue(TJSONDocument::NewBool(AValue)); }
    bool RawNumber(const char* AText, rapidjson::SizeType ALength, bool) {
        if (!FFrames.empty()) {
            TFrame& frame = FFrames.back();
            if (frame.NumbersOnly) {
                if (frame.Numbers == 0) frame.First = AText;
                frame.End = AText + ALength;
                ++frame.Numbers;
                return true;
            }
        }
        return Push(Text(TJSONKind::Number, AText, ALength));
    }
    bool String(const char* AText, rapidjson::SizeType ALength, bool) {
        return IsUtf8(AText, ALength) && PushValue(Text(TJSONKind::String, AText, ALength));
    }
    bool Key(const char* AText, rapidjson::SizeType ALength, bool) {
        return IsUtf8(AText, ALength) && Push(Text(TJSONKind::String, AText, ALength));
    }
    bool StartObject() { return Enter(false); }
    bool StartArray() { return Enter(true); }

    bool EndObject(rapidjson::SizeType AMemberCount) {
        FFrames.pop_back();
        TJSONValue object = FDocument.NewObject(AMemberCount);
        const std::size_t first = FStack.size() - 2 * static_cast<std::size_t>(AMemberCount);
        auto* members = static_cast<TJSONMember*>(const_cast<void*>(object.FHeap.Data));
        for (std::size_t i = 0; i < AMemberCount; ++i) {
            members[i] = TJSONMember{FStack[first + 2 * i], FStack[first + 2 * i + 1]};
        }
        object.FSize = AMemberCount;
        FStack.resize(first);
        return Push(object);
    }

    bool EndArray(rapidjson::SizeType AItemCount) {
        const TFrame frame = FFrames.back();
        FFrames.pop_back();
        if (frame.NumbersOnly && frame.Numbers > 0) {
            const auto bytes = static_cast<std::size_t>(frame.End - frame.First);
            if (bytes <= std::numeric_limits<std::uint32_t>::max()) {
                TJSONValue array;
                array.FKind = TJSONKind::Array;
                array.FStorage = TJSONArrayStorage::NumberText;
                array.FSize = frame.Numbers;
                array.FHeap = {frame.First, static_cast<std::uint32_t>(bytes)};
                return Push(array);
            }
            PushNumbers(frame); // text too long to describe: values instead
        }
        TJSONValue array = FDocument.NewArray(AItemCount);
        const std::size_t first = FStack.size() - AItemCount;
        if (AItemCount > 0) {
            std::memcpy(const_cast<void*>(array.FHeap.Data), FStack.data() + first, sizeof(TJSONValue) * AItemCount);
        }
        array.FSize = AItemCount;
        FStack.resize(first);
        return Push(array);
    }

    bool TooDeep() const { return FTooDeep; }
    bool BadEscape() const { return FBadEscape; }
    TJSONValue Result() const { return FStack.empty() ? TJSONValue() : FStack.back(); }

private:
    // An open array or object. An array stays NumbersOnly until an item of another kind arrives;
    // until then its numbers are only counted, First..End spanning their text.
    struct TFrame {
        const char* First;
        const char* End;
        std::uint32_t Numbers;
        bool NumbersOnly;
    };

    // The reader checks the bytes of a text but lets a lone surrogate escape ("\udc00") through as
    // an encoded surrogate, which is not UTF-8.
    bool IsUtf8(const char* AText, rapidjson::SizeType ALength) {
        if (IsValidUtf8(std::string_view(AText, ALength))) return true;
        FBadEscape = true;
        return false;
    }
    // Parsing in place leaves every text in the document's own copy of the input: short texts go
    // inline, longer ones are referenced where they are.
    TJSONValue Text(TJSONKind AKind, const char* AText, rapidjson::SizeType ALength) {
        if (ALength <= TJSONValue::InlineCapacity) return TJSONValue::InlineText(AKind, AText, ALength);
        return TJSONValue::PointingTo(AKind, AText, ALength);
    }
    bool Push(TJSONValue AValue) {
        FStack.push_back(AValue);
        return true;
    }
    // An item other than a number ends an array's numbers-only run: the numbers so far become values.
    void EndNumberRun() {
        if (FFrames.empty() || !FFrames.back().NumbersOnly) return;
        TFrame& frame = FFrames.back();
        frame.NumbersOnly = false;
        PushNumbers(frame);
    }
    // The numbers of a run as values, token by token through their validated text.
    void PushNumbers(const TFrame& AFrame) {
        const char* cursor = AFrame.First;
        for (std::uint32_t i = 0; i < AFrame.Numbers; ++i) {
            const std::string_view number = NextJSONNumberToken(cursor, AFrame.End);
            FStack.push_back(Text(TJSONKind::Number, number.data(), static_cast<rapidjson::SizeType>(number.size())));
        }
    }
    bool PushValue(TJSONValue AValue) {
        EndNumberRun();
        return Push(AValue);
    }
    bool Enter(bool AIsArray) {
        EndNumberRun();
        if (FFrames.size() >= TJSONDocument::MaxDepth) {
            FTooDeep = true;
            return false;
        }
        FFrames.push_back(TFrame{nullptr, nullptr, 0, AIsArray});
        return true;
    }

    TJSONDocument& FDocument;
    std::vector<TJSONValue> FStack;
    std::vector<TFrame> FFrames;
    bool FTooDeep = false;
    bool FBadEscape = false;
};

namespace {

// RapidJSON's UTF-8 check takes every continuation byte a lead byte announces before it judges
// them, so text that ends inside a multi-byte sequence makes it read up to three bytes past the
// end. The text it parses is followed by this many zero bytes (the terminator among them), which it
// then reads instead of whatever lies beyond.
constexpr std::size_t ZeroPadding = 4;

void CheckNoNul(std::string_view AText) {
    // The reader stops at a terminator, so the input itself must hold none.
    if (const std::size_t nul = AText.find('\0'); nul != std::string_view::npos) {
        throw EJSONError(Format("invalid JSON at offset %d: NUL character", static_cast<std::int64_t>(nul)));
    }
}

} // namespace

TJSONDocument TJSONDocument::Parse(std::string_view AText) {
    CheckNoNul(AText);
    TJSONDocument document;
    // Parse a copy in place: long strings and numbers then point into it instead of being copied
    // once more.
    char* text = static_cast<char*>(document.Allocate(AText.size() + ZeroPadding, 1));
    if (!AText.empty()) std::memcpy(text, AText.data(), AText.size());
    std::memset(text + AText.size(), 0, ZeroPadding);
    document.ParseInPlace(text);
    return document;
}

TJSONDocument TJSONDocument::ParseOwned(std::string AText) {
    CheckNoNul(AText);
    TJSONDocument document;
    // Held on the heap: the tree points into the characters, which must not move with the document.
    AText.append(ZeroPadding - 1, '\0'); // the string's own terminator is the first
    document.FOwnedText = std::make_unique<std::string>(std::move(AText));
    document.ParseInPlace(document.FOwnedText->data());
    return document;
}

void TJSONDocument::ParseInPlace(char* AText) {
    TJSONTreeBuilder builder(*this);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(AText);
    constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                               rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult result = reader.Parse<flags>(stream, builder);
    if (builder.TooDeep()) {
        throw EJSONError(Format("invalid JSON at offset %d: nested deeper than %d levels",
                                static_cast<std::int64_t>(result.Offset()), MaxDepth));
    }
    if (builder.BadEscape()) {
        throw EJSONError(Format("invalid JSON at offset %d: a \\u escape holds a lone surrogate",
                                static_cast<std::int64_t>(result.Offset())));
    }
    if (result.IsError()) {
        throw EJSONError(Format("invalid JSON at offset %d: %s", static_cast<std::int64_t>(result.Offset()),
                                rapidjson::GetParseError_En(result.Code())));
    }
    FRoot = builder.Result();
}

} // namespace velodra
