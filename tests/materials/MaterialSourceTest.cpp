// Material sources and the factory: definitions into sources, bitmap slots and their limits, the
// textures the fragment program declares, and sources shared between models.
#include "MaterialFixtures.hpp"
#include "MaterialsTestSupport.hpp"

#include "materials/MaterialFactory.hpp"
#include "materials/MaterialPassInput.hpp"
#include "materials/MaterialPresets.hpp"
#include "platform/sys/MainThread.hpp"
#include "platform/comp/Property.hpp"
#include "platform/core/Exceptions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

namespace velodra {
namespace {

using test::FragmentTextOf;
using test::MessageOf;
using test::AddImageTexture;
using test::TLambertModel;

// The factory picks the Lambert source class for a Lambert definition and hands back the given
// owner and definition unchanged. Here the owner is a component, so the test frees nothing itself.
TEST(MaterialFactory, ALambertDefinitionWithATextureDrawsItsImageLit) {
    TLambertModel model;
    TComponent owner(nullptr);
    TVelodraDefaultMaterialSource* source = TVelodraMaterial::CreateMaterial(&owner, model.Material);
    ASSERT_NE(source, nullptr);
    EXPECT_NE(dynamic_cast<TVelodraLambertMaterialSource*>(source), nullptr);
    EXPECT_EQ(source->Owner(), &owner);
    EXPECT_EQ(source->Definition(), model.Material);

    // Defines are read off the fragment node. The single diffuse texture switches on lighting and
    // the first texture, while every other shading model, specular and vertex colour stay off for
    // this kind.
    const TVelodraDefaultMaterial& material = source->Material();
    for (const char* define : {"LIGHTING", "USE_TEXTURE", "USE_TEXTURE0"})
        EXPECT_TRUE(material.FSNode().Defined(define)) << define;
    for (const char* define : {"PHONG", "BLINNPHONG", "PBR", "USE_SPECULAR", "USE_VERTEXCOLOR"})
        EXPECT_FALSE(material.FSNode().Defined(define)) << define;
    // The sampler is declared with an underscore prefix and a CRLF ending, so the search text must
    // match both exactly.
    EXPECT_NE(FragmentTextOf(material).find("uniform sampler2D _Texture0;\r\n"), std::string::npos);

    // The slot's bitmap is the 2 x 2 fixture image, identified by White at (1, 1). The material's
    // one texture pool entry and the fragment program's one variable both carry the name Texture0,
    // and the pool entry points at that very bitmap.
    TVelodraTextureBitmap* texture = source->Texture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 2);
    EXPECT_EQ(texture->GetPixel(1, 1), TAlphaColors::White);
    ASSERT_EQ(material.Textures().Count(), 1);
    EXPECT_EQ(material.Textures().Items(0).Name, "Texture0");
    EXPECT_EQ(material.Textures().Items(0).Bitmap, texture);
    EXPECT_EQ(material.FSShaderSource().Variables.size(), 1u);
    EXPECT_EQ(material.FSShaderSource().Variables[0].Name, "Texture0");
}

// Without a texture the slot is never created. Asking for Texture() then raises rather than
// returning null, and the fragment text never names the sampler.
TEST(MaterialFactory, WithoutATextureTheMaterialIsUntexturedAndHasNoTextureSlot) {
    TLambertModel model(false);
    // With a null owner the source belongs to no component, so the test frees it through a
    // unique_ptr.
    std::unique_ptr<TVelodraDefaultMaterialSource> source(TVelodraMaterial::CreateMaterial(nullptr, model.Material));
    EXPECT_FALSE(source->Material().GetUseTexturing());
    EXPECT_EQ(source->FindBitmapEntryByName("Texture0"), nullptr);
    EXPECT_EQ(MessageOf([&] { source->Texture(); }), "Texture0 not activated in material");
    EXPECT_EQ(FragmentTextOf(source->Material()).find("_Texture0"), std::string::npos);
}

// Worked cases: powers 0.25 and 0.5 give shininess 25 and 50, 12.2 gives 13 and 1 stays 1. Each
// case builds a fresh model, so no setting carries over between cases.
TEST(MaterialFactory, SpecularPowerBecomesShininess) {
    const std::pair<float, float> cases[] = {{0.25f, 25}, {12.2f, 13}, {1, 1}, {0.5f, 50}};
    for (const auto& [power, shininess] : cases) {
        TLambertModel model(false);
        model.Material->SpecPow = power;
        std::unique_ptr<TVelodraDefaultMaterialSource> source(TVelodraMaterial::CreateMaterial(nullptr, model.Material));
        EXPECT_EQ(source->Material().GetShininess(), shininess) << power;
    }
}

// Each kind is checked by a predicate on the source it yields. The predicate tests the class for
// Phong, Blinn and default, and the flags or shading model for the others. The default kind keeps
// the Lambert class and the first texture.
TEST(MaterialFactory, KindsMakeTheirSources) {
    const std::pair<TMaterialDefKind, std::function<bool(TVelodraDefaultMaterialSource&)>> cases[] = {
        {TMaterialDefKind::mkPhong, [](auto& s) { return dynamic_cast<TVelodraPhongMaterialSource*>(&s) != nullptr; }},
        {TMaterialDefKind::mkBlinnPhong, [](auto& s) { return dynamic_cast<TVelodraBlinnMaterialSource*>(&s) != nullptr; }},
        {TMaterialDefKind::mkColor,
         [](auto& s) { return s.Material().GetUseLighting() && !s.Material().GetUseTexturing(); }},
        {TMaterialDefKind::mkVertexColor, [](auto& s) { return s.Material().GetUseVertexColor(); }},
        {TMaterialDefKind::mkPBR,
         [](auto& s) { return s.Material().GetShadingModel() == TVelodraShadingModel::smPBR; }},
        {TMaterialDefKind::mkDefault,
         [](auto& s) { return dynamic_cast<TVelodraLambertMaterialSource*>(&s) != nullptr && s.Material().GetUseTexture0(); }},
    };
    for (const auto& [kind, check] : cases) {
        // Every case starts from a textured model, so the colour kind must drop the diffuse
        // texture that its definition still carries.
        TLambertModel model;
        model.Material->Kind = kind;
        std::unique_ptr<TVelodraDefaultMaterialSource> source(TVelodraMaterial::CreateMaterial(nullptr, model.Material));
        // On failure the kind is printed as its integer value.
        EXPECT_TRUE(check(*source)) << static_cast<int>(kind);
    }
}

// Two meshes under one owner refer to the same definition of another model. The second request
// returns the source already made for the first instead of building another.
TEST(MaterialFactory, AMaterialOfAnotherModelIsSharedAndAPlainReferenceIsResolvedById) {
    TLambertModel shared;
    TModelDef model;
    TComponent owner(nullptr);
    TComponent firstMesh(&owner), secondMesh(&owner);
    TMaterialRefDef reference;
    reference.Reference = shared.Material;
    TVelodraDefaultMaterialSource* first = TVelodraMaterial::CreateMaterial(&firstMesh, &model, &reference);
    TVelodraDefaultMaterialSource* second = TVelodraMaterial::CreateMaterial(&secondMesh, &model, &reference);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, first) << "the second mesh gets the source made for the first";

    // A reference to a definition of the requesting model resolves to a source whose definition is
    // that one.
    auto* own = new TMaterialDef(&model, "own");
    TMaterialRefDef byId;
    byId.Reference = own;
    TVelodraDefaultMaterialSource* resolved = TVelodraMaterial::CreateMaterial(&owner, &model, &byId);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->Definition(), own);
    // An Id that matches nothing, or a null model to search in, yields null rather than an
    // exception.
    TMaterialRefDef missing;
    missing.Id = "none";
    EXPECT_EQ(TVelodraMaterial::CreateMaterial(&owner, &model, &missing), nullptr);
    EXPECT_EQ(TVelodraMaterial::CreateMaterial(&owner, nullptr, &byId), nullptr);
}

// The asset is imported from an empty stream of size 0, so decoding waits until first use. The
// factory then fails while fetching the bitmap, and the owner must end with no components, so
// nothing made before the failure stays attached to it.
TEST(MaterialFactory, AnImageThatCannotBeReadFailsTheFactoryAndLeavesNothingBehind) {
    TLambertModel model(false);
    auto* asset = new TVelodraTextureAsset();
    std::istringstream none;
    asset->ImportFromStream("velodra-no-such-image.png", none, 0); // decoded on first use: the file is missing
    model.Material->AddTexture(TColorChannelDef::Diffuse, asset, true);
    TComponent owner(nullptr);
    // The message ends with the working folder, so the expected text is built at run time from
    // std::filesystem::current_path.
    EXPECT_EQ(MessageOf([&] { TVelodraMaterial::CreateMaterial(&owner, model.Material); }),
              "failed to request bitmap instance of texture asset - texture was not loaded physically yet: "
              "\"velodra-no-such-image.png\" was looked for in the current folder, " +
                  std::filesystem::current_path().string());
    EXPECT_EQ(owner.ComponentCount(), 0);
}

// With the custom kind, the plain source is made by CreateFromDefinition. A second texture on the
// normal channel switches normal mapping on. Both slots must keep the fixture image through their
// own pixel formats, and a null definition yields null.
TEST(MaterialSource, APlainSourceLoadsItsDefinitionsTexturesIntoTheirSlots) {
    TLambertModel model;
    model.Material->Kind = TMaterialDefKind::mkCustom;
    AddImageTexture(*model.Material, TColorChannelDef::Normal, test::QuadrantImage());
    std::unique_ptr<TVelodraDefaultMaterialSource> source(
        TVelodraDefaultMaterialSource::CreateFromDefinition(nullptr, model.Material));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->Material().GetUseNormalMapping()) << "the normal channel switches normal mapping on";
    for (const char* slot : {"Texture0", "NormalMapTexture"}) {
        TVelodraTextureBitmap* bitmap = source->FindBitmapByName(slot);
        ASSERT_NE(bitmap, nullptr) << slot;
        EXPECT_EQ(bitmap->Width(), 2) << slot;
        EXPECT_EQ(bitmap->GetPixel(1, 1), TAlphaColors::White) << slot << ": the image survives the slot's formats";
    }
    EXPECT_EQ(TVelodraDefaultMaterialSource::CreateFromDefinition(nullptr, nullptr), nullptr);
}

TEST(MaterialSource, NormalMappingAddsAndRemovesItsSlot) {
    TVelodraLambertMaterialSource source(nullptr);
    // The slot follows the flag only once UpdateDefaultBitmaps runs. It then appears in both the
    // source's bitmap pool and the material's texture pool, with its format settings protected and
    // its sampler declared.
    source.Material().SetUseNormalMapping(true);
    source.UpdateDefaultBitmaps();
    ASSERT_NE(source.FindBitmapEntryByName("NormalMapTexture"), nullptr);
    ASSERT_NE(source.Material().FindTexturePoolEntryByName("NormalMapTexture"), nullptr);
    EXPECT_TRUE(source.FindBitmapEntryByName("NormalMapTexture")->ProtectFormatSettings());
    EXPECT_NE(FragmentTextOf(source.Material()).find("uniform sampler2D _NormalMapTexture;"), std::string::npos);

    source.Material().SetUseNormalMapping(false);
    // Switching normal mapping off and updating again removes both entries, while the Texture0
    // slot is left in place.
    source.UpdateDefaultBitmaps();
    EXPECT_EQ(source.FindBitmapEntryByName("NormalMapTexture"), nullptr);
    EXPECT_EQ(source.Material().FindTexturePoolEntryByName("NormalMapTexture"), nullptr);
    EXPECT_NE(source.FindBitmapEntryByName("Texture0"), nullptr);
}

// The plain source already holds slots, so the loop fills from the current count up to 16. Adding
// Slot15 a second time reuses that slot and the count stays 16, but any new name beyond that
// raises the limit message.
TEST(MaterialSource, SlotsAreLimitedAndNamed) {
    TVelodraDefaultMaterialSource source(nullptr);
    auto add = [&](const std::string& AName) {
        source.AddBitmapSlot(AName, TPixelFormatEx::RGBA8, TVelodraTextureKind::Texture2D, TContextShaderKind::PixelShader,
                             false, false, false, TVelodraTextureDataType::dtUnsignedByte, TPixelFormatEx::RGBA);
    };
    // An empty name raises even while the pool still has room.
    EXPECT_EQ(MessageOf([&] { add(""); }), "failed to add bitmap to pool - no entry name supplied!");
    for (int i = source.Bitmaps().Count(); i < 16; ++i) add("Slot" + std::to_string(i));
    add("Slot15"); // an existing name is reused
    EXPECT_EQ(source.Bitmaps().Count(), 16);
    EXPECT_EQ(MessageOf([&] { add("Seventeenth"); }),
              "failed to add bitmap to pool - maximum number of textures in pool reached = 16");
    // Index 16 is one past the last of the 16 slots and raises. Setting the tiling of index 0
    // writes through to the material's first texture entry.
    EXPECT_EQ(MessageOf([&] { source.TextureTiling(16); }),
              "TVelodraDefaultMaterialSource.GetTextureTiling - invalid texture index");
    source.SetTextureTiling(0, TPointF(2, 3));
    EXPECT_EQ(source.Material().Textures().Items(0).Tiling, TPointF(2, 3));
}

// A change made on the material itself reaches the registered user. The check uses GE, so how many
// notices one change sends is left open.
TEST(MaterialSource, UsersHearOfChanges) {
    struct TUser : IMaterialSourceUser {
        int Changes = 0;
        void MaterialChanged(TMaterialSource&) override { ++Changes; }
    } user;
    TVelodraLambertMaterialSource source(nullptr);
    source.AddUser(&user);
    source.Material().SetUseSpecular(true);
    EXPECT_GE(user.Changes, 1);
    source.RemoveUser(&user);
}

// The same pass is set as the reflection input and as shadow map 2. Destroying it must clear every
// reference, so neither the getter nor the inputs list keeps a pointer to the freed pass.
TEST(MaterialSource, APassThatGoesIsForgottenAndAContextResetAppliesTheBitmapsAgain) {
    struct TPass : TComponent, IVelodraMaterialPassInput {
        using TComponent::TComponent;
        bool PassEnabled() const override { return true; }
        TTexture* PassOutputTexture() const override { return nullptr; }
        TMatrix3D PassTextureMatrix() const override { return TMatrix3D::Identity(); }
    };
    TMainThread::SetId(std::this_thread::get_id());
    TVelodraLambertMaterialSource source(nullptr);
    auto pass = std::make_unique<TPass>(nullptr);
    source.SetReflectionPass(pass.get());
    source.SetShadowMapPass(2, pass.get());
    EXPECT_EQ(source.ShadowMapPass(2), pass.get());
    pass.reset();
    EXPECT_EQ(source.ReflectionPass(), nullptr);
    EXPECT_TRUE(source.Inputs().empty());

    struct TUser : IMaterialSourceUser {
        int Changes = 0;
        void MaterialChanged(TMaterialSource&) override { ++Changes; }
    } user;
    source.AddUser(&user);
    // The material's texture pool is emptied by hand. A context reset broadcast through the
    // default message manager must rebuild one texture entry per bitmap slot and notify the user.
    source.Material().Textures().Clear();
    TMessageManager::DefaultManager().SendMessage(nullptr, TContextResetMessage());
    EXPECT_EQ(source.Material().Textures().Count(), source.Bitmaps().Count());
    EXPECT_GE(user.Changes, 1);
    source.RemoveUser(&user);
}

// The lines given as the surface shader appear verbatim, CRLF endings included, in the fragment
// text, and the getter returns the same three lines.
TEST(MaterialSource, UserShaderCodeReplacesTheUserFunctions) {
    TVelodraDefaultMaterialSource source(nullptr);
    source.SetSurfaceShader({"void SurfaceShader(inout TLocals DATA){\r\n", "  DATA.Alpha = 0.5;\r\n", "}\r\n"});
    EXPECT_NE(FragmentTextOf(source.Material()).find("  DATA.Alpha = 0.5;\r\n"), std::string::npos);
    EXPECT_EQ(source.SurfaceShader().size(), 3u);
}

// Properties looked up by name through the class metadata go through the same setters as direct
// calls. Shininess 250 is clamped to 100, normal mapping defines NORMALMAP on the vertex node, and
// the packed Color reads back through DiffuseF as the same float colour. Clearing UseTexture0
// removes its slot, and tonemapping 5 defines TONEMAP_REINHARD.
TEST(MaterialSource, SettingsAreStoredPropertiesWithTheMaterialsRules) {
    TVelodraLambertMaterialSource source(nullptr);
    const TMetaClass& cls = source.ClassType();
    cls.FindProperty("Shininess")->SetValue(source, TValue(250.0));
    EXPECT_EQ(source.Material().GetShininess(), 100.0f) << "clamped as by the setter";
    cls.FindProperty("UseNormalMapping")->SetValue(source, TValue(true));
    EXPECT_TRUE(source.Material().VSNode().Defined("NORMALMAP"));
    cls.FindProperty("Color")->SetValue(source, TValue(TAlphaColorValue{0xFF0000FFu}));
    EXPECT_EQ(source.Material().GetDiffuse(), TAlphaColorF(0, 0, 1, 1));
    EXPECT_EQ(cls.FindProperty("DiffuseF")->GetValue(source).AsType<TAlphaColorF>(), TAlphaColorF(0, 0, 1, 1));
    cls.FindProperty("UseTexture0")->SetValue(source, TValue(false));
    EXPECT_EQ(source.FindBitmapEntryByName("Texture0"), nullptr) << "the slot follows the switch";
    cls.FindProperty("Tonemapping")->SetValue(source, TValue(std::int32_t{5}));
    EXPECT_TRUE(source.Material().FSNode().Defined("TONEMAP_REINHARD"));
}

} // namespace
} // namespace velodra
