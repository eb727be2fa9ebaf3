/*
 * Loads a model definition from a package stream. ReadVDMFile reads and decodes the whole payload
 * within the loader's size limit, and a fresh definition is then filled from the document root. A
 * process-wide counter gives each definition a provisional id.
 */
#include "formats/vdm/VdmLoader.hpp"

#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"

#include <atomic>

namespace velodra {

namespace {
// Atomic so that loads on several threads still draw distinct numbers; it is never reset.
std::atomic<std::int64_t> LoadedModelCounter{0};
} // namespace

std::unique_ptr<TModelDef> TVelodraLoaderVDM::LoadModelDefFromStream(std::istream& AStream,
                                                                    const TVelodraLoadOptions& AOptions) {
    TCurrentLoaderScope current(this, AOptions);
    // Without asset packages there is never a definition to take from one: the file is read.
    const TVDMFileContent content = ReadVDMFile(AStream, MaxPayloadBytes, AOptions.FileInfo.PathOrUID);
    return ModelDefFromDocument(content.Document.Root(), AOptions);
}

std::unique_ptr<TModelDef> TVelodraLoaderVDM::ModelDefFromDocument(const TJSONValue& ARoot,
                                                                  const TVelodraLoadOptions& AOptions) {
    auto definition = std::make_unique<TModelDef>(nullptr, AOptions.Package);
    definition->Asset = AOptions.Asset;
    definition->Filename = AOptions.FileInfo.PathOrUID;
    // Pre-increment, so the first load gives "VDMModel1". A number is used up even when FromJSON
    // then raises.
    definition->Id = Format("VDMModel%d", ++LoadedModelCounter);
    definition->FromJSON(ARoot);
    return definition;
}

} // namespace velodra
