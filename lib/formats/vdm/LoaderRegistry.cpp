/*
 * Fills the two process-wide registries on their first use. Loaders are registered for ".vdm",
 * ".gltf" and ".glb", and the exporter for ".vdm".
 */
#include "formats/vdm/LoaderRegistry.hpp"

#include "formats/gltf/GltfLoader.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "formats/vdm/VdmLoader.hpp"

namespace velodra {

TExtensionRegistry<TVelodraLoader>& TLoaderRegistry::Loaders() {
    // The lambda runs once, at the first call. C++ initializes a function-local static only once,
    // even under concurrent first calls.
    static TExtensionRegistry<TVelodraLoader> registry = [] {
        TExtensionRegistry<TVelodraLoader> loaders;
        loaders.Register(".vdm", std::make_unique<TVelodraLoaderVDM>());
        // Each glTF extension gets its own loader instance, because each registry entry owns its
        // object.
        loaders.Register(".gltf", std::make_unique<TVelodraLoaderGLTF>());
        loaders.Register(".glb", std::make_unique<TVelodraLoaderGLTF>());
        return loaders;
    }();
    return registry;
}

TExtensionRegistry<TVelodraExporter>& TLoaderRegistry::Exporters() {
    static TExtensionRegistry<TVelodraExporter> registry = [] {
        TExtensionRegistry<TVelodraExporter> exporters;
        exporters.Register(".vdm", std::make_unique<TVelodraVDMExporter>());
        return exporters;
    }();
    return registry;
}

} // namespace velodra
