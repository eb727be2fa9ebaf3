#include "FuzzTargets.hpp"

#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "formats/vdm/Loader.hpp"
#include "formats/vdm/VdmFile.hpp"
#include "formats/vdm/VdmLoader.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/PixelFormat.hpp"

#include <algorithm>
#include <array>
#include <sstream>
#include <string>

namespace velodra::fuzz {

namespace {

constexpr const char* kPackageName = "fuzz.vdm";

std::string Text(TFuzzInput AData) { return std::string(reinterpret_cast<const char*>(AData.data()), AData.size()); }

// A payload of the given format read the way the package loader reads one, with the loader recorded
// as the thread's current loader while the definitions fill themselves.
void LoadPayload(TFuzzInput AData, TVDMFormat AFormat) {
    TVDMHeader header;
    header.Format = static_cast<std::uint32_t>(AFormat);
    const TVelodraLoadOptions options = TVelodraLoadOptions::FromFile(kPackageName);
    TCurrentLoaderScope scope(TVelodraLoader::GetLoaderByExtension(".vdm"), options);
    try {
        const TJSONDocument document = DecodeVDMPayload(header, Text(AData));
        TVelodraLoaderVDM::ModelDefFromDocument(document.Root(), options);
    } catch (const Exception&) {
        // Refusing bad input with the engine's exception is the behaviour under test.
    }
}

// The fuzzer's own budget, a quarter megapixel: most inputs promise a large image, and decoding
// one pixel by pixel under coverage instrumentation and ASan costs about a microsecond a pixel, so
// a small budget keeps every run under about a quarter of a second. It also lies far below the
// fuzzer's allocation limit (run-fuzz.sh), which flags a decoder that allocates without asking it.
constexpr std::int64_t kImageMemoryBudget = std::int64_t{1} << 20;

// Vertex and index arrays a glTF input may make: far beyond what a few kilobytes describe, far
// below the fuzzer's allocation limit.
constexpr std::uint64_t kGeometryBudget = std::uint64_t{64} << 20;

template <std::size_t N>
struct TExtension {
    char Value[N];
    constexpr TExtension(const char (&AText)[N]) { std::copy_n(AText, N, Value); }
};

template <TExtension AExtension>
void DecodeImageAs(TFuzzInput AData) {
    DecodeImage(AData, AExtension.Value);
}

constexpr std::array kTargets = {
    TFuzzTarget{"vdm", LoadPackageFile},
    TFuzzTarget{"json", LoadJsonModel},
    TFuzzTarget{"bson", LoadBsonModel},
    TFuzzTarget{"gltf", ImportGltf},
    TFuzzTarget{"bmp", DecodeImageAs<".bmp">},
    TFuzzTarget{"gif", DecodeImageAs<".gif">},
    TFuzzTarget{"jpeg", DecodeImageAs<".jpg">},
    TFuzzTarget{"png", DecodeImageAs<".png">},
    TFuzzTarget{"tga", DecodeImageAs<".tga">},
    TFuzzTarget{"tiff", DecodeImageAs<".tif">},
    TFuzzTarget{"dds", DecodeImageAs<".dds">},
};

} // namespace

void LoadPackageFile(TFuzzInput AData) {
    std::istringstream stream(Text(AData));
    try {
        TVelodraLoader::LoadUndefinedModelDefFromStream(stream, TVelodraLoadOptions::FromFile(kPackageName));
    } catch (const Exception&) {
        // As in LoadPayload: the expected answer to a damaged file.
    }
}

void LoadJsonModel(TFuzzInput AData) { LoadPayload(AData, TVDMFormat::JSON); }

void LoadBsonModel(TFuzzInput AData) { LoadPayload(AData, TVDMFormat::BSON); }

void ImportGltf(TFuzzInput AData) {
    TGltfImportOptions options;
    options.ImageMemoryBudget = kImageMemoryBudget;
    options.MaxGeometryBytes = kGeometryBudget;
    try {
        ImportGltfMemory(AData, "fuzz.glb", "", options);
    } catch (const Exception&) {
        // As in LoadPayload.
    }
}

void DecodeImage(TFuzzInput AData, std::string_view AExtension) {
    TBitmapLoadOptions options;
    options.MemoryBudget = kImageMemoryBudget;
    TBitmap bitmap;
    try {
        bitmap.LoadFromMemory(AData, std::string(AExtension), "fuzz", options);
        // A texture upload reads every pixel; block-compressed images are decoded on the way.
        if (bitmap.PixelFormat() != TPixelFormat::BGRA) bitmap.ConvertTo(TPixelFormat::BGRA);
    } catch (const Exception&) {
        // As in LoadPayload.
    }
}

std::span<const TFuzzTarget> FuzzTargets() { return kTargets; }

const TFuzzTarget* FindFuzzTarget(std::string_view AName) {
    for (const TFuzzTarget& target : kTargets)
        if (target.Name == AName) return &target;
    return nullptr;
}

} // namespace velodra::fuzz
