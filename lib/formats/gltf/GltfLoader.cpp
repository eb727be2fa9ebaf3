/*
 * Turns a glTF or GLB stream into a model definition by passing its bytes, its path and the folder
 * for external files to ImportGltfMemory. A memory-backed stream is imported in place; any other
 * stream is copied first.
 */
#include "formats/gltf/GltfLoader.hpp"

#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "platform/core/MemoryStreamBuf.hpp"

#include <filesystem>
#include <iterator>

namespace velodra {

std::unique_ptr<TModelDef> TVelodraLoaderGLTF::LoadModelDefFromStream(std::istream& AStream,
                                                                     const TVelodraLoadOptions& AOptions) {
    TCurrentLoaderScope current(this, AOptions);
    std::string folder;
    // Only file sources get a folder. For "model.gltf" the parent path is empty, so the folder
    // becomes ".".
    if (AOptions.FileInfo.Kind == TVelodraSourceKind::File && !AOptions.FileInfo.PathOrUID.empty()) {
        folder = std::filesystem::path(AOptions.FileInfo.PathOrUID).parent_path().string();
        if (folder.empty()) folder = ".";
    }
    // A stream over memory (a mapped file) is imported where it lies.
    if (auto* memory = dynamic_cast<TMemoryStreamBuf*>(AStream.rdbuf())) {
        const std::string_view bytes = memory->Remaining();
        return ImportGltfMemory({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                AOptions.FileInfo.PathOrUID, folder)
            .Model;
    }
    // Reads the stream to its end; the vector lives until the import has returned.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
    return ImportGltfMemory(bytes, AOptions.FileInfo.PathOrUID, folder).Model;
}

} // namespace velodra
