#pragma once
// One pass over a glTF's JSON without building it: refuses nesting beyond MaxGltfJsonDepth (the
// reader parses and frees nested values recursively, so depth is refused before it sees the text)
// and records what has to be known before the reader runs: buffers, buffer views and the views of
// images, as the reader itself will read them (the first of duplicate members; "buffer" as an int,
// offsets and lengths as unsigned numbers).
#include "formats/gltf/GltfDocument.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velodra {

constexpr unsigned MaxGltfJsonDepth = 256;

struct TGltfBufferRecord {
    std::optional<std::uint64_t> Length;
    // Where the text of an unsigned integer byteLength ends (one past its last digit).
    std::size_t LengthEnd = 0;
    // "uri" members, and whether the first one (the one the reader reads) is a string that is not
    // empty: the buffer is then read from that URI, otherwise from a .glb's BIN chunk.
    int UriMembers = 0;
    bool UriNamesData = false;
    // The bytes a base64 data URI holds (when the first "uri" is one).
    std::optional<std::uint64_t> DataUriBytes;
};

struct TGltfViewRecord {
    std::optional<int> Buffer;
    std::optional<std::uint64_t> Offset;
    std::optional<std::uint64_t> Length;
};

struct TGltfJsonOutline {
    std::vector<TGltfBufferRecord> Buffers;
    std::vector<TGltfViewRecord> Views;
    std::vector<std::optional<int>> ImageViews;
};

// Raises EGltfImportError for JSON that is not valid (naming the byte) or nests too deep, and for
// an accessor, buffer view or buffer whose count, component type, offset, stride or length is not
// an integer of zero or more (naming the part and the member, which the reader would not).
TGltfJsonOutline OutlineGltfJson(std::span<const std::uint8_t> AJson, const TGltfSource& ASource);

} // namespace velodra
