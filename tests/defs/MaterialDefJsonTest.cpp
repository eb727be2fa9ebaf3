// Material documents: reading defaults, older members, texture assets and their failures.
#include "defs/DefTypes.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

// Reads one material object into AModel (which owns it when it has an id).
TMaterialDef* ReadMaterial(TModelDef& AModel, const std::string& AText) {
    // The model is passed to FromJSON as well. The asset test shows file names resolved against
    // its Filename and assets landing in its TextureAssets.
    const TJSONDocument doc = TJSONDocument::Parse(AText);
    auto* material = new TMaterialDef(&AModel, std::string());
    material->FromJSON(&AModel, doc.Root());
    return material;
}

TEST(MaterialDefJson, ReadingDefaults) {
    TModelDef model;
    // For this Kind the UseTexturing false in the document is ignored and the flag stays on. The
    // fourth Clipping value, 0.5, turns clipping on.
    TMaterialDef* plain = ReadMaterial(model, R"({"Id":"plain","Kind":2,"UseTexturing":false,
        "Clipping":"0 0 1 0.5","Textures":[{"Id":"t"}]})");
    EXPECT_EQ(model.FindMaterialById("plain"), plain);
    // Absent members keep their defaults: 16 parallax levels and an opacity of 1.
    EXPECT_EQ(plain->ParallaxLevels, 16);
    EXPECT_TRUE(plain->UseClipping) << "clipping follows a positive fourth plane component";
    EXPECT_TRUE(plain->UseTexturing) << "the shading flags are read for custom materials only";
    EXPECT_EQ(plain->Opacity, 1.0f);
    // A texture with no Channel lands on the diffuse channel.
    const TTextureDef* texture = plain->GetTexture(TColorChannelDef::Diffuse);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Flipping, 0) << "a texture object without \"Flipping\" does not flip";
    // Without a Sampler object the texture still gets a sampler, in BGRA format, and its
    // destination is the pixel shader.
    EXPECT_EQ(texture->Sampler()->Format, TPixelFormat::BGRA);
    EXPECT_EQ(texture->Destination, TShaderStageDef::PixelShader);

    // A fourth Clipping value of 0 leaves clipping off. The shading flags are absent and, for this
    // Kind, end up off.
    TMaterialDef* custom = ReadMaterial(model, R"({"Id":"custom","Kind":9,"Clipping":"0 0 1 0",
        "Shaders":[{"Kind":"hullshader","Language":"cobol","SourceCode":"a\r\nb\r\n"},{"Kind":"pixelshader","Language":"msl"}]})");
    EXPECT_FALSE(custom->UseClipping);
    EXPECT_FALSE(custom->UseTexturing) << "absent shading flags of a custom material are off";
    // hullshader and cobol are not recognised, so kind and language keep their defaults. The CRLF
    // source is split into lines, and the empty piece after the last break is dropped.
    const TShaderDef* kept = (*custom->Shaders())[0];
    EXPECT_EQ(kept->Kind, TShaderKindDef::VertexShader) << "an unknown kind leaves the kind alone";
    EXPECT_EQ(kept->Language, TShaderLanguageDef::GLSL);
    EXPECT_EQ(kept->SourceCode, (std::vector<std::string>{"a", "b"}));
    // Kind and language names match regardless of case, as pixelshader and msl show.
    EXPECT_EQ((*custom->Shaders())[1]->Kind, TShaderKindDef::PixelShader);
    EXPECT_EQ((*custom->Shaders())[1]->Language, TShaderLanguageDef::MSL);
}

TEST(MaterialDefJson, WrapModesFromSamplersAndOlderTextureMembers) {
    struct TRow {
        const char* Texture;
        TTextureWrap WrapS;
        TTextureWrap WrapT;
    };
    // The rows cover five cases. First, a Sampler object with enum names. Second and third, the
    // older top-level WrapS/WrapT members, where spaces, case and underscores are tolerated and an
    // unknown name falls back to ClampToEdge. Fourth, both forms at once: the Sampler wins, and
    // its missing WrapT is ClampToEdge. Fifth, clamp, a mode of its own apart from ClampToEdge.
    const TRow rows[] = {
        {R"({"Sampler":{"WrapS":"ClampToEdge","WrapT":"Repeated"}})", TTextureWrap::ClampToEdge, TTextureWrap::Repeated},
        {R"({"WrapS":" Repeat ","WrapT":"mirrored_repeat"})", TTextureWrap::Repeated, TTextureWrap::MirroredRepeat},
        {R"({"WrapS":"clamp_to_border","WrapT":"bogus"})", TTextureWrap::ClampToBorder, TTextureWrap::ClampToEdge},
        {R"({"WrapS":"repeat","Sampler":{"WrapS":"MirroredRepeat"}})", TTextureWrap::MirroredRepeat,
         TTextureWrap::ClampToEdge},
        {R"({"Sampler":{"WrapS":"clamp","WrapT":"ClampToBorder"}})", TTextureWrap::Clamp, TTextureWrap::ClampToBorder},
    };
    for (const TRow& row : rows) {
        // Each row reads into a fresh, empty model.
        TModelDef model;
        // Each row's texture object is wrapped in a material with id m.
        TMaterialDef* material = ReadMaterial(model, std::string(R"({"Id":"m","Textures":[)") + row.Texture + "]}");
        const TTextureDef* texture = material->GetTexture(TColorChannelDef::Diffuse);
        EXPECT_EQ(texture->WrapS(), row.WrapS) << row.Texture;
        EXPECT_EQ(texture->WrapT(), row.WrapT) << row.Texture;
    }
}

TEST(MaterialDefJson, AssetsNextToTheModelAndSharedByName) {
    TModelDef model;
    // Relative asset file names are resolved against this file's folder.
    model.Filename = "/data/models/house.vdm";
    // There are three textures. The first two name the same file with different Type spellings and
    // Ids. The third's name decodes to an absolute path and has no Extension member.
    TMaterialDef* material = ReadMaterial(model, R"({"Id":"m","Textures":[
        {"Asset":{"Type":"TVelodraTextureAsset","Id":"{00000000-0000-0000-0000-000000000001}",
                  "Filename":"wall%20paper.png","Extension":".png","OriginalFilename":"wall%20paper.png"}},
        {"Channel":4,"Asset":{"Type":"Velodra.AssetsManager.TVelodraTextureAsset",
                  "Id":"{00000000-0000-0000-0000-000000000002}","Filename":"wall%20paper.png",
                  "OriginalFilename":"wall%20paper.png"}},
        {"Channel":3,"Asset":{"Type":"TVelodraTextureAsset","Id":"{00000000-0000-0000-0000-000000000003}",
                  "Filename":"%2Fshared%2Fgloss.png"}}]})");
    const TTextureDef* first = material->GetTexture(TColorChannelDef::Diffuse);
    const TTextureDef* second = material->GetTexture(TColorChannelDef::Normal);
    const TTextureDef* third = material->GetTexture(TColorChannelDef::Specular);
    EXPECT_TRUE(first->IsAssetOwner);
    // %20 decodes to a space, and the name is placed in /data/models/, while Filename keeps the
    // bare decoded name.
    EXPECT_EQ(first->AssetRef()->OriginalFilename, "/data/models/wall paper.png");
    EXPECT_EQ(first->AssetRef()->Filename, "wall paper.png");
    // The second texture gets the first's asset instead of a new one, so it is not the owner.
    EXPECT_EQ(second->AssetRef(), first->AssetRef()) << "an asset of the same file is shared";
    EXPECT_FALSE(second->IsAssetOwner);
    EXPECT_EQ(third->AssetRef()->OriginalFilename, "/shared/gloss.png") << "an absolute path stays as it is";
    // The extension is derived from the file name when the member is missing.
    EXPECT_EQ(third->AssetRef()->Extension, ".png");
    // Two assets in all: the shared file counts once and the gloss file once.
    EXPECT_EQ(model.TextureAssets.Count(), 2);
}

TEST(MaterialDefJson, BadAssetsAndLayersRaise) {
    struct TRow {
        const char* Material;
        const char* Message;
    };
    // The rows cover a missing Type, a non-texture asset type, a missing Id, an Id that is not a
    // GUID, a missing Filename, a layer under a non-layered Kind, an InternalFormat with no pixel
    // format, and a texture entry that is a string rather than an object.
    const TRow rows[] = {
        {R"({"Id":"m","Textures":[{"Asset":{"Id":"x"}}]})", "failed to load asset - type not set"},
        {R"({"Id":"m","Textures":[{"Asset":{"Type":"TVelodraSoundAsset"}}]})",
         "TextureDef contains a not compatible asset: TVelodraSoundAsset"},
        {R"({"Id":"m","Textures":[{"Asset":{"Type":"TVelodraTextureAsset"}}]})", "failed to load asset - id not set"},
        {R"({"Id":"m","Textures":[{"Asset":{"Type":"TVelodraTextureAsset","Id":"{1234}"}}]})",
         "'{1234}' is not a valid GUID value"},
        {R"({"Id":"m","Textures":[{"Asset":{"Type":"TVelodraTextureAsset","Id":"{00000000-0000-0000-0000-000000000001}"}}]})",
         "AssetsManager.TextureAsset - filename empty"},
        {R"({"Id":"m","Kind":2,"Materials":[{"Id":"layer"}]})",
         "cannot add submaterial to none layered material - set \"<TMaterialDef>.Kind\" at first to "
         "\"TMaterialDefKind.Layered\""},
        {R"({"Id":"m","Textures":[{"Sampler":{"InternalFormat":59}}]})",
         "invalid value 59 for \"InternalFormat\" - no pixel format"},
        {R"({"Id":"m","Textures":["t"]})", "invalid json value in \"Textures\" - object expected, but string found"},
    };
    for (const TRow& row : rows) {
        TModelDef model;
        // std::exception is caught so that every exception type is compared by message.
        // ADD_FAILURE keeps the loop going when nothing is thrown.
        try {
            ReadMaterial(model, row.Material);
            ADD_FAILURE() << row.Material;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), row.Message);
        }
    }
}

TEST(MaterialDefJson, LayersAreOwnedByTheirMaterialOnly) {
    TModelDef model;
    // Both materials are created with the model, so both start out registered there by id.
    auto* parent = new TMaterialDef(&model, "parent");
    parent->Kind = TMaterialDefKind::mkLayered;
    auto* layer = new TMaterialDef(&model, "layer");
    // Moving layer under the layered parent leaves only the parent in the model's material list,
    // so the model finds no layer by id.
    parent->AddLayeredMaterial(layer);
    EXPECT_EQ(model.FindMaterialById("layer"), nullptr);
    EXPECT_EQ(parent->GetLayeredMaterial("layer"), layer);
    EXPECT_EQ(model.Materials.Count(), 1);
}

} // namespace
} // namespace velodra
