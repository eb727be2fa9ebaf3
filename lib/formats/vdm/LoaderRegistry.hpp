#pragma once
// The process-wide maps from file extension to loader and to exporter. Each owns its entries:
// replacing or removing an entry frees it, and the maps free what is left at shutdown. Both are
// created on first use with the model package loader and exporter registered under ".vdm"; the
// loaders also read glTF models (".gltf", ".glb").
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TVelodraExporter;
class TVelodraLoader;

template <typename T>
class TExtensionRegistry {
public:
    void Register(const std::string& AExtension, std::unique_ptr<T> AEntry) { FEntries[AExtension] = std::move(AEntry); }
    void Unregister(const std::string& AExtension) { FEntries.erase(AExtension); }
    T* Find(const std::string& AExtension) const {
        const auto it = FEntries.find(AExtension);
        return it == FEntries.end() ? nullptr : it->second.get();
    }
    // The registered extensions in alphabetical order.
    std::vector<std::string> Extensions() const {
        std::vector<std::string> extensions;
        for (const auto& entry : FEntries) extensions.push_back(entry.first);
        return extensions;
    }

private:
    std::map<std::string, std::unique_ptr<T>> FEntries;
};

struct TLoaderRegistry {
    static TExtensionRegistry<TVelodraLoader>& Loaders();
    static TExtensionRegistry<TVelodraExporter>& Exporters();
};

} // namespace velodra
