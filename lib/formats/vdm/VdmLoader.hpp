#pragma once
// Reads model package files (".vdm") into model definitions.
#include "formats/vdm/Loader.hpp"
#include "formats/vdm/VdmFile.hpp"

#include <cstdint>

namespace velodra {

class TVelodraLoaderVDM : public TVelodraLoader {
public:
    // Reads header and payload from the stream's position and fills a new definition from the
    // document. The definition's id is "VDMModel<n>" (n counts the files read in this process, from
    // 1) until the document's "Id" replaces it. Nothing is returned from a failed read.
    std::unique_ptr<TModelDef> LoadModelDefFromStream(std::istream& AStream, const TVelodraLoadOptions& AOptions) override;

    // Steps after the payload was decoded: a new definition without owner, with the options'
    // package, asset and path, named "VDMModel<n>", filled from the document.
    static std::unique_ptr<TModelDef> ModelDefFromDocument(const TJSONValue& ARoot, const TVelodraLoadOptions& AOptions);

    // Stored or inflated payloads beyond this size are refused.
    std::size_t MaxPayloadBytes = DefaultMaxVDMPayloadBytes;
};

} // namespace velodra
