#include "formats/vdm/VdmFile.hpp"

#include "formats/vdm/VdmBson.hpp"
#include "formats/vdm/VdmCompression.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/json/JsonText.hpp"

#include <algorithm>
#include <utility>

namespace velodra {

namespace {

bool IsKnownFormat(std::uint32_t AFormat) {
    return AFormat == static_cast<std::uint32_t>(TVDMFormat::BSON) || AFormat == static_cast<std::uint32_t>(TVDMFormat::JSON);
}

} // namespace

void AppendVDMPayload(const TVDMHeader& AHeader, const TJSONValue& ARoot, std::string& AOut) {
    std::string plain;
    std::string& target = AHeader.Zipped() ? plain : AOut;
    const std::size_t start = target.size();
    try {
        if (AHeader.Format == static_cast<std::uint32_t>(TVDMFormat::JSON)) {
            AppendJSONText(ARoot, AHeader.Beautified() ? TJSONTextStyle::Indented : TJSONTextStyle::Compact, target);
        } else if (AHeader.Format == static_cast<std::uint32_t>(TVDMFormat::BSON)) {
            std::string bson = JSONToBSON(ARoot);
            if (target.empty()) {
                target = std::move(bson); // a large payload is not copied once more
            } else {
                target += bson;
            }
        }
    } catch (...) {
        target.resize(start);
        throw;
    }
    if (AHeader.Zipped() && IsKnownFormat(AHeader.Format)) AOut += DeflatePayload(plain, AHeader.CompressionLevel());
}

void WriteVDMFile(std::ostream& AStream, const TVDMHeader& AHeader, std::string_view APayload) {
    AHeader.Write(AStream);
    AStream.write(APayload.data(), static_cast<std::streamsize>(APayload.size()));
    if (!AStream) throw Exception("failed to write the model data to its stream");
}

std::string ReadVDMPayload(std::istream& AStream, const TVDMHeader& AHeader, std::size_t AMaxBytes,
                           std::size_t* AStoredBytes) {
    std::string stored;
    char chunk[65536];
    while (AStream.read(chunk, sizeof(chunk)) || AStream.gcount() > 0) {
        const auto count = static_cast<std::size_t>(AStream.gcount());
        if (stored.size() + count > AMaxBytes) {
            throw Exception(Format("model data is larger than the limit of %d bytes", static_cast<std::int64_t>(AMaxBytes)));
        }
        stored.append(chunk, count);
    }
    if (AStream.bad()) throw Exception("failed to read the model data from its stream");
    if (AStoredBytes != nullptr) *AStoredBytes = stored.size();
    return AHeader.Zipped() ? InflatePayload(stored, AMaxBytes) : stored;
}

TJSONDocument DecodeVDMPayload(const TVDMHeader& AHeader, std::string_view APayload) {
    if (AHeader.Format == static_cast<std::uint32_t>(TVDMFormat::JSON)) {
        TJSONDocument document;
        try {
            document = TJSONDocument::Parse(APayload);
        } catch (const EJSONError& error) {
            DebugLog(Format("model data: %s", error.Message()));
            throw Exception("failed to read json data");
        }
        if (!document.Root().IsObject()) throw EInvalidCast();
        return document;
    }
    if (AHeader.Format == static_cast<std::uint32_t>(TVDMFormat::BSON)) return BSONToJSON(APayload);
    throw Exception("invalid VDM format set");
}

TVDMFileContent ReadVDMFile(std::istream& AStream, std::size_t AMaxBytes) {
    TVDMFileContent content;
    content.Header = TVDMHeader::Read(AStream);
    if (!IsKnownFormat(content.Header.Format)) throw Exception("invalid VDM format set");
    const std::string payload = ReadVDMPayload(AStream, content.Header, AMaxBytes, &content.StoredPayloadBytes);
    content.PayloadBytes = payload.size();
    content.Document = DecodeVDMPayload(content.Header, payload);
    return content;
}

} // namespace velodra
