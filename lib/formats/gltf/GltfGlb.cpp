/*
 * Reads the binary glTF container and builds a smaller copy of it for the reader. CheckGlb checks
 * the header and both chunk headers against the byte count and returns spans for the container,
 * the JSON chunk and the optional binary chunk, all inside the caller's bytes. LeanGlbContainer
 * then takes that layout and the JSON outline. For each buffer held in the binary chunk, it
 * rewrites the buffer's byteLength in the JSON to the prefix the reader actually needs, and copies
 * only the longest such prefix of the chunk. It records the true lengths in ChunkLengths, and
 * returns nothing whenever the JSON text cannot be matched or the saving is small.
 */
#include "formats/gltf/GltfGlb.hpp"

#include "platform/core/Format.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace velodra {

namespace {

constexpr std::uint32_t GlbMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t GlbJsonChunk = 0x4E4F534A; // "JSON"
constexpr std::uint32_t GlbBinChunk = 0x004E4942;  // "BIN\0"
constexpr std::size_t GlbHeaderBytes = 12;
constexpr std::size_t GlbChunkHeaderBytes = 8;

// Least significant byte first; the caller guarantees four readable bytes.
std::uint32_t ReadU32(const std::uint8_t* ABytes) {
    return static_cast<std::uint32_t>(ABytes[0]) | static_cast<std::uint32_t>(ABytes[1]) << 8 |
           static_cast<std::uint32_t>(ABytes[2]) << 16 | static_cast<std::uint32_t>(ABytes[3]) << 24;
}

// Writes the low 32 bits of AValue, least significant byte first.
void AppendU32(std::vector<std::uint8_t>& AOut, std::uint64_t AValue) {
    for (int shift = 0; shift < 32; shift += 8) AOut.push_back(static_cast<std::uint8_t>(AValue >> shift));
}

bool IsDigit(char A) { return A >= '0' && A <= '9'; }

// Where the byteLength of a buffer is written in the JSON: the plain integer that ends at AEnd and
// reads as ALength, or nothing.
std::optional<std::size_t> LengthTextBegin(std::string_view AJson, std::size_t AEnd, std::uint64_t ALength) {
    // AEnd is one past the last digit of the number.
    if (AEnd == 0 || AEnd > AJson.size()) return std::nullopt;
    std::size_t begin = AEnd;
    while (begin > 0 && IsDigit(AJson[begin - 1])) --begin;
    // Walks back over the digits: for `"byteLength": 1024`, AEnd just after the 4 gives begin at
    // the 1. No digits, or a minus sign before them, is not a plain length.
    if (begin == AEnd || (begin > 0 && AJson[begin - 1] == '-')) return std::nullopt;
    std::uint64_t written = 0;
    const auto [end, error] = std::from_chars(AJson.data() + begin, AJson.data() + AEnd, written);
    // The digits must all be consumed and equal ALength; a number too large for 64 bits fails in
    // from_chars.
    if (error != std::errc() || end != AJson.data() + AEnd || written != ALength) return std::nullopt;
    return begin;
}

} // namespace

bool IsGlb(std::span<const std::uint8_t> ABytes) { return ABytes.size() >= 4 && ReadU32(ABytes.data()) == GlbMagic; }

TGlbLayout CheckGlb(std::span<const std::uint8_t> ABytes, const TGltfSource& ASource) {
    // 20 bytes is the 12-byte header plus the first chunk's 8-byte header.
    if (ABytes.size() < GlbHeaderBytes + GlbChunkHeaderBytes)
        FailGltf(ASource, Format("truncated binary glTF: %d bytes, the headers alone take 20", ABytes.size()));
    const std::uint32_t version = ReadU32(ABytes.data() + 4);
    const std::uint32_t length = ReadU32(ABytes.data() + 8);
    if (version != 2) FailGltf(ASource, Format("binary glTF version %d is not supported (2 is)", version));
    // The header's length may be shorter than the file; bytes past it are dropped from the
    // container.
    if (length > ABytes.size())
        FailGltf(ASource, Format("truncated binary glTF: the header gives %d bytes, the file has %d", length,
                                 ABytes.size()));
    const std::uint64_t jsonLength = ReadU32(ABytes.data() + 12);
    if (ReadU32(ABytes.data() + 16) != GlbJsonChunk) FailGltf(ASource, "binary glTF: the first chunk is not JSON");
    // Summed in 64 bits, so a large chunk length cannot wrap past the check.
    const std::uint64_t jsonEnd = GlbHeaderBytes + GlbChunkHeaderBytes + jsonLength;
    if (jsonLength == 0 || jsonEnd > length)
        FailGltf(ASource, Format("truncated binary glTF: the JSON chunk of %d bytes runs past the end (%d bytes)",
                                 jsonLength, length));
    std::span<const std::uint8_t> bin;
    // Bytes left after the JSON chunk must begin a full BIN chunk header; with none left, bin
    // stays empty.
    if (jsonEnd < length) {
        if (jsonEnd + GlbChunkHeaderBytes > length)
            FailGltf(ASource, Format("truncated binary glTF: the second chunk's header runs past the end (%d bytes)", length));
        const std::uint64_t binLength = ReadU32(ABytes.data() + jsonEnd);
        if (ReadU32(ABytes.data() + jsonEnd + 4) != GlbBinChunk) FailGltf(ASource, "binary glTF: the second chunk is not BIN");
        if (jsonEnd + GlbChunkHeaderBytes + binLength > length)
            FailGltf(ASource, Format("truncated binary glTF: the BIN chunk of %d bytes runs past the end (%d bytes)",
                                     binLength, length));
        bin = ABytes.subspan(jsonEnd + GlbChunkHeaderBytes, binLength);
    }
    return {ABytes.first(length), ABytes.subspan(GlbHeaderBytes + GlbChunkHeaderBytes, jsonLength), bin};
}

std::optional<TLeanGlb> LeanGlbContainer(const TGlbLayout& ALayout, const TGltfJsonOutline& AOutline) {
    if (ALayout.Bin.empty()) return std::nullopt;
    const std::string_view json(reinterpret_cast<const char*>(ALayout.Json.data()), ALayout.Json.size());
    const std::size_t buffers = AOutline.Buffers.size();

    // The bytes each buffer keeps for the reader: through the end of its last image's view, at
    // least one (the reader cannot copy an empty buffer).
    std::vector<std::uint64_t> keep(buffers, 1);
    for (const std::optional<int>& view : AOutline.ImageViews) {
        if (!view || *view < 0 || static_cast<std::size_t>(*view) >= AOutline.Views.size()) continue;
        const TGltfViewRecord& record = AOutline.Views[static_cast<std::size_t>(*view)];
        if (!record.Buffer || *record.Buffer < 0 || static_cast<std::size_t>(*record.Buffer) >= buffers || !record.Length)
            continue;
        const std::uint64_t offset = record.Offset.value_or(0);
        std::uint64_t& kept = keep[static_cast<std::size_t>(*record.Buffer)];
        // The min keeps offset + length from overflowing. Example: a view at offset 100 of 50
        // bytes keeps at least 150.
        kept = std::max(kept, offset + std::min(*record.Length, std::numeric_limits<std::uint64_t>::max() - offset));
    }

    struct TEdit {
        std::size_t Begin;
        std::size_t End;
        std::uint64_t Value;
    };
    std::vector<TEdit> edits;
    TLeanGlb lean;
    lean.ChunkLengths.resize(buffers);
    std::uint64_t chunkKept = 0;
    for (std::size_t b = 0; b < buffers; ++b) {
        const TGltfBufferRecord& record = AOutline.Buffers[b];
        // Buffers with a URI do not lie in the chunk; the reader takes every other one from it.
        if (record.UriNamesData) continue;
        // Any other uri member on a buffer without data makes the lean copy give up.
        if (record.UriMembers > 0) return std::nullopt;
        if (!record.Length || *record.Length == 0 || *record.Length > ALayout.Bin.size()) return std::nullopt;
        const std::optional<std::size_t> begin = LengthTextBegin(json, record.LengthEnd, *record.Length);
        if (!begin) return std::nullopt;
        // Capped at the buffer's own length. For example, an image ending at 150 in a 1000-byte
        // buffer writes byteLength 150 into the JSON.
        keep[b] = std::min(keep[b], *record.Length);
        lean.ChunkLengths[b] = *record.Length;
        // The splice below takes edits in the order pushed, so their text positions must ascend
        // with the buffers array.
        edits.push_back({*begin, record.LengthEnd, keep[b]});
        // Every chunk buffer starts at the chunk's first byte, so the lean chunk needs only the
        // longest kept prefix.
        chunkKept = std::max(chunkKept, keep[b]);
    }
    // Where images fill most of the chunk, copying them here and again in the reader gains nothing.
    if (edits.empty() || chunkKept > ALayout.Bin.size() / 2) return std::nullopt;

    std::string text;
    // The extra four leave room for the padding added below.
    text.reserve(json.size() + 4);
    std::size_t copied = 0;
    for (const TEdit& edit : edits) {
        text.append(json.substr(copied, edit.Begin - copied));
        text += std::to_string(edit.Value);
        copied = edit.End;
    }
    text.append(json.substr(copied));
    while (text.size() % 4 != 0) text += ' ';
    // Rounded up to a multiple of four: 150 becomes 152.
    const std::uint64_t binLength = (chunkKept + 3) & ~std::uint64_t{3};
    const std::uint64_t total = GlbHeaderBytes + 2 * GlbChunkHeaderBytes + text.size() + binLength;

    std::vector<std::uint8_t>& out = lean.Container;
    out.reserve(total);
    AppendU32(out, GlbMagic);
    AppendU32(out, 2);
    AppendU32(out, total);
    AppendU32(out, text.size());
    AppendU32(out, GlbJsonChunk);
    out.insert(out.end(), text.begin(), text.end());
    AppendU32(out, binLength);
    AppendU32(out, GlbBinChunk);
    // Copies at most the real chunk; the resize below zero-fills the rest, for example 2 bytes
    // when 150 round up to 152.
    const std::size_t fromChunk = std::min<std::uint64_t>(binLength, ALayout.Bin.size());
    out.insert(out.end(), ALayout.Bin.begin(), ALayout.Bin.begin() + static_cast<std::ptrdiff_t>(fromChunk));
    out.resize(total, 0);
    return lean;
}

} // namespace velodra
