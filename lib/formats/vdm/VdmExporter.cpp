/*
 * Registers exporters by file extension in the shared loader registry, and implements the model
 * package exporter. A save turns the model into a JSON document, encodes it into the reusable text
 * buffer according to the header's format and options, and only then writes the header and that
 * buffer to the stream. SaveToFile routes the stream save through a replacing file write. The
 * static helper builds a one-off exporter with a chosen format and options byte.
 */
#include "formats/vdm/VdmExporter.hpp"

#include "defs/ModelDef.hpp"
#include "formats/vdm/LoaderRegistry.hpp"
#include "formats/vdm/VdmFile.hpp"
#include "platform/core/DateTime.hpp"
#include "platform/core/Files.hpp"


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
    // Set only here, so every save made by the same exporter object carries the same timestamp.
    FHeader.Timestamp = Now();
}

void TVelodraVDMExporter::SetOption(std::uint8_t ABit, bool AValue) {
    // Sets or clears only the given bits. For example, with Options 0x04 and ABit 0x02, true gives
    // 0x06 and false leaves 0x04.
    FHeader.Options = static_cast<std::uint8_t>(AValue ? (FHeader.Options | ABit) : (FHeader.Options & ~ABit));
}

void TVelodraVDMExporter::SaveToStream(TModelDef& AModel, std::ostream& AStream) {
    // Without this clear, a second save would append its payload behind the first one.
    FText.clear();
    {
        TJSONDocument document;
        const TJSONValue root = AModel.ToJSON(document);
        AppendVDMPayload(FHeader, root, FText);
    } // the document is freed before anything is written
    // Reached only when encoding succeeded; an encoding error raises inside the block above before
    // the stream is touched.
    WriteVDMFile(AStream, FHeader, FText);
}

void TVelodraVDMExporter::SaveToFile(TModelDef& AModel, const std::string& AFilename) {
    WriteFileReplacing(AFilename, [&](std::ostream& AStream) { SaveToStream(AModel, AStream); });
}

void TVelodraVDMExporter::SaveModelDefToFile(TModelDef& AModel, const std::string& AFilename, std::uint8_t AOptions,
                                             TVDMFormat AFormat) {
    TVelodraVDMExporter exporter;
    exporter.SetFormat(AFormat);
    // SetOptions replaces the whole byte, so the Beautified default is dropped unless AOptions
    // carries bit 0x04.
    exporter.SetOptions(AOptions);
    exporter.SaveToFile(AModel, AFilename);
}

} // namespace velodra
