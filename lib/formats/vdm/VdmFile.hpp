#pragma once
// A model package file at the level of its document: the 32-byte header and the payload that holds
// the definition document as JSON text or BSON, optionally zlib-compressed. The exporter, the
// loader and the command-line tool all go through here.
#include "formats/vdm/VdmHeader.hpp"
#include "platform/json/JsonValue.hpp"

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace velodra {

struct TVDMFileContent {
    TVDMHeader Header;
    TJSONDocument Document;
    // Size of the payload behind the header as stored and after inflating.
    std::size_t StoredPayloadBytes = 0;
    std::size_t PayloadBytes = 0;
};

// Payloads larger than this (stored or inflated) are refused unless the reader is told otherwise.
constexpr std::size_t DefaultMaxVDMPayloadBytes = std::size_t{1} << 30;

// Appends the payload for the header's format and options to AOut: JSON text (indented when
// Beautified) or BSON, then zlib-compressed when Zipped. A format other than BSON or JSON gives an
// empty payload.
void AppendVDMPayload(const TVDMHeader& AHeader, const TJSONValue& ARoot, std::string& AOut);

// Writes the header and an encoded payload behind it; raises when the stream fails.
void WriteVDMFile(std::ostream& AStream, const TVDMHeader& AHeader, std::string_view APayload);

// Reads the header and the payload behind it (everything up to the end of the stream).
std::string ReadVDMPayload(std::istream& AStream, const TVDMHeader& AHeader, std::size_t AMaxBytes,
                           std::size_t* AStoredBytes = nullptr);

// Parses a payload of the header's format: "failed to read json data: " and the reader's cause with
// its byte offset for text that is not JSON; for JSON that is not an object an invalid-cast error,
// "Invalid class typecast - the document of "<ASourceName>" is a JSON <kind>, where a model object
// was expected" (without the name when ASourceName is empty); "failed to read bson data" for BSON
// that is not a document, "invalid VDM format set" for another format.
TJSONDocument DecodeVDMPayload(const TVDMHeader& AHeader, std::string APayload, const std::string& ASourceName = {});

// Header, payload and document of a whole file; the format is checked before the payload is read.
TVDMFileContent ReadVDMFile(std::istream& AStream, std::size_t AMaxBytes = DefaultMaxVDMPayloadBytes,
                            const std::string& ASourceName = {});

} // namespace velodra
