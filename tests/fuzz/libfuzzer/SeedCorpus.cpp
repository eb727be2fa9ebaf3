// Writes the fuzz targets' seed corpora, one folder per target, from the engine's own writers: model
// packages by the package writer in every payload form, glTF files by the tests' glTF writer,
// images by the bitmap codecs (GIF and DDS, which the engine reads but does not write, by the small
// writers below).
//   velodra_fuzz_seeds OUT_DIR
#include "UserModelBuilder.hpp"
#include "formats/gltf/GltfWriter.hpp"

#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "formats/vdm/VdmBson.hpp"
#include "formats/vdm/VdmFile.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Log.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/json/JsonText.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace velodra;

namespace {

void WriteSeed(const fs::path& AFolder, const std::string& AName, const std::string& ABytes) {
    fs::create_directories(AFolder);
    std::ofstream file(AFolder / AName, std::ios::binary);
    file.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
    if (!file) throw EFCreateError("cannot write the seed " + (AFolder / AName).string());
}

// The demonstration's model, and the same with a light and a camera aimed at its mesh.
std::vector<std::pair<std::string, std::unique_ptr<TModelDef>>> SeedModels() {
    std::vector<std::pair<std::string, std::unique_ptr<TModelDef>>> models;
    models.emplace_back("demo", TUserModelBuilder::Build());
    auto scene = TUserModelBuilder::Build();
    auto* light = new TLightDef(scene.get());
    light->LightType = TLightDefType::Spot;
    light->SpotCutOff = 30.0f;
    auto* camera = new TCameraDef(scene.get());
    camera->Target = "CustomMesh1";
    models.emplace_back("scene", std::move(scene));
    return models;
}

void WriteModelSeeds(const fs::path& AOut, const TModelDef& AModel, const std::string& AName) {
    TJSONDocument document;
    const TJSONValue root = AModel.ToJSON(document);
    WriteSeed(AOut / "json", AName + "-compact.json", ToJSONText(root, TJSONTextStyle::Compact));
    WriteSeed(AOut / "json", AName + "-indented.json", ToJSONText(root, TJSONTextStyle::Indented));
    WriteSeed(AOut / "bson", AName + ".bson", JSONToBSON(root));
    struct TVariant {
        const char* Suffix;
        TVDMFormat Format;
        std::uint8_t Options;
    };
    for (const TVariant& variant : {TVariant{"json", TVDMFormat::JSON, VDMOption::Beautified},
                                    TVariant{"json-zip", TVDMFormat::JSON, VDMOption::Zipped | VDMOption::FastestCompression},
                                    TVariant{"bson", TVDMFormat::BSON, 0},
                                    TVariant{"bson-zip", TVDMFormat::BSON, VDMOption::Zipped | VDMOption::BestCompression}}) {
        TVDMHeader header;
        header.Format = static_cast<std::uint32_t>(variant.Format);
        header.Options = variant.Options;
        std::string payload;
        AppendVDMPayload(header, root, payload);
        std::ostringstream file;
        WriteVDMFile(file, header, payload);
        WriteSeed(AOut / "vdm", AName + "-" + variant.Suffix + ".vdm", file.str());
    }
}

// A small picture with gradients, hard edges and partly transparent pixels.
std::unique_ptr<TBitmap> SeedPicture(int AWidth, int AHeight) {
    auto bitmap = std::make_unique<TBitmap>(AWidth, AHeight);
    for (int y = 0; y < AHeight; ++y)
        for (int x = 0; x < AWidth; ++x) {
            const auto red = static_cast<TAlphaColor>(x * 255 / AWidth);
            const auto green = static_cast<TAlphaColor>(y * 255 / AHeight);
            const auto blue = static_cast<TAlphaColor>(((x / 3 + y / 3) % 2) * 255);
            const TAlphaColor alpha = x < AWidth / 2 ? 0xFFu : 0x80u;
            bitmap->SetPixel(x, y, alpha << 24 | red << 16 | green << 8 | blue);
        }
    return bitmap;
}

std::string Encoded(const TBitmap& ABitmap, const std::string& AExtension, int AQuality = 90) {
    std::ostringstream stream;
    ABitmap.SaveToStream(stream, AExtension, TBitmapSaveParams{AQuality});
    return stream.str();
}

void PutLE(std::string& AOut, std::uint32_t AValue, int ABytes) {
    for (int i = 0; i < ABytes; ++i) AOut += static_cast<char>(AValue >> (8 * i));
}

// GIF89a with a four-colour table, its LZW data kept at 3-bit codes by a clear code before every
// second pixel code after the first, so that no compression is needed to write it.
std::string GifOf(int AWidth, int AHeight) {
    std::string gif = "GIF89a";
    PutLE(gif, static_cast<std::uint32_t>(AWidth), 2);
    PutLE(gif, static_cast<std::uint32_t>(AHeight), 2);
    gif += "\x81";
    gif += std::string("\x00\x00", 2);
    gif += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    gif += "\x2C";
    PutLE(gif, 0, 4);
    PutLE(gif, static_cast<std::uint32_t>(AWidth), 2);
    PutLE(gif, static_cast<std::uint32_t>(AHeight), 2);
    gif += std::string("\x00\x02", 2); // no local table; LZW minimum code size 2
    std::string data;
    std::uint32_t bits = 0;
    int bitCount = 0;
    auto code = [&](std::uint32_t ACode) {
        bits |= ACode << bitCount;
        for (bitCount += 3; bitCount >= 8; bitCount -= 8, bits >>= 8) data += static_cast<char>(bits & 0xFF);
    };
    const int pixels = AWidth * AHeight;
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0) code(4); // clear
        code(static_cast<std::uint32_t>((i % AWidth + i / AWidth) % 4));
    }
    code(5); // end of information
    if (bitCount > 0) data += static_cast<char>(bits & 0xFF);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    gif += std::string("\x00\x3B", 2);
    return gif;
}

// DDS with 32-bit BGRA pixels, or with DXT1/DXT5 blocks (AFourCC) of a repeating pattern.
std::string DdsOf(int AWidth, int AHeight, const char* AFourCC, int AMipMaps) {
    constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPixelFormat = 0x1000, kMipMapCount = 0x20000;
    std::string dds = "DDS ";
    for (std::uint32_t value : {124u, kCaps | kHeight | kWidth | kPixelFormat | kMipMapCount,
                                static_cast<std::uint32_t>(AHeight), static_cast<std::uint32_t>(AWidth), 0u, 0u,
                                static_cast<std::uint32_t>(AMipMaps)})
        PutLE(dds, value, 4);
    for (int i = 0; i < 11; ++i) PutLE(dds, 0, 4);
    const bool blocks = AFourCC != nullptr;
    PutLE(dds, 32, 4);
    PutLE(dds, blocks ? 0x4u : 0x41u, 4); // four-cc, or RGB with alpha
    if (blocks)
        dds.append(AFourCC, 4);
    else
        PutLE(dds, 0, 4);
    for (std::uint32_t value : blocks ? std::vector<std::uint32_t>{0, 0, 0, 0, 0}
                                      : std::vector<std::uint32_t>{32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000})
        PutLE(dds, value, 4);
    for (std::uint32_t value : {0x401008u, 0u, 0u, 0u, 0u}) PutLE(dds, value, 4); // texture, mipmaps, complex
    for (int level = 0, w = AWidth, h = AHeight; level < AMipMaps; ++level, w = std::max(1, w / 2), h = std::max(1, h / 2)) {
        const int blockBytes = blocks ? (std::string(AFourCC, 4) == "DXT1" ? 8 : 16) : 0;
        const std::size_t bytes = blocks ? static_cast<std::size_t>((w + 3) / 4) * static_cast<std::size_t>((h + 3) / 4) *
                                               static_cast<std::size_t>(blockBytes)
                                         : static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        for (std::size_t i = 0; i < bytes; ++i) dds += static_cast<char>((i * 37 + static_cast<std::size_t>(level) * 11) & 0xFF);
    }
    return dds;
}

// The tests' skinned strip in both containers, split into two primitives, with a step and a
// cubic-spline track beside its linear ones, and naming files outside its folder; the morphing
// cube, plain and skinned.
void WriteGltfSeeds(const fs::path& AOut) {
    const fs::path folder = AOut / "gltf";
    WriteSeed(folder, "strip.gltf", test::SkinnedStrip().EmbeddedGltf());
    WriteSeed(folder, "strip.glb", test::SkinnedStrip().Glb());
    WriteSeed(folder, "strip-two-primitives.glb", test::SkinnedStrip(true).Glb());
    WriteSeed(folder, "morph-cube.gltf", test::MorphingCube().EmbeddedGltf());
    WriteSeed(folder, "morph-cube-skinned.glb", test::MorphingCube(true).Glb());
    test::TGltfWriter tracks = test::SkinnedStrip();
    const int times = tracks.AddFloats({0, 1}, "SCALAR");
    const int steps = tracks.AddFloats({0, 0, 0, 1, 0.5f, 0}, "VEC3");
    const int spline = tracks.AddFloats({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0, 0, 0}, "VEC4");
    std::string& animations = tracks.Members["animations"];
    animations.insert(animations.size() - 1,
                      ",{\"name\":\"Tracks\",\"samplers\":[{\"input\":" + std::to_string(times) + ",\"output\":" +
                          std::to_string(steps) + ",\"interpolation\":\"STEP\"},{\"input\":" + std::to_string(times) +
                          ",\"output\":" + std::to_string(spline) +
                          ",\"interpolation\":\"CUBICSPLINE\"}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,"
                          "\"path\":\"scale\"}},{\"sampler\":1,\"target\":{\"node\":2,\"path\":\"rotation\"}}]}");
    WriteSeed(folder, "strip-step-cubic.glb", tracks.Glb());
    // Files named outside the model's folder, which the importer refuses before opening anything.
    test::TGltfWriter outside = test::SkinnedStrip();
    outside.Images[0] = "{\"uri\":\"sub/../../decoy.png\"}";
    WriteSeed(folder, "strip-image-outside.glb", outside.Glb());
    WriteSeed(folder, "strip-buffer-outside.gltf", test::SkinnedStrip().Json("%2E%2E/decoy.bin"));
}

void WriteImageSeeds(const fs::path& AOut) {
    const auto square = SeedPicture(16, 16);
    const auto odd = SeedPicture(13, 7);
    for (const auto& [target, extension] : {std::pair{"bmp", ".bmp"}, std::pair{"png", ".png"},
                                            std::pair{"tga", ".tga"}, std::pair{"tiff", ".tif"}}) {
        WriteSeed(AOut / target, std::string("square") + extension, Encoded(*square, extension));
        WriteSeed(AOut / target, std::string("odd") + extension, Encoded(*odd, extension));
    }
    WriteSeed(AOut / "jpeg", "square-q90.jpg", Encoded(*square, ".jpg"));
    WriteSeed(AOut / "jpeg", "odd-q20.jpg", Encoded(*odd, ".jpg", 20));
    WriteSeed(AOut / "gif", "square.gif", GifOf(16, 16));
    WriteSeed(AOut / "gif", "odd.gif", GifOf(13, 7));
    WriteSeed(AOut / "dds", "bgra-mipmaps.dds", DdsOf(16, 16, nullptr, 5));
    WriteSeed(AOut / "dds", "dxt1.dds", DdsOf(16, 8, "DXT1", 1));
    WriteSeed(AOut / "dds", "dxt5-odd.dds", DdsOf(13, 7, "DXT5", 1));
}

} // namespace

int main(int AArgc, char** AArgv) {
    if (AArgc != 2) {
        std::fprintf(stderr, "usage: velodra_fuzz_seeds OUT_DIR\n");
        return 2;
    }
    // The demonstration's skin has weights above 1 on purpose, and the skin check logs each one.
    SetDebugLogSink([](const std::string&) {});
    try {
        const fs::path out = fs::absolute(AArgv[1]);
        // The demonstration's model names its texture by a file of its assets folder.
        fs::current_path(VELODRA_DEMO_ASSETS_DIR);
        for (const auto& [name, model] : SeedModels()) WriteModelSeeds(out, *model, name);
        WriteGltfSeeds(out);
        WriteImageSeeds(out);
    } catch (const Exception& error) {
        std::fprintf(stderr, "velodra_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
