#pragma once
// Model exporters and their per-extension registry.
#include <memory>
#include <ostream>
#include <string>

namespace velodra {

class TModelDef;

class TVelodraExporter {
public:
    virtual ~TVelodraExporter() = default;

    virtual void SaveToFile(TModelDef& AModel, const std::string& AFilename) = 0;
    virtual void SaveToStream(TModelDef& AModel, std::ostream& AStream) = 0;

    // Registry keyed by the exact extension (with its dot); it owns its exporters, and replacing or
    // removing an entry frees the exporter. ".vdm" is registered from the start.
    static void RegisterExporter(const std::string& AExtension, std::unique_ptr<TVelodraExporter> AExporter);
    template <typename TExporterClass>
    static void RegisterExporter(const std::string& AExtension) {
        RegisterExporter(AExtension, std::make_unique<TExporterClass>());
    }
    static void UnregisterExporter(const std::string& AExtension);
    // nullptr when none is registered under exactly that extension.
    static TVelodraExporter* GetExporter(const std::string& AExtension);
};

} // namespace velodra
