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
