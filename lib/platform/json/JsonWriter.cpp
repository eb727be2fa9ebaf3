// Writing a value tree as JSON text through RapidJSON's writers. Numbers are written with the text
// they hold, so a document read and written again keeps every number exactly as it was.
#include "platform/json/JsonText.hpp"

#include "platform/core/Format.hpp"
#include "platform/json/Utf8.hpp"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

namespace velodra {

namespace {

// A RapidJSON output stream over a std::string that grows geometrically.
class TStringOutput {
public:
    using Ch = char;
    explicit TStringOutput(std::string& AOut) : FOut(AOut), FLength(AOut.size()) {}
    ~TStringOutput() { FOut.resize(FLength); }
    TStringOutput(const TStringOutput&) = delete;
    TStringOutput& operator=(const TStringOutput&) = delete;

    void Put(char AChar) {
        if (FLength == FOut.size()) FOut.resize(std::max<std::size_t>(4096, FOut.size() * 2));
        FOut[FLength++] = AChar;
    }
    void Flush() {}

private:
    std::string& FOut;
    std::size_t FLength;
};

template <typename TWriter>
void WriteValue(TWriter& AWriter, const TJSONValue& AValue, std::uint32_t ADepth) {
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
        for (const TJSONValue& item : AValue.Items()) WriteValue(AWriter, item, ADepth + 1);
        ok = AWriter.EndArray();
        break;
    case TJSONKind::Object:
        AWriter.StartObject();
        for (const TJSONMember& member : AValue.Members()) {
            const std::string_view name = member.Name.Text();
            if (!IsValidUtf8(name)) throw EJSONError("JSON member name is not valid UTF-8 and cannot be written");
            AWriter.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
            WriteValue(AWriter, member.Value, ADepth + 1);
        }
        ok = AWriter.EndObject();
        break;
    }
    if (!ok) throw EJSONError(Format("JSON %s value cannot be written", AValue.KindName()));
}

// Strings are checked above: the pretty writer cannot take the writer's validation flag.
using TCompactWriter = rapidjson::Writer<TStringOutput>;
using TIndentedWriter = rapidjson::PrettyWriter<TStringOutput>;

} // namespace

void AppendJSONText(const TJSONValue& AValue, TJSONTextStyle AStyle, std::string& AOut) {
    const std::size_t start = AOut.size();
    try {
        TStringOutput output(AOut);
        if (AStyle == TJSONTextStyle::Indented) {
            TIndentedWriter writer(output);
            writer.SetIndent(' ', 2);
            WriteValue(writer, AValue, 0);
        } else {
            TCompactWriter writer(output);
            WriteValue(writer, AValue, 0);
        }
    } catch (...) {
        AOut.resize(start); // nothing half-written stays behind
        throw;
    }
}

} // namespace velodra
