// Parsing JSON text into a value tree with RapidJSON's SAX reader. Numbers arrive as their text;
// strings arrive decoded (escapes resolved) and checked as UTF-8. The reader is iterative, so deep
// nesting costs no call stack; the tree itself is limited to TJSONDocument::MaxDepth levels.
#include "platform/json/JsonValue.hpp"

#include "platform/core/Format.hpp"
#include "platform/json/Utf8.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstring>
#include <vector>

namespace velodra {

// Collects values on a stack; a finished array or object moves its items into the document.
class TJSONTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TJSONTreeBuilder> {
public:
    explicit TJSONTreeBuilder(TJSONDocument& ADocument) : FDocument(ADocument) {}

    bool Null() { return Push(TJSONValue()); }
    bool Bool(bool AValue) { return Push(TJSONDocument::NewBool(AValue)); }
    bool RawNumber(const char* AText, rapidjson::SizeType ALength, bool) {
        return Push(Text(TJSONKind::Number, AText, ALength));
    }
    bool String(const char* AText, rapidjson::SizeType ALength, bool) {
        // The reader checks the bytes of the text but lets a lone surrogate escape ("\udc00")
        // through as an encoded surrogate, which is not UTF-8.
        if (!IsValidUtf8(std::string_view(AText, ALength))) {
            FBadEscape = true;
            return false;
        }
        return Push(Text(TJSONKind::String, AText, ALength));
    }
    bool Key(const char* AText, rapidjson::SizeType ALength, bool ACopy) { return String(AText, ALength, ACopy); }
    bool StartObject() { return Enter(); }
    bool StartArray() { return Enter(); }

    bool EndObject(rapidjson::SizeType AMemberCount) {
        TJSONValue object = FDocument.NewObject(AMemberCount);
        const std::size_t first = FStack.size() - 2 * static_cast<std::size_t>(AMemberCount);
        auto* members = static_cast<TJSONMember*>(const_cast<void*>(object.FHeap.Data));
        for (std::size_t i = 0; i < AMemberCount; ++i) {
            members[i] = TJSONMember{FStack[first + 2 * i], FStack[first + 2 * i + 1]};
        }
        object.FSize = AMemberCount;
        FStack.resize(first);
        --FDepth;
        return Push(object);
    }

    bool EndArray(rapidjson::SizeType AItemCount) {
        TJSONValue array = FDocument.NewArray(AItemCount);
        const std::size_t first = FStack.size() - AItemCount;
        if (AItemCount > 0) {
            std::memcpy(const_cast<void*>(array.FHeap.Data), FStack.data() + first, sizeof(TJSONValue) * AItemCount);
        }
        array.FSize = AItemCount;
        FStack.resize(first);
        --FDepth;
        return Push(array);
    }

    bool TooDeep() const { return FTooDeep; }
    bool BadEscape() const { return FBadEscape; }
    TJSONValue Result() const { return FStack.empty() ? TJSONValue() : FStack.back(); }

private:
    // Parsing in place leaves every text in the document's own copy of the input: short texts go
    // inline, longer ones are referenced where they are.
    TJSONValue Text(TJSONKind AKind, const char* AText, rapidjson::SizeType ALength) {
        if (ALength <= TJSONValue::InlineCapacity) return FDocument.MakeText(AKind, std::string_view(AText, ALength));
        TJSONValue value;
        value.FKind = AKind;
        value.FSize = ALength;
        value.FHeap = {AText, 0};
        return value;
    }
    bool Push(TJSONValue AValue) {
        FStack.push_back(AValue);
        return true;
    }
    bool Enter() {
        if (++FDepth > TJSONDocument::MaxDepth) {
            FTooDeep = true;
            return false;
        }
        return true;
    }

    TJSONDocument& FDocument;
    std::vector<TJSONValue> FStack;
    std::uint32_t FDepth = 0;
    bool FTooDeep = false;
    bool FBadEscape = false;
};

TJSONDocument TJSONDocument::Parse(std::string_view AText) {
    if (const std::size_t nul = AText.find('\0'); nul != std::string_view::npos) {
        throw EJSONError(Format("invalid JSON at offset %d: NUL character", static_cast<std::int64_t>(nul)));
    }
    TJSONDocument document;
    // Parse a copy in place: long strings and numbers then point into it instead of being copied
    // once more. The copy is NUL-terminated because the reader stops at the terminator (so the
    // input itself must hold none).
    char* text = static_cast<char*>(document.Allocate(AText.size() + 1, 1));
    if (!AText.empty()) std::memcpy(text, AText.data(), AText.size());
    text[AText.size()] = '\0';

    TJSONTreeBuilder builder(document);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(text);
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
    document.FRoot = builder.Result();
    return document;
}

} // namespace velodra
