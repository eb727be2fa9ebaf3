#include "formats/vdm/VdmExporter.hpp"

#include "defs/ModelDef.hpp"
#include "formats/vdm/LoaderRegistry.hpp"
#include "formats/vdm/VdmFile.hpp"
#include "platform/core/DateTime.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Guid.hpp"

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace velodra {

void TVelodraExporter::RegisterExporter(const std::string& AExtension, std::unique_ptr<TVelodraExporter> AExporter) {
    TLoaderRegistry::Exporters().Register(AExtension, std::move(AExporter));
}

void TVelodraExporter::UnregisterExporter(const std::string& AExtension) {
    TLoaderRegistry::Exporters().Unregister(AExtension);
}

TVelodraExporter* TVelodraExporter::GetExporter(const std::string& AExtension) {
    return TLoaderRegistry::Exporters().Find(AExtension);
}

TVelodraVDMExporter::TVelodraVDMExporter() {
    FHeader.Format = static_cast<std::uint32_t>(TVDMFormat::JSON);
    FHeader.Options = VDMOption::Beautified;
    FHeader.Version = TVDMHeader::CurrentVersion;
    FHeader.Timestamp = Now();
}

void TVelodraVDMExporter::SetOption(std::uint8_t ABit, bool AValue) {
    FHeader.Options = static_cast<std::uint8_t>(AValue ? (FHeader.Options | ABit) : (FHeader.Options & ~ABit));
}

void TVelodraVDMExporter::SaveToStream(TModelDef& AModel, std::ostream& AStream) {
    FText.clear();
    {
        TJSONDocument document;
        const TJSONValue root = AModel.ToJSON(document);
        AppendVDMPayload(FHeader, root, FText);
    } // the document is freed before anything is written
    FHeader.Write(AStream);
    AStream.write(FText.data(), static_cast<std::streamsize>(FText.size()));
    if (!AStream) throw Exception("failed to write the model data to its stream");
}

void TVelodraVDMExporter::SaveToFile(TModelDef& AModel, const std::string& AFilename) {
    const std::string temporary = AFilename + "." + TGUID::NewGuid().ToHexString() + ".tmp";
    try {
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            if (!file) throw EFCreateError(velodra::Format("Cannot create file \"%s\". %s", AFilename, ErrnoText(errno ? errno : EACCES)));
            SaveToStream(AModel, file);
            file.close();
            if (!file) throw Exception(velodra::Format("failed to write model file \"%s\"", AFilename));
        }
        if (std::rename(temporary.c_str(), AFilename.c_str()) != 0) {
            throw EFCreateError(velodra::Format("Cannot create file \"%s\". %s", AFilename, ErrnoText(errno)));
        }
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
}

void TVelodraVDMExporter::SaveModelDefToFile(TModelDef& AModel, const std::string& AFilename, std::uint8_t AOptions,
                                             TVDMFormat AFormat) {
    TVelodraVDMExporter exporter;
    exporter.SetFormat(AFormat);
    exporter.SetOptions(AOptions);
    exporter.SaveToFile(AModel, AFilename);
}

} // namespace velodra
