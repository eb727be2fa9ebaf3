#pragma once
// A glTF container read into the reader's document. Before the reader sees anything, the binary
// container's chunks are checked against its size, the JSON for syntax and nesting, and every image
// that lies in a buffer view against the buffer it names (the reader would point into it
// unchecked). Afterwards the required extensions are checked against what the importer supports.
// A .glb's binary chunk is read where it lies, not copied (GltfGlb.hpp).
#include "formats/gltf/TinyGltf.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velodra {

struct TGltfSource {
    // Names the model in messages.
    std::string Name;
    // The folder external files are read from; empty: external files are refused.
    std::string BaseDir;
};

// Raises EGltfImportError naming the source and the fault.
[[noreturn]] void FailGltf(const TGltfSource& ASource, const std::string& AWhat);

// The bytes of each of a document's buffers, in its order.
using TGltfBuffers = std::vector<std::span<const std::uint8_t>>;

// Fills AModel from a ".glb" or ".gltf" (told apart by the binary container's magic); data URIs of
// images are kept as their decoded bytes in Image::image, undecoded. Returns the buffers' bytes:
// the reader's copies, or for the buffers a .glb keeps in its binary chunk, that chunk inside
// ABytes (valid as long as ABytes is; AModel's own copies of those are cut short).
TGltfBuffers ReadGltfDocument(std::span<const std::uint8_t> ABytes, const TGltfSource& ASource, tinygltf::Model& AModel);

// Percent-escapes of a URI decoded ("a%20b.png" -> "a b.png").
std::string DecodeUriPath(const std::string& AUri);

// The whole file, read in one go; raises EFOpenError when it cannot be opened and
// EGltfImportError when it cannot be read.
std::vector<std::uint8_t> ReadGltfFileBytes(const std::string& APath);

// Whether APath lies inside AFolder once both are real paths ("." and "..", symbolic links followed
// as far as the path exists); the folder itself does not.
bool InsideFolder(const std::string& AFolder, const std::string& APath);

// The bytes of an external file named by a URI, relative to the source's folder: raises when the
// source has no folder, the URI is absolute or has a scheme, lands outside the folder (before
// anything is opened), or the file cannot be read.
std::vector<std::uint8_t> ReadExternalGltfFile(const TGltfSource& ASource, const std::string& AUri, const std::string& AWhat);

} // namespace velodra
