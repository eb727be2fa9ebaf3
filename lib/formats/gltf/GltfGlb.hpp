#pragma once
// The binary glTF container: its chunks checked against its size, and a lean copy of it for the
// reader that leaves the binary chunk out.
#include "formats/gltf/GltfJsonOutline.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velodra {

bool IsGlb(std::span<const std::uint8_t> ABytes);

// The whole container as far as its header claims it, its JSON chunk and its BIN chunk (empty when
// there is none), checked against what is there: the reader's own checks let a BIN chunk end up to
// eight bytes past the container.
struct TGlbLayout {
    std::span<const std::uint8_t> Container;
    std::span<const std::uint8_t> Json;
    std::span<const std::uint8_t> Bin;
};

// Raises EGltfImportError naming what is truncated or out of place.
TGlbLayout CheckGlb(std::span<const std::uint8_t> ABytes, const TGltfSource& ASource);

// The reader copies every buffer that lies in the BIN chunk into its document: for a large model a
// copy of most of the file, which takes as long as parsing all the rest. The lean container is the
// same document with each such buffer's byteLength cut to the bytes its images need (the reader
// points into buffers for those) and a BIN chunk of only those bytes; the importer then reads the
// buffers from the original chunk. ChunkLengths gives per buffer the real length of one that lies
// in the chunk. No lean container (nullopt) where the document does not allow it to be made
// exactly (a length written other than as a plain integer, a buffer longer than the chunk, ...):
// the reader then gets the original and reports what is wrong as it always does.
struct TLeanGlb {
    std::vector<std::uint8_t> Container;
    std::vector<std::optional<std::uint64_t>> ChunkLengths;
};
std::optional<TLeanGlb> LeanGlbContainer(const TGlbLayout& ALayout, const TGltfJsonOutline& AOutline);

} // namespace velodra
