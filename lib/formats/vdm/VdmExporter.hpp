#pragma once
// Writes model definitions as model package files (".vdm").
#include "formats/vdm/Exporter.hpp"
#include "formats/vdm/VdmHeader.hpp"

#include <cstdint>
#include <string>

namespace velodra {

class TVelodraVDMExporter : public TVelodraExporter {
public:
    // JSON, indented, not compressed; the header's timestamp is the time of creation.
    TVelodraVDMExporter();

    // Writes the file through a temporary file beside it that replaces the target only once it is
    // complete: a failed save leaves an existing file as it was.
    void SaveToFile(TModelDef& AModel, const std::string& AFilename) override;
    // Header, then the payload; nothing is written when the document cannot be encoded.
    void SaveToStream(TModelDef& AModel, std::ostream& AStream) override;

    std::uint32_t Format() const { return FHeader.Format; }
    void SetFormat(std::uint32_t AFormat) { FHeader.Format = AFormat; }
    void SetFormat(TVDMFormat AFormat) { FHeader.Format = static_cast<std::uint32_t>(AFormat); }
    std::uint8_t Options() const { return FHeader.Options; }
    void SetOptions(std::uint8_t AOptions) { FHeader.Options = AOptions; }
    bool Zipped() const { return FHeader.Zipped(); }
    void SetZipped(bool AValue) { SetOption(VDMOption::Zipped, AValue); }
    bool Beautified() const { return FHeader.Beautified(); }
    void SetBeautified(bool AValue) { SetOption(VDMOption::Beautified, AValue); }
    const TVDMHeader& Header() const { return FHeader; }

    // Creates an exporter with that format and options byte, saves, frees it.
    static void SaveModelDefToFile(TModelDef& AModel, const std::string& AFilename, std::uint8_t AOptions,
                                   TVDMFormat AFormat);

private:
    void SetOption(std::uint8_t ABit, bool AValue);

    TVDMHeader FHeader;
    // Reused by every save; cleared first.
    std::string FText;
};

} // namespace velodra
