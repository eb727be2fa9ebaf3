// Material definitions, texture definitions and texture assets.
#include "defs/DefTypes.hpp"
#include "platform/TestSupport.hpp"
#include "platform/core/Log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace velodra;

namespace {

// A temporary folder with a small two-row image: top row red, bottom row blue.
struct TextureFiles : ::testing::Test {
    // Each test gets its own folder named after a new GUID, so tests do not see each other's
    // files.
    TextureFiles() {
        folder = std::filesystem::temp_directory_path() /
                 ("velodra-material-" + TGUID::NewGuid().ToHexString());
        std::filesystem::create_directories(folder);
        // A 2x2 image with row y=0 red and row y=1 blue, so a vertical flip turns pixel (0,0) from
        // red to blue.
        TBitmap image(2, 2);
        image.SetPixel(0, 0, TAlphaColors::Red);
        image.SetPixel(1, 0, TAlphaColors::Red);
        image.SetPixel(0, 1, TAlphaColors::Blue);
        image.SetPixel(1, 1, TAlphaColors::Blue);
        image.SaveToFile(Path("tiles.png"));
    }
    // The whole folder, with any files a test wrote into it, is removed when the fixture ends.
    ~TextureFiles() override { std::filesystem::remove_all(folder); }
    std::string Path(const std::string& AName) const { return (folder / AName).string(); }
    std::filesystem::path folder;
};

} // namespace

TEST(MaterialDef, DefaultsAndRegistration) {
    TModelDef model;
    // A material constructed with a model registers itself there under its id.
    auto* material = new TMaterialDef(&model, "stone");
    EXPECT_EQ(model.GetMaterial("stone"), material);
    EXPECT_EQ(material->Kind, TMaterialDefKind::mkDefault);
    EXPECT_EQ(material->Diffuse, TAlphaColorF(0.75f, 0.75f, 0.75f, 1.0f));
    EXPECT_FLOAT_EQ(material->SpecPow, 0.5f);
    EXPECT_TRUE(material->UseTexturing);
    // No texture list exists until the first texture is added.
    EXPECT_EQ(material->Textures(), nullptr);
    EXPECT_EQ(material->Tonemapping, TTonemapping::tmNone);
}

TEST(MaterialDef, TexturesShadersBehavioursAndExtensions) {
    TMaterialDef material(nullptr, "m");
    // Two textures on the same channel are both kept, and GetTexture returns the first one added.
    TTextureDef* first = material.AddTexture(TColorChannelDef::Diffuse, nullptr, false);
    TTextureDef* second = material.AddTexture(TColorChannelDef::Diffuse, nullptr, false);
    EXPECT_NE(first, second);
    EXPECT_EQ(material.Textures()->Count(), 2);
    EXPECT_EQ(material.GetTexture(TColorChannelDef::Diffuse), first);
    EXPECT_FALSE(material.TextureChannelExists(TColorChannelDef::Normal));
    // AddTexture sets vertical flipping by default, unlike a JSON texture without Flipping.
    EXPECT_EQ(first->Flipping, static_cast<TTextureFlips>(TTextureFlip::Vertical));
    EXPECT_EQ(first->WrapS(), TTextureWrap::ClampToEdge);
    // The wrap setters write through to the texture's sampler.
    first->SetWrapT(TTextureWrap::Repeated);
    EXPECT_EQ(first->Sampler()->WrapT, TTextureWrap::Repeated);

    // Both CRLF and LF breaks split the source. SourceText joins the lines with CRLF and ends with
    // one as well.
    TShaderDef* vs = material.AddShader("main", TShaderKindDef::VertexShader, "line 1\r\nline 2\nline 3",
                                        TShaderLanguageDef::GLSL);
    EXPECT_EQ(vs->SourceCode, (std::vector<std::string>{"line 1", "line 2", "line 3"}));
    EXPECT_EQ(vs->SourceText(), "line 1\r\nline 2\r\nline 3\r\n");
    // A second shader gets the same name. Lookup by name returns the first, while lookup by kind
    // finds the pixel shader.
    material.AddShader("main", TShaderKindDef::PixelShader, "", TShaderLanguageDef::GLSL);
    EXPECT_EQ(material.GetShader("main"), vs);
    EXPECT_NE(material.GetShader(TShaderKindDef::PixelShader), nullptr);
    // Removal by name drops every shader with that name.
    material.RemoveShader("main");
    EXPECT_EQ(material.Shaders()->Count(), 0) << "every match is removed";

    TMaterialBehaviourDef behaviour;
    behaviour.Id = "glow";
    // An empty display name or a null behaviour adds nothing and returns nullptr.
    EXPECT_EQ(material.AddMaterialBehaviourRef("", &behaviour), nullptr);
    EXPECT_EQ(material.AddMaterialBehaviourRef("Glow", nullptr), nullptr);
    // Two refs point to the same behaviour, and each takes its Id from the behaviour (glow), not
    // from its display name.
    TBehaviourRefDef* older = material.AddMaterialBehaviourRef("Glow", &behaviour);
    TBehaviourRefDef* newer = material.AddMaterialBehaviourRef("Glow again", &behaviour);
    EXPECT_EQ(older->Id, "glow");
    EXPECT_EQ(material.GetMaterialBehaviourRef("glow"), newer) << "searched from the end";
    EXPECT_EQ(material.GetMaterialBehaviourRefByDisplayName("Glow"), older);
    // Removing by behaviour drops both refs.
    material.RemoveMaterialBehaviourRef(&behaviour);
    EXPECT_EQ(material.BehaviourRefs()->Count(), 0);

    // Two extensions are named x. GetExtension returns the later one, while RemoveExtension drops
    // both.
    material.AddExtension("x")->Properties.Set("a", 1);
    TExtensionDef* later = material.AddExtension("x");
    EXPECT_EQ(material.GetExtension("x"), later);
    material.RemoveExtension("x");
    EXPECT_EQ(material.Extensions()->Count(), 0);
}

TEST(MaterialDef, LayersOnlyForLayeredMaterials) {
    TMaterialDef material(nullptr, "base");
    auto* layer = new TMaterialDef(nullptr, "layer");
    // Before Kind is layered, adding a layer throws, and so does looking one up by id.
    try {
        material.AddLayeredMaterial(layer);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "cannot add submaterial to none layered material - set \"<TMaterialDef>.Kind\" at "
                               "first to \"TMaterialDefKind.Layered\"");
    }
    EXPECT_THROW(material.GetLayeredMaterial("layer"), Exception);
    // Once Kind is layered the layer is accepted. An index past the end yields nullptr instead of
    // throwing.
    material.Kind = TMaterialDefKind::mkLayered;
    material.AddLayeredMaterial(layer);
    EXPECT_EQ(material.GetLayeredMaterial("layer"), layer);
    EXPECT_EQ(material.GetLayeredMaterialByIndex(0), layer);
    EXPECT_EQ(material.GetLayeredMaterialByIndex(1), nullptr);
}

TEST_F(TextureFiles, ImportReadsNothingUntilTheFirstRequest) {
    TVelodraTextureAsset asset;
    // Import only records names: the full path, the bare file name and the extension. No bitmap is
    // decoded or cached yet.
    asset.ImportFromFile(Path("tiles.png"), 0);
    EXPECT_EQ(asset.OriginalFilename, Path("tiles.png"));
    EXPECT_EQ(asset.Filename, "tiles.png");
    EXPECT_EQ(asset.Extension, ".png");
    EXPECT_FALSE(asset.Cached);
    EXPECT_EQ(asset.CachedBitmap(), nullptr);

    // The file is deleted after import, so the first GetBitmap has nothing to read.
    std::filesystem::remove(Path("tiles.png"));
    // TLogCapture collects the log lines written while it is alive. The failure writes two lines,
    // and the first names the path, the bare name and the asset id.
    TLogCapture log;
    EXPECT_EQ(asset.GetBitmap(), nullptr) << "the file went away before the first request";
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], "failed to load texture " + Path("tiles.png") + " (\"tiles.png\") [" +
                                  asset.Id.ToString() + "]");
}

TEST_F(TextureFiles, AMissingImageIsNamedWithWhereItWasLookedFor) {
    // A relative name that is not found is reported with the current folder appended.
    const std::string current = std::filesystem::current_path().string();
    TVelodraTextureAsset asset;
    EXPECT_EQ(test::MessageOf([&] { asset.ImportFromFile("velodra-missing.png", 0); }),
              "Cannot open file \"velodra-missing.png\". No such file or directory (looked for in the current folder, " +
                  current + ")");
    // A full path is reported as it is, with no folder added.
    EXPECT_EQ(test::MessageOf([&] { asset.ImportFromFile(Path("missing.png"), 0); }),
              "Cannot open file \"" + Path("missing.png") + "\". No such file or directory")
        << "an absolute name says where already";

    // A texture found neither where its model put it nor in the current folder.
    const struct {
        std::string Imported;
        std::string Message;
    } cases[] = {
        {Path("models/tiles.png"), "\"tiles.png\" was looked for at \"" + Path("models/tiles.png") +
                                       "\" and in the current folder, " + current},
        {"velodra-missing.png", "\"velodra-missing.png\" was looked for in the current folder, " + current},
    };
    // Each asset is imported from an empty stream under a name, so it has a name but no loaded
    // image. The true argument hands it to the texture as owner.
    for (const auto& c : cases) {
        TMaterialDef material(nullptr, "m");
        auto* missing = new TVelodraTextureAsset();
        std::istringstream none;
        missing->ImportFromStream(c.Imported, none, 0);
        TTextureDef* texture = material.AddTexture(TColorChannelDef::Diffuse, missing, true);
        std::unique_ptr<TBitmap> owned;
        // Asking for a bitmap then fails and says where the file was looked for. A full path gives
        // both that path and the current folder; a bare name gives only the current folder.
        EXPECT_EQ(test::MessageOf([&] { texture->GetAssetBitmapInstance(false, owned); }),
                  "failed to request bitmap instance of texture asset - texture was not loaded physically yet: " + c.Message);
    }
}

TEST_F(TextureFiles, FlipsAreAppliedOnceAndUndone) {
    TModelDef model;
    auto* material = new TMaterialDef(&model, "tiles");
    auto* asset = new TVelodraTextureAsset();
    asset->ImportFromFile(Path("tiles.png"), 0);
    // Adding the asset to a material that belongs to a model also lists it in the model's
    // TextureAssets.
    TTextureDef* texture = material->AddTexture(TColorChannelDef::Diffuse, asset, true);
    EXPECT_EQ(model.TextureAssets.Count(), 1) << "registered with the model";
    EXPECT_FALSE(asset->IsStandalone) << "ownership is set after the asset";
    texture->SetWrapS(TTextureWrap::MirroredRepeat);

    std::unique_ptr<TBitmap> owned;
    // With false the shared cached bitmap is returned and owned stays empty. The default vertical
    // flip puts the blue row on top, and the sampler's wrap mode is copied onto the bitmap.
    TBitmap* bitmap = texture->GetAssetBitmapInstance(false, owned);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(bitmap->GetPixel(0, 0), TAlphaColors::Blue) << "flipped upside down";
    EXPECT_EQ(static_cast<TTextureBitmap*>(bitmap)->WrapS, TTextureWrap::MirroredRepeat);
    // A second request keeps the bitmap as it is, so the flip is not applied twice.
    texture->GetAssetBitmapInstance(false, owned);
    EXPECT_EQ(bitmap->GetPixel(0, 0), TAlphaColors::Blue) << "only once";
    // Clearing Flipping makes the next request undo the earlier flip, bringing red back on top.
    texture->Flipping = 0;
    texture->GetAssetBitmapInstance(false, owned);
    EXPECT_EQ(bitmap->GetPixel(0, 0), TAlphaColors::Red) << "flipped back";

    // With true a new bitmap is returned, and its ownership passes to the caller through owned.
    TBitmap* copy = texture->GetAssetBitmapInstance(true, owned);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(copy, owned.get());
    EXPECT_NE(copy, bitmap);

    // The texture owns the asset and frees it with the material (AddressSanitizer checks); the
    // model's list lets go of it.
    model.Materials.Remove("tiles");
    // Removing the material takes its asset out of the model's list as well.
    EXPECT_EQ(model.TextureAssets.Count(), 0);
}

TEST_F(TextureFiles, StandaloneAssetsAreFreedByTheModelOnly) {
    auto model = std::make_unique<TModelDef>();
    auto* material = new TMaterialDef(model.get(), "tiles");
    auto* asset = new TVelodraTextureAsset();
    asset->ImportFromFile(Path("tiles.png"), 0);
    // A standalone asset is freed by the model, even though the first texture is added as owner;
    // the second texture is added without ownership.
    asset->IsStandalone = true;
    material->AddTexture(TColorChannelDef::Diffuse, asset, true);
    material->AddTexture(TColorChannelDef::Ambient, asset, false);
    model.reset(); // one free, by the model (AddressSanitizer reports a double free otherwise)
}

TEST_F(TextureFiles, BadNamesAndFormats) {
    TVelodraTextureAsset noExtension;
    // A name with no extension fails at GetBitmap with the file named in the message; a trailing
    // dot fails the same way.
    noExtension.Filename = "brick";
    try {
        noExtension.GetBitmap();
        FAIL();
    } catch (const EVelodraAssetsException& e) {
        EXPECT_STREQ(e.what(), "AssetsManager.TextureAsset exception - missing file extension `brick`");
    }
    TVelodraTextureAsset invalid;
    invalid.Filename = "brick.";
    EXPECT_THROW(invalid.GetBitmap(), EVelodraAssetsException);

    TVelodraTextureAsset asset;
    // Importing a missing file throws EFOpenError at once.
    EXPECT_THROW(asset.ImportFromFile(Path("missing.png"), 0), EFOpenError);
    std::ofstream(Path("notes.txt")) << "text";
    // A text file imports fine; the unsupported format is found only when a bitmap is requested.
    asset.ImportFromFile(Path("notes.txt"), 0);
    try {
        asset.GetBitmap();
        FAIL();
    } catch (const EVelodraAssetsException& e) {
        EXPECT_STREQ(e.what(), "AssetsManager.TextureAsset - unsupported file format \".txt\"");
    }
    // An unopened stream with an empty name is rejected.
    std::ifstream empty;
    EXPECT_THROW(asset.ImportFromStream("", empty, 0), EVelodraAssetsException);

    std::ofstream(Path("broken.png")) << "not a png";
    TVelodraTextureAsset broken;
    // Import does not decode, so bad PNG bytes surface only at GetBitmap.
    broken.ImportFromFile(Path("broken.png"), 0);
    EXPECT_ANY_THROW(broken.GetBitmap());
    EXPECT_EQ(broken.CachedBitmap(), nullptr) << "a failed decode caches nothing";

    TVelodraTextureAsset cached;
    // The Cached flag decodes at import, so the bitmap is there without a request.
    cached.ImportFromFile(Path("tiles.png"),
                          static_cast<TTextureAssetImportFlags>(TTextureAssetImportFlag::Cached));
    ASSERT_NE(cached.CachedBitmap(), nullptr);
    EXPECT_EQ(cached.CachedBitmap()->Width(), 2);
}

TEST_F(TextureFiles, TheLoadsTextureLimitShrinksTexturesDecodedDuringIt) {
    TBitmap big(64, 32);
    big.Clear(TAlphaColors::White);
    big.SaveToFile(Path("big.png"));
    // The limit applies to this thread only. It is reset before any ASSERT, so a failed check
    // cannot leave it set for later tests.
    TVelodraLoadOptions options;
    options.MaxTextureSize = 16;
    SetCurrentThreadLoadOptions(options);
    TVelodraTextureAsset during;
    during.ImportFromFile(Path("big.png"), 0);
    TTextureBitmap* shrunk = during.GetBitmap();
    ResetCurrentThreadLoadOptions();
    ASSERT_NE(shrunk, nullptr);
    // 64x32 scaled so that its longer side is 16 keeps the 2:1 ratio, giving 16x8.
    EXPECT_EQ(shrunk->Width(), 16);
    EXPECT_EQ(shrunk->Height(), 8);

    TVelodraTextureAsset after;
    // Decoded after the reset, the same file keeps its full width of 64.
    after.ImportFromFile(Path("big.png"), 0);
    ASSERT_NE(after.GetBitmap(), nullptr);
    EXPECT_EQ(after.GetBitmap()->Width(), 64) << "no load runs any more: no limit";
}
