#include "formats/vdm/LoaderRegistry.hpp"

#include "formats/vdm/VdmExporter.hpp"
#include "formats/vdm/VdmLoader.hpp"

namespace velodra {

TExtensionRegistry<TVelodraLoader>& TLoaderRegistry::Loaders() {
    static TExtensionRegistry<TVelodraLoader> registry = [] {
        TExtensionRegistry<TVelodraLoader> loaders;
        loaders.Register(".vdm", std::make_unique<TVelodraLoaderVDM>());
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
