// Writing a value tree as JSON text through RapidJSON's writers. Numbers are written with the text
// they hold, so a document read and written again keeps every number exactly as it was.
#include "platform/json/JsonText.hpp"

#include "platform/core/Format.hpp"
#include "platform/core/Memory.hpp"
#include "platform/json/JsonNumberReader.hpp"
#include "platform/json/Utf8.hpp"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace velodra {

namespace {

// A RapidJSON output stream over a std::string that grows geometrically. The writers reserve room
// before runs of characters (PutReserve below), which then go in unchecked.
class TStringOutput {
public:
    using Ch = char;
    explicit TStringOutput(std::string& AOut) : FOut(AOut), FLength(AOut.size()) {}
    ~TStringOutput() { FOut.resize(FLength); }
    TStringOutput(const TStringOutput&) = delete;
    TStringOutput& operator=(const TStringOutput&) = delete;

    void Put(char AChar) {
        Reserve(1);
        FOut[FLength++] = AChar;
    }
    void PutUnchecked(char AChar) { FOut[FLength++] = AChar; }
    void Append(std::string_view AText) {
        Reserve(AText.size());
        std::memcpy(FOut.data() + FLength, AText.data(), AText.size());
        FLength += AText.size();
    }
    // Room for characters written in place: reserve, write at End(), then Advance.
    char* End() { return FOut.data() + FLength; }
    void Advance(std::size_t ACount) { FLength += ACount; }
    // The string's size runs ahead of the text in steps of a megabyte at most; its capacity grows
    // by doubling unless the caller reserved enough before.
    void Reserve(std::size_t ACount) {
        if (FOut.size() - FLength >= ACount) return;
        const std::size_t size = FLength + std::max<std::size_t>(ACount, std::min<std::size_t>(FLength + 4096, 1 << 20));
        if (size > FOut.capacity()) ReserveLarge(FOut, std::max(size, FOut.capacity() * 2));
        FOut.resize(size);
    }
    void Flush() {}

private:
    std::string& FOut;
    std::size_t FLength;
};

// Found by argument-dependent lookup from inside the writers, in place of their per-character
// fallbacks.
[[maybe_unused]] void PutReserve(TStringOutput& AStream, std::size_t ACount) { AStream.Reserve(ACount); }
[[maybe_unused]] void PutUnsafe(TStringOutput& AStream, char AChar) { AStream.PutUnchecked(AChar); }

// A packed array's numbers go out without a value per item. Compact text: formatted straight into
// the output, between the brackets the writer puts.
void WritePackedNumbers(TStringOutput& AOut, const TJSONValue& AArray) {
    TJSONNumberReader reader(AArray);
    for (bool first = true; !reader.AtEnd(); first = false) {
        AOut.Reserve(JSONNumberTextRoom + 1);
        if (!first) AOut.PutUnchecked(',');
        char* at = AOut.End();
        const std::string_view text = reader.NextText(at);
        if (text.empty()) {
            AOut.Append("null");
        } else if (text.data() == at) {
            AOut.Advance(text.size());
        } else {
            AOut.Append(text);
        }
    }
}

// Indented text: through the writer, which places each number on its own line.
template <typename TWriter>
bool WritePackedNumbers(TWriter& AWriter, const TJSONValue& AArray) {
    TJSONNumberReader reader(AArray);
    TJSONNumberBuffer buffer;
    while (!reader.AtEnd()) {
        const std::string_view text = reader.NextText(buffer);
        if (!(text.empty() ? AWriter.Null() : AWriter.RawValue(text.data(), text.size(), rapidjson::kNumberType))) {
            return false;
        }
    }
    return true;
}

// Strings are checked in WriteValue: the pretty writer cannot take the writer's validation flag.
using TCompactWriter = rapidjson::Writer<TStringOutput>;
using TIndentedWriter = rapidjson::PrettyWriter<TStringOutput>;

template <typename TWriter>
void WriteValue(TWriter& AWriter, TStringOutput& AOut, const TJSONValue& AValue, std::uint32_t ADepth) {
    if (ADepth > TJSONDocument::MaxDepth) {
        throw EJSONError(Format("JSON tree is nested deeper than %d levels", TJSONDocument::MaxDepth));
    }
    bool ok = true;
    switch (AValue.Kind()) {
    case TJSONKind::Null: ok = AWriter.Null(); break;
    case TJSONKind::False: ok = AWriter.Bool(false); break;
    case TJSONKind::True: ok = AWriter.Bool(true); break;
    case TJSONKind::Number: {
        const std::string_view text = AValue.Text();
        ok = AWriter.RawValue(text.data(), text.size(), rapidjson::kNumberType);
        break;
    }
    case TJSONKind::String: {
        const std::string_view text = AValue.Text();
        if (!IsValidUtf8(text)) throw EJSONError("JSON string is not valid UTF-8 and cannot be written");
        ok = AWriter.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        break;
    }
    case TJSONKind::Array:
        AWriter.StartArray();
        if (AValue.Storage() == TJSONArrayStorage::Values) {
            for (const TJSONValue& item : AValue.Items()) WriteValue(AWriter, AOut, item, ADepth + 1);
        } else if constexpr (std::is_same_v<TWriter, TCompactWriter>) {
            WritePackedNumbers(AOut, AValue);
        } else {
            ok = WritePackedNumbers(AWriter, AValue);
        }
        ok = AWriter.EndArray() && ok;
        break;
    case TJSONKind::Object:
        AWriter.StartObject();
        for (const TJSONMember& member : AValue.Members()) {
            const std::string_view name = member.Name.Text();
            if (!IsValidUtf8(name)) throw EJSONError("JSON member name is not valid UTF-8 and cannot be written");
            AWriter.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
            WriteValue(AWriter, AOut, member.Value, ADepth + 1);
        }
        ok = AWriter.EndObject();
        break;
    }
    if (!ok) throw EJSONError(Format("JSON %s value cannot be written", AValue.KindName()));
}

// Roughly the length of the compact text, a little more for packed numbers: reserving it up front
// saves copying a large text while it grows.
std::size_t EstimatedTextLength(const TJSONValue& AValue, std::uint32_t ADepth) {
    if (ADepth > TJSONDocument::MaxDepth) return 0; // the writer reports it
    switch (AValue.Kind()) {
    case TJSONKind::Null:
    case TJSONKind::False:
    case TJSONKind::True: return 6;
    case TJSONKind::Number:
    case TJSONKind::String: return AValue.Text().size() + 3;
    case TJSONKind::Array: {
        switch (AValue.Storage()) {
        case TJSONArrayStorage::Values: break;
        case TJSONArrayStorage::NumberText: return AValue.Count() * 8 + 2;
        case TJSONArrayStorage::UInt32: return AValue.Count() * 11 + 2;
        case TJSONArrayStorage::Float32:
        case TJSONArrayStorage::Float64: return AValue.Count() * 14 + 2;
        }
        std::size_t length = 2;
        for (const TJSONValue& item : AValue.Items()) length += EstimatedTextLength(item, ADepth + 1);
        return length;
    }
    case TJSONKind::Object: {
        std::size_t length = 2;
        for (const TJSONMember& member : AValue.Members()) {
            length += member.Name.Text().size() + 4 + EstimatedTextLength(member.Value, ADepth + 1);
        }
        return length;
    }
    }
    return 0;
}

} // namespace

void AppendJSONText(const TJSONValue& AValue, TJSONTextStyle AStyle, std::string& AOut) {
    const std::size_t start = AOut.size();
    ReserveLarge(AOut, start + EstimatedTextLength(AValue, 0));
    try {
        TStringOutput output(AOut);
        if (AStyle == TJSONTextStyle::Indented) {
            TIndentedWriter writer(output);
            writer.SetIndent(' ', 2);
            WriteValue(writer, output, AValue, 0);
        } else {
            TCompactWriter writer(output);
            WriteValue(writer, output, AValue, 0);
        }
    } catch (...) {
        AOut.resize(start); // nothing half-written stays behind
        throw;
    }
}

} // namespace velodra
