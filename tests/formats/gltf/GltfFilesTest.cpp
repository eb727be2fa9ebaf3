// glTF files on disk: external buffers and images beside the model, and the loader registry that
// opens ".gltf" and ".glb" files as the engine opens packages.
#include "formats/gltf/GltfWriter.hpp"

#include "defs/AssetsManager.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "formats/vdm/Loader.hpp"
#include "platform/TestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace velodra {
namespace {

using test::TGltfWriter;

// Files beside the model are read from its folder; a missing one is named with its path.
TEST(GltfFiles, ReadsExternalFilesBesideTheModelAndNamesAMissingOne) {
    test::TTempFolder folder;
    TGltfWriter w = test::SkinnedStrip();
    const std::string json = w.Json("strip%20data.bin");
    folder.Write("strip data.bin", {w.Bin.begin(), w.Bin.end()});
    folder.Write("strip.gltf", {json.begin(), json.end()});
    const TGltfImport import = ImportGltfFile(folder.File("strip.gltf"));
    ASSERT_NE(import.Model, nullptr);
    EXPECT_EQ(import.Model->Filename, folder.File("strip.gltf"));

    w.Images[0] = "{\"uri\":\"textures/missing.png\"}";
    const std::string missing = w.Json("strip%20data.bin");
    folder.Write("missing.gltf", {missing.begin(), missing.end()});
    try {
        ImportGltfFile(folder.File("missing.gltf"));
        ADD_FAILURE() << "imported";
    } catch (const EGltfImportError& error) {
        EXPECT_NE(error.Message().find("image 0: file \"" + folder.File("textures/missing.png") + "\" not found"),
                  std::string::npos)
            << error.Message();
    }
}

// A URI is a name inside the model's folder: whatever it lands on outside, after decoding, "..",
// and symbolic links, is refused before it is opened, through the importer and the registry alike.
TEST(GltfFiles, AUriThatLeavesTheModelsFolderIsRefusedBeforeItIsOpened) {
    test::TTempFolder folder;
    TGltfWriter w = test::SkinnedStrip();
    // Decoys outside the model's folder, of the right kinds and sizes: read, they would load.
    folder.Write("decoy.bin", {w.Bin.begin(), w.Bin.end()});
    const std::string png = test::CheckerPng();
    folder.Write("decoy.png", {png.begin(), png.end()});
    std::filesystem::create_directories(folder.File("model/sub"));
    std::filesystem::create_directory_symlink("..", folder.File("model/link"));
    folder.Write("model/strip.bin", {w.Bin.begin(), w.Bin.end()});

    const struct {
        const char* Uri;
        const char* Named; // as the message names it
    } uris[] = {
        {"../decoy", "../decoy"},
        {"%2E%2E/decoy", "../decoy"},
        {"%2e%2e%2fdecoy", "../decoy"},
        {"sub/../../decoy", "sub/../../decoy"},
        {"./sub/./../../decoy", "./sub/./../../decoy"},
        {"link/decoy", "link/decoy"},
    };
    for (const auto& u : uris) {
        for (const bool image : {true, false}) {
            TGltfWriter hostile = w;
            std::string bufferUri = "strip.bin";
            if (image) hostile.Images[0] = std::string("{\"uri\":\"") + u.Uri + ".png\"}";
            else bufferUri = std::string(u.Uri) + ".bin";
            const std::string json = hostile.Json(bufferUri);
            const std::string path = folder.Write("model/hostile.gltf", {json.begin(), json.end()});
            const std::string expected = image ? std::string("image 0 \"") + u.Uri + ".png\": outside the model's folder"
                                               : std::string("external file \"") + u.Named + ".bin\": outside the model's folder";
            for (const bool throughRegistry : {false, true}) {
                try {
                    if (throughRegistry) TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, path);
                    else ImportGltfFile(path);
                    ADD_FAILURE() << u.Uri << (image ? " (image)" : " (buffer)") << " loaded";
                } catch (const Exception& error) {
                    EXPECT_NE(error.Message().find(expected), std::string::npos) << u.Uri << ": " << error.Message();
                }
            }
        }
    }
    // Absolute names and other schemes stay refused as names the model cannot give.
    for (const std::string& uri : {folder.File("decoy.png"), "file://" + folder.File("decoy.png")}) {
        TGltfWriter hostile = w;
        hostile.Images[0] = "{\"uri\":\"" + uri + "\"}";
        const std::string json = hostile.Json("strip.bin");
        const std::string path = folder.Write("model/absolute.gltf", {json.begin(), json.end()});
        EXPECT_THROW(ImportGltfFile(path), EGltfImportError) << uri;
    }
    // The same names inside the folder still load.
    folder.Write("model/sub/inside.png", {png.begin(), png.end()});
    TGltfWriter inside = w;
    inside.Images[0] = "{\"uri\":\"sub/../sub/%69nside.png\"}";
    const std::string json = inside.Json("./sub/../strip.bin");
    EXPECT_NE(ImportGltfFile(folder.Write("model/inside.gltf", {json.begin(), json.end()})).Model, nullptr);
}

TEST(GltfFiles, TheRegistryOpensBothKindsByTheirExtensionInAnyCase) {
    test::TTempFolder folder;
    const TGltfWriter w = test::SkinnedStrip();
    const std::string glb = w.Glb();
    const std::string gltf = w.EmbeddedGltf();
    for (const std::string& path : {folder.Write("strip.glb", {glb.begin(), glb.end()}),
                                    folder.Write("STRIP.GLTF", {gltf.begin(), gltf.end()})}) {
        std::unique_ptr<TModelDef> model = TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, path);
        ASSERT_NE(model, nullptr) << path;
        EXPECT_NE(model->FindJointById("Upper"), nullptr) << path;
        EXPECT_EQ(model->Filename, path);
    }
}

TEST(GltfFiles, TheLoadersTextureLimitShrinksTheImages) {
    test::TTempFolder folder;
    const std::string glb = test::SkinnedStrip().Glb();
    const std::string path = folder.Write("strip.glb", {glb.begin(), glb.end()});
    TVelodraLoader* loader = TVelodraLoader::GetLoaderByExtension(".glb");
    ASSERT_NE(loader, nullptr);
    struct TLimit {
        TVelodraLoader* Loader;
        ~TLimit() { Loader->MaxTextureSize = 0; }
    } limit{loader};
    loader->MaxTextureSize = 4;
    std::unique_ptr<TModelDef> model = loader->LoadModelDefFromFile(TVelodraLoadOptions::FromFile(path));
    TTextureBitmap* image =
        model->FindMaterialById("Checker")->GetTexture(TColorChannelDef::Diffuse)->AssetRef()->GetBitmap();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 4);
}

} // namespace
} // namespace velodra
