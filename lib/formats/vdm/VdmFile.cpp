#include "formats/vdm/VdmFile.hpp"

#include "formats/vdm/VdmBson.hpp"
#include "formats/vdm/VdmCompression.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Memory.hpp"
#include "platform/core/MemoryStreamBuf.hpp"
#include "platform/json/JsonText.hpp"

#include <algorithm>
#include <sstream>
#include <utility>

namespace velodra {

namespace {

bool IsKnownFormat(std::uint32_t AFormat) {
    return AFormat == static_cast<std::uint32_t>(TVDMFormat::BSON) || AFormat == static_cast<std::uint32_t>(TVDMFormat::JSON);
}

// Bytes from the read position to the end, when the stream can tell (0 when it cannot). The read
// position is left where it was.
std::size_t RemainingBytes(std::istream& AStream) {
    const std::streampos here = AStream.tellg();
    if (here == std::streampos(-1)) return 0;
    AStream.seekg(0, std::ios::end);
    const std::streampos end = AStream.tellg();
    AStream.clear();
    AStream.seekg(here);
    if (!AStream || end == std::streampos(-1) || end < here) {
        AStream.clear();
        return 0;
    }
    return static_cast<std::size_t>(end - here);
}

Exception PayloadTooLarge(std::size_t AMaxBytes) {
    return Exception(Format("model data is larger than the limit of %d bytes", static_cast<std::int64_t>(AMaxBytes)));
}

// The bytes from the read position to the end when the stream reads them from memory already (a
// mapped file, a string); empty otherwise.
std::string_view BytesInMemory(std::istream& AStream) {
    if (auto* memory = dynamic_cast<TMemoryStreamBuf*>(AStream.rdbuf())) return memory->Remaining();
    if (auto* text = dynamic_cast<std::stringbuf*>(AStream.rdbuf())) {
        const std::streampos here = AStream.tellg();
        const std::string_view all = text->view();
        if (here == std::streampos(-1) || static_cast<std::size_t>(here) > all.size()) return {};
        return all.substr(static_cast<std::size_t>(here));
    }
    return {};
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
    auto tooLarge = [&] { return PayloadTooLarge(AMaxBytes); };
    std::string stored;
    // A stream that knows its length (files, strings) is read in one go, straight into the result;
    // what it holds beyond that, and streams that cannot tell, are read in chunks.
    if (const std::size_t expected = RemainingBytes(AStream); expected > 0) {
        if (expected > AMaxBytes) throw tooLarge();
        ResizeLarge(stored, expected);
        AStream.read(stored.data(), static_cast<std::streamsize>(expected));
        stored.resize(static_cast<std::size_t>(AStream.gcount()));
    }
    char chunk[65536];
    while (AStream.read(chunk, sizeof(chunk)) || AStream.gcount() > 0) {
        const auto count = static_cast<std::size_t>(AStream.gcount());
        if (stored.size() + count > AMaxBytes) throw tooLarge();
        stored.append(chunk, count);
    }
    if (AStream.bad()) throw Exception("failed to read the model data from its stream");
    if (AStoredBytes != nullptr) *AStoredBytes = stored.size();
    if (AHeader.Zipped()) return InflatePayload(stored, AMaxBytes);
    return stored;
}

TJSONDocument DecodeVDMPayload(const TVDMHeader& AHeader, std::string APayload, const std::string& ASourceName) {
    if (AHeader.Format == static_cast<std::uint32_t>(TVDMFormat::JSON)) {
        TJSONDocument document;
        try {
            document = TJSONDocument::ParseOwned(std::move(APayload));
        } catch (const EJSONError& error) {
            // The message the loader is known by, then what is wrong and where.
            throw Exception("failed to read json data: " + error.Message());
        }
        if (!document.Root().IsObject()) {
            const std::string source = ASourceName.empty() ? "" : " of \"" + ASourceName + "\"";
            throw EInvalidCast(Format("Invalid class typecast - the document%s is a JSON %s, where a model object was expected",
                                      source, document.Root().KindName()));
        }
        return document;
    }
    if (AHeader.Format == static_cast<std::uint32_t>(TVDMFormat::BSON)) return BSONToJSON(APayload);
    throw Exception("invalid VDM format set");
}

TVDMFileContent ReadVDMFile(std::istream& AStream, std::size_t AMaxBytes, const std::string& ASourceName) {
    TVDMFileContent content;
    content.Header = TVDMHeader::Read(AStream);
    if (!IsKnownFormat(content.Header.Format)) throw Exception("invalid VDM format set");
    // An uncompressed BSON payload that is in memory already is walked where it lies: no copy, and
    // no fresh buffer whose pages are faulted in one by one.
    if (content.Header.Format == static_cast<std::uint32_t>(TVDMFormat::BSON) && !content.Header.Zipped()) {
        if (const std::string_view bytes = BytesInMemory(AStream); !bytes.empty()) {
            if (bytes.size() > AMaxBytes) throw PayloadTooLarge(AMaxBytes);
            content.StoredPayloadBytes = content.PayloadBytes = bytes.size();
            content.Document = BSONToJSON(bytes);
            AStream.seekg(0, std::ios::end);
            return content;
        }
    }
    std::string payload = ReadVDMPayload(AStream, content.Header, AMaxBytes, &content.StoredPayloadBytes);
    content.PayloadBytes = payload.size();
    content.Document = DecodeVDMPayload(content.Header, std::move(payload), ASourceName);
    return content;
}

} // namespace velodra
