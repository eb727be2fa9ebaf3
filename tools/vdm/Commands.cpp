/*
 * Implements the velodra-vdm commands. Files ending in .vdm are read with ReadVDMFile into a
 * header and a JSON document, which info reports, dump prints and convert rewrites under a new
 * header; other files go through the loader registry into a TModelDef. demo-model and import build
 * a TModelDef, from the model builder or a glTF import, and save it with TVelodraVDMExporter. The
 * exporter's format and option byte come from TOutputChoice::OptionsByte, and written files go
 * through WriteFileReplacing.
 */
#include "ModelSummary.hpp"
#include "UserModelBuilder.hpp"
#include "VdmTool.hpp"

#include "defs/AssetsManager.hpp"
#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "formats/vdm/Loader.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "formats/vdm/VdmFile.hpp"
#include "formats/vdm/VdmLoader.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"
#include "platform/json/JsonText.hpp"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace velodra::vdmtool {

namespace {

// The header's format number as a name; any number other than 0 or 1 is shown as unknown.
std::string FormatName(std::uint32_t AFormat) {
    switch (AFormat) {
    case 0: return "BSON";
    case 1: return "JSON";
    default: return "unknown";
    }
}

// Names the set option bits in a fixed order, so Zipped with BestCompression gives "Zipped, Best".
// A byte with none of the four bits gives "none", and any other bits go unnamed.
std::string OptionNames(std::uint8_t AOptions) {
    std::string names;
    auto add = [&](std::uint8_t ABit, const char* AName) {
        if ((AOptions & ABit) == 0) return;
        if (!names.empty()) names += ", ";
        names += AName;
    };
    add(VDMOption::Zipped, "Zipped");
    add(VDMOption::Beautified, "Beautified");
    add(VDMOption::FastestCompression, "Fastest");
    add(VDMOption::BestCompression, "Best");
    return names.empty() ? "none" : names;
}

// Only levels 1 and 9 are named; any other level of a zipped payload reads as the default.
std::string CompressionText(const TVDMHeader& AHeader) {
    if (!AHeader.Zipped()) return "none";
    switch (AHeader.CompressionLevel()) {
    case 1: return "zlib, fastest (level 1)";
    case 9: return "zlib, best (level 9)";
    default: return "zlib, default level";
    }
}

// The stored day count as a calendar date and time (it already is local time).
std::string TimestampText(double ADays) {
    // Non-finite values, and counts beyond 3e6 days in either direction, are printed as numbers,
    // which keeps the conversion to time_t in range.
    if (!std::isfinite(ADays) || std::fabs(ADays) > 3e6) return Format("%s (not a date)", FloatToStr(ADays));
    // The days after the offset become seconds, rounded to the nearest: a value of 25570.5 leaves
    // 1.5 days, which is 129600 seconds.
    const auto seconds = static_cast<std::time_t>(std::llround((ADays - 25569.0) * 86400.0));
    std::tm parts{};
    // gmtime_r applies no zone offset, so the stored time is printed as it is.
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The payload read is limited to DefaultMaxVDMPayloadBytes.
TVDMFileContent ReadFile(const std::string& AFile) {
    std::ifstream stream = OpenFileForReading(AFile);
    return ReadVDMFile(stream, DefaultMaxVDMPayloadBytes, AFile);
}

void PrintField(std::ostream& AOut, const char* AName, const std::string& AValue) {
    // Pads the label with spaces to 13 characters so the values line up: "compression:" has 12
    // characters and gets one space.
    AOut << AName << std::string(13 - std::string(AName).size(), ' ') << AValue << '\n';
}

// The payload is built whole in memory first, then written after the header.
void SaveDocument(const std::string& AOutput, const TVDMHeader& AHeader, const TJSONValue& ARoot) {
    std::string payload;
    AppendVDMPayload(AHeader, ARoot, payload);
    WriteFileReplacing(AOutput, [&](std::ostream& AStream) { WriteVDMFile(AStream, AHeader, payload); });
}

// Runs the model builder in the folder that holds its image.
std::unique_ptr<TModelDef> BuildDemoModel(const std::string& AAssetsFolder) {
    // A folder that is given but is not a directory raises, with the filesystem's reason or the
    // text for ENOTDIR.
    std::filesystem::path folder = AAssetsFolder;
    if (!folder.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            throw EFOpenError(Format("Cannot open the assets folder \"%s\". %s", AAssetsFolder,
                                     error ? error.message() : ErrnoText(ENOTDIR)));
        }
    } else {
        // With no folder given, the current folder is used if it holds brick-c.jpg, and otherwise
        // the folder compiled in as VELODRA_DEMO_ASSETS_DIR.
        folder = std::filesystem::exists("brick-c.jpg") ? std::filesystem::current_path()
                                                        : std::filesystem::path(VELODRA_DEMO_ASSETS_DIR);
    }
    // The builder reads its image relative to the current folder, which is switched for it and
    // restored whether Build returns or raises.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    try {
        auto model = TUserModelBuilder::Build();
        std::filesystem::current_path(previous);
        return model;
    } catch (...) {
        std::filesystem::current_path(previous);
        throw;
    }
}

// Files of other formats the loader registry reads (glTF) are read whole into definitions; packages
// are read at the level of their document.
bool IsPackage(const std::string& AFile) { return AsciiLowerCase(ExtractFileExt(AFile)) == ".vdm"; }

std::unique_ptr<TModelDef> LoadThroughRegistry(const std::string& AFile) {
    return TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, AFile);
}

void PrintModelSummary(std::ostream& AOut, TModelDef& AModel) {
    const TModelSummary summary = SummarizeModel(AModel);
    PrintField(AOut, "model:", AModel.Id);
    PrintField(AOut, "meshes:", std::to_string(summary.Meshes));
    PrintField(AOut, "vertices:", std::to_string(summary.Vertices));
    PrintField(AOut, "materials:", std::to_string(summary.Materials));
    PrintField(AOut, "joints:", std::to_string(summary.Joints));
    PrintField(AOut, "animations:", std::to_string(summary.Animations));
}

int RunModelInfo(const std::string& AFile, std::ostream& AOut) {
    const auto model = LoadThroughRegistry(AFile);
    PrintField(AOut, "file:", AFile);
    const std::string extension = AsciiLowerCase(ExtractFileExt(AFile));
    // The two glTF extensions get named formats; any other extension is printed as it stands.
    PrintField(AOut, "format:", extension == ".glb" ? "glTF 2.0, binary" : extension == ".gltf" ? "glTF 2.0" : extension);
    PrintModelSummary(AOut, *model);
    return Success;
}

// A file that cannot be opened reads as no bytes, which equals only an empty image.
bool SameBytes(const std::filesystem::path& APath, const std::vector<std::uint8_t>& ABytes) {
    std::ifstream file(APath, std::ios::binary);
    const std::vector<std::uint8_t> present((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return present == ABytes;
}

} // namespace

// The compression bits as chosen, plus Beautified only for JSON without --compact; BSON is never
// marked beautified.
std::uint8_t TOutputChoice::OptionsByte(TVDMFormat AFormat) const {
    std::uint8_t options = Compression;
    if (!Compact && AFormat == TVDMFormat::JSON) options |= VDMOption::Beautified;
    return options;
}

int RunInfo(const std::string& AFile, std::ostream& AOut) {
    if (!IsPackage(AFile)) return RunModelInfo(AFile, AOut);
    const TVDMFileContent content = ReadFile(AFile);
    const TVDMHeader& header = content.Header;
    PrintField(AOut, "file:", AFile);
    // The magic is printed between quotes whatever its bytes are, and flagged when it differs from
    // TVDMHeader::Magic.
    PrintField(AOut, "magic:", "\"" + std::string(header.FileMagic.begin(), header.FileMagic.end()) + "\"" +
                                   (header.FileMagic == TVDMHeader::Magic ? "" : " (not the usual magic)"));
    PrintField(AOut, "version:", std::to_string(header.Version));
    PrintField(AOut, "timestamp:", TimestampText(header.Timestamp));
    PrintField(AOut, "format:", Format("%d (%s)", header.Format, FormatName(header.Format)));
    PrintField(AOut, "options:", Format("0x%x (%s)", header.Options, OptionNames(header.Options)));
    PrintField(AOut, "compression:", CompressionText(header));
    // The first count is the payload as stored in the file, compressed when zipped; the second is
    // the size of the document.
    PrintField(AOut, "payload:", Format("%d bytes stored, %d bytes of document",
                                        static_cast<std::int64_t>(content.StoredPayloadBytes),
                                        static_cast<std::int64_t>(content.PayloadBytes)));

    // The model is rebuilt from the document only to count its meshes, vertices and the rest.
    const auto model = TVelodraLoaderVDM::ModelDefFromDocument(content.Document.Root(), TVelodraLoadOptions::FromFile(AFile));
    PrintModelSummary(AOut, *model);
    return Success;
}

int RunDump(const std::string& AFile, std::ostream& AOut) {
    if (!IsPackage(AFile)) {
        const auto model = LoadThroughRegistry(AFile);
        TJSONDocument document;
        // For a non-package file this prints the JSON that the loaded definition produces.
        AOut << ToJSONText(model->ToJSON(document), TJSONTextStyle::Indented) << '\n';
        return Success;
    }
    const TVDMFileContent content = ReadFile(AFile);
    AOut << ToJSONText(content.Document.Root(), TJSONTextStyle::Indented) << '\n';
    return Success;
}

// Only header fields are rewritten; the document itself passes through unchanged, and the input's
// timestamp is kept.
int RunConvert(const std::string& AInput, const std::string& AOutput, const TOutputChoice& AChoice) {
    const TVDMFileContent content = ReadFile(AInput);
    TVDMHeader header = content.Header;
    // Magic and version are always reset to the current ones.
    header.FileMagic = TVDMHeader::Magic;
    header.Version = TVDMHeader::CurrentVersion;
    // The input's format stays unless --json or --bson chose one.
    const TVDMFormat format = AChoice.Format.value_or(static_cast<TVDMFormat>(content.Header.Format));
    header.Format = static_cast<std::uint32_t>(format);
    // Options are recomputed from the choice alone, so a zipped input converted without --zip is
    // written uncompressed.
    header.Options = AChoice.OptionsByte(format);
    SaveDocument(AOutput, header, content.Document.Root());
    return Success;
}

int RunDemoModel(const std::string& AOutput, const TOutputChoice& AChoice) {
    const auto model = BuildDemoModel(AChoice.AssetsFolder);
    TVelodraVDMExporter exporter;
    // Without a format choice, demo-model writes JSON, beautified unless --compact is given.
    const TVDMFormat format = AChoice.Format.value_or(TVDMFormat::JSON);
    exporter.SetFormat(format);
    exporter.SetOptions(AChoice.OptionsByte(format));
    exporter.SaveToFile(*model, AOutput);
    return Success;
}

int RunImport(const std::string& AInput, const std::string& AOutput, const TOutputChoice& AChoice) {
    TGltfImportOptions options;
    // Images are kept as separate files so they can be written beside the package.
    options.KeepImageFiles = true;
    const TGltfImport import = ImportGltfFile(AInput, options);
    // A package finds its texture files beside the model file it names, so it names where it is
    // written; the images go there, and an image file of other content is never replaced.
    const std::filesystem::path output = std::filesystem::absolute(AOutput);
    import.Model->Filename = output.string();
    // Every image is checked before anything is written, so a name clash raises with no package
    // and no image saved.
    std::vector<const TGltfImageFile*> toWrite;
    for (const TGltfImageFile& image : import.Images) {
        const std::filesystem::path path = output.parent_path() / image.FileName;
        std::error_code error;
        // An image already present with equal bytes is left alone and not rewritten; an error
        // while checking counts as the file being absent.
        if (!std::filesystem::exists(path, error)) toWrite.push_back(&image);
        else if (!SameBytes(path, image.Bytes))
            throw EFCreateError(Format("the image \"%s\" would replace a different file of that name", path.string()));
    }
    TVelodraVDMExporter exporter;
    const TVDMFormat format = AChoice.Format.value_or(TVDMFormat::JSON);
    exporter.SetFormat(format);
    exporter.SetOptions(AChoice.OptionsByte(format));
    // The package is saved before the images, and only images not already present are written.
    exporter.SaveToFile(*import.Model, output.string());
    for (const TGltfImageFile* image : toWrite) {
        WriteFileReplacing((output.parent_path() / image->FileName).string(), [&](std::ostream& AStream) {
            AStream.write(reinterpret_cast<const char*>(image->Bytes.data()), static_cast<std::streamsize>(image->Bytes.size()));
        });
    }
    return Success;
}

} // namespace velodra::vdmtool
