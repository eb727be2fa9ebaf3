#pragma once
// Imports glTF 2.0 models (".gltf" with external or embedded buffers, ".glb") as model definitions:
// the node tree, meshes, materials with their images, skins and animations, turned from glTF's axes
// (+Y up, -Z forward) into the engine's (+Y down, +Z away from the default camera). docs/gltf.md
// describes the mapping.
#include "platform/core/Exceptions.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velodra {

class TModelDef;

// A glTF file that cannot be imported. The message names the file and the part of it at fault
// (mesh, primitive, accessor, image, node, skin or animation, by index and name).
class EGltfImportError : public Exception {
public:
    explicit EGltfImportError(const std::string& AMessage) : Exception(AMessage) {}
};

struct TGltfImportOptions {
    // Keep every texture image's encoded bytes in the result, for writers that store the images
    // beside a model package.
    bool KeepImageFiles = false;
    // Bytes of vertex and index arrays the import may make (0: 16 times the input's size plus
    // 256 MiB). A file that places a large mesh very many times is refused instead of exhausting
    // memory.
    std::uint64_t MaxGeometryBytes = 0;
    // Bytes a decoded image may take (0: the codecs' default budget).
    std::int64_t ImageMemoryBudget = 0;
    // Samples per second taken of cubic-spline tracks.
    double CubicSplineSampleRate = 30.0;
};

struct TGltfImageFile {
    // The texture asset's file name (unique within the import).
    std::string FileName;
    std::vector<std::uint8_t> Bytes;
};

struct TGltfImport {
    std::unique_ptr<TModelDef> Model;
    // With KeepImageFiles: one entry per texture asset of the model.
    std::vector<TGltfImageFile> Images;
};

// A ".gltf" or ".glb" file (told apart by its first bytes); external buffers and images are read
// relative to its folder.
TGltfImport ImportGltfFile(const std::string& APath, const TGltfImportOptions& AOptions = {});

// The bytes of a ".gltf" or ".glb". External files are read relative to ABaseDir; with an empty
// ABaseDir nothing is read from disk and external files are refused. ASourceName names the model
// in messages and becomes its file name.
TGltfImport ImportGltfMemory(std::span<const std::uint8_t> ABytes, const std::string& ASourceName,
                             const std::string& ABaseDir, const TGltfImportOptions& AOptions = {});

} // namespace velodra
