#pragma once
// The loader of ".gltf" and ".glb" files, registered beside the package loader, so that every
// load-from-file path of the engine opens glTF models as it opens ".vdm" packages.
#include "formats/vdm/Loader.hpp"

namespace velodra {

class TVelodraLoaderGLTF : public TVelodraLoader {
public:
    // Reads the whole stream as a ".gltf" or ".glb"; external buffers and images are read relative
    // to the folder of the options' path. Raises EGltfImportError for a file it cannot import.
    std::unique_ptr<TModelDef> LoadModelDefFromStream(std::istream& AStream, const TVelodraLoadOptions& AOptions) override;
};

} // namespace velodra
