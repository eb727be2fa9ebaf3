// The default material without a GPU: its first texts and block, the clamps of its settings, how its
// switches edit the defines of the two stages, and the texture uniforms it declares.
#include "MaterialFixtures.hpp"

#include "materials/MaterialPresets.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velodra {
namespace {

using test::FragmentTextOf;
using test::VertexTextOf;

// Both stage builders go through the same checks via their common TVelodraNodeBuilder base: a new
// material puts CLIPPINGPLANE and BLINNPHONG in each, and neither LIGHTING nor PHONG.
TEST(DefaultMaterial, ANewMaterialPrintsBlinnPhongWithClippingAndNoLighting) {
    TVelodraDefaultMaterial material(nullptr);
    for (TVelodraNodeBuilder* builder : {static_cast<TVelodraNodeBuilder*>(&material.VSNode()),
                                         static_cast<TVelodraNodeBuilder*>(&material.FSNode())}) {
        EXPECT_TRUE(builder->Defined("CLIPPINGPLANE"));
        EXPECT_TRUE(builder->Defined("BLINNPHONG"));
        EXPECT_FALSE(builder->Defined("LIGHTING"));
        EXPECT_FALSE(builder->Defined("PHONG"));
    }
    // rfind with a start of 0 can only match at the very beginning, so this asserts that the
    // vertex text opens with the version line.
    EXPECT_EQ(VertexTextOf(material).rfind("#version 430", 0), 0u);
    EXPECT_NE(FragmentTextOf(material).find("layout (location = 0) out vec4 o_Albedo;"), std::string::npos);
    EXPECT_TRUE(material.UpdateShaderProgramPending()) << "the program is made on the first draw";
    // The vertex name is "default-" and ".fvs" around 16 more characters, and only that length is
    // pinned. The next line shows that two fresh materials with the same settings still get
    // different names.
    EXPECT_EQ(material.ShaderName(TVelodraShaderStage::Vertex).size(), std::string("default-.fvs").size() + 16);
    EXPECT_NE(material.ShaderName(TVelodraShaderStage::Vertex), TVelodraDefaultMaterial(nullptr).ShaderName(TVelodraShaderStage::Vertex));
}

// The block is already filled after construction, with no context. TimeInfo.X is only required to
// be positive, not to hold a fixed value.
TEST(DefaultMaterial, TheBlockStartsWithTheDefaults) {
    TVelodraDefaultMaterial material(nullptr);
    const TVelodraShaderData& d = material.ShaderData();
    EXPECT_EQ(d.ShadingModel, 2);
    EXPECT_EQ(d.ShadingIntensity, 1.0f);
    EXPECT_EQ(d.Brightness, 1.0f);
    EXPECT_EQ(d.ViewSize.Z, 1.0f);
    EXPECT_EQ(d.ViewSize.W, 1000.0f);
    EXPECT_EQ(d.FogMode, 3);
    EXPECT_EQ(d.FogStart, 100.0f);
    EXPECT_EQ(d.FogEnd, 500.0f);
    EXPECT_EQ(d.PassData[0].ParallaxLevels, 16);
    EXPECT_EQ(d.PassData[0].PBRRoughness, 0.75f);
    const TVelodraShaderMaterial& m = d.Material[0];
    EXPECT_EQ(m.Ambient, TAlphaColorF(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(m.Specular, TAlphaColorF(0.75f, 0.75f, 0.75f, 1));
    EXPECT_EQ(m.Shininess, 32.0f);
    EXPECT_EQ(m.Features.X, 1.0f);
    EXPECT_EQ(m.Textures, 1);
    EXPECT_EQ(m.Texture[15].Tiling, TPointF(1, 1));
    EXPECT_GT(d.TimeInfo.X, 0.0f);
}

// Each case pairs a setter with its getter, and integer getters are turned into float so one TCase
// type covers every setting. Values beyond either end land exactly on the bound: ParallaxLevels 1
// becomes 4 and 999 becomes 256, Shininess 250 becomes 100 and Brightness -1 becomes 0, so exact
// float equality holds.
TEST(DefaultMaterial, SettingsAreClampedIntoTheirRanges) {
    struct TCase {
        const char* Name;
        std::function<void(TVelodraDefaultMaterial&)> Set;
        std::function<float(const TVelodraDefaultMaterial&)> Get;
        float Expected;
    };
    const TCase cases[] = {
        {"Shininess 250", [](auto& m) { m.SetShininess(250); }, [](auto& m) { return m.GetShininess(); }, 100},
        {"Brightness -1", [](auto& m) { m.SetBrightness(-1); }, [](auto& m) { return m.GetBrightness(); }, 0},
        {"ShadingIntensity 11", [](auto& m) { m.SetShadingIntensity(11); }, [](auto& m) { return m.GetShadingIntensity(); }, 10},
        {"Exposure 12", [](auto& m) { m.SetTonemappingExposure(12); }, [](auto& m) { return m.GetTonemappingExposure(); }, 10},
        {"NormalIntensity -2", [](auto& m) { m.SetNormalIntensity(-2); }, [](auto& m) { return m.GetNormalIntensity(); }, 0},
        {"ParallaxLevels 1", [](auto& m) { m.SetParallaxLevels(1); }, [](auto& m) { return float(m.GetParallaxLevels()); }, 4},
        {"ParallaxLevels 999", [](auto& m) { m.SetParallaxLevels(999); }, [](auto& m) { return float(m.GetParallaxLevels()); }, 256},
        {"MetallicBias 2", [](auto& m) { m.SetMetallicBias(2); }, [](auto& m) { return m.GetMetallicBias(); }, 1},
        {"AOBias -1", [](auto& m) { m.SetAOBias(-1); }, [](auto& m) { return m.GetAOBias(); }, 0},
    };
    // Each case starts from a fresh material, so nothing left by an earlier case can affect the
    // next.
    for (const TCase& c : cases) {
        TVelodraDefaultMaterial material(nullptr);
        c.Set(material);
        EXPECT_EQ(c.Get(material), c.Expected) << c.Name;
    }
}

// One material runs through every switch in turn, so each section starts from what the previous
// one left behind. Moving sections around changes what they test.
TEST(DefaultMaterial, SwitchesEditTheDefinesOfTheirStages) {
    TVelodraDefaultMaterial material(nullptr);
    // Normal mapping pulls USE_TEXTURE, NORMALMAP and BUMP into both stages, not into the fragment
    // stage alone.
    material.SetUseNormalMapping(true);
    for (const char* define : {"USE_TEXTURE", "NORMALMAP", "BUMP"}) {
        EXPECT_TRUE(material.VSNode().Defined(define)) << define;
        EXPECT_TRUE(material.FSNode().Defined(define)) << define;
    }
    EXPECT_TRUE(material.GetUseNormalMapping());

    material.SetTonemapping(TTonemapping::tmHill);
    EXPECT_TRUE(material.FSNode().Defined("TONEMAP_ACES_HILL"));
    material.SetTonemapping(TTonemapping::tmNone);
    // rfind(prefix, 0) is npos exactly when the name does not start with TONEMAP_. So tmNone must
    // leave no tone-mapping define at all, not merely remove TONEMAP_ACES_HILL.
    for (const auto& [name, value] : material.FSNode().Defines) EXPECT_EQ(name.rfind("TONEMAP_", 0), std::string::npos) << name;

    material.SetEnvironment(true);
    EXPECT_TRUE(material.FSNode().Defined("ENVIRONMENT"));
    // Environment and reflections exclude each other: switching one on clears the other's getter
    // and its define. This is checked here in the fragment stage and, a few checks below, in the
    // vertex stage too.
    material.SetReflections(true);
    EXPECT_FALSE(material.GetEnvironment());
    EXPECT_FALSE(material.FSNode().Defined("ENVIRONMENT"));
    EXPECT_TRUE(material.FSNode().Defined("REFLECTION"));
    material.SetEnvironment(true);
    EXPECT_FALSE(material.GetReflections());
    EXPECT_FALSE(material.VSNode().Defined("REFLECTION"));

    material.SetUseTexture0(true);
    material.SetUseTexturing(false);
    EXPECT_FALSE(material.FSNode().Defined("USE_TEXTURE0")) << "texturing off takes texture 0 with it";

    material.SetUseAlphaCutoff(true);
    // The alpha cut-off switch is also kept in the block as AlphaCutoff.X, 1 when on and 0 when
    // off.
    EXPECT_EQ(material.ShaderData().Material[0].AlphaCutoff.X, 1.0f);
    EXPECT_TRUE(material.GetUseAlphaCutoff());
    material.SetUseAlphaCutoff(false);
    EXPECT_EQ(material.ShaderData().Material[0].AlphaCutoff.X, 0.0f);

    // The shadow method is chosen before shadows are switched on. Switching them on then sets only
    // that method's define, VARIANCESHADOWMAPPING and not SHADOWMAPPING, and switching off removes
    // even SHADOW.
    material.SetShadowMethod(TVelodraShadowMethod::VarianceShadowMapping);
    material.SetShadows(true);
    EXPECT_TRUE(material.FSNode().Defined("VARIANCESHADOWMAPPING"));
    EXPECT_FALSE(material.FSNode().Defined("SHADOWMAPPING"));
    material.SetShadows(false);
    EXPECT_FALSE(material.FSNode().Defined("SHADOW"));
}

// One material goes through the four models in order, so each step also checks that the previous
// model's define was taken out of both stages.
TEST(DefaultMaterial, ShadingModelsChooseOneModelDefine) {
    const std::pair<TVelodraShadingModel, const char*> cases[] = {{TVelodraShadingModel::smLambert, nullptr},
                                                                   {TVelodraShadingModel::smPhong, "PHONG"},
                                                                   {TVelodraShadingModel::smBlinnPhong, "BLINNPHONG"},
                                                                   {TVelodraShadingModel::smPBR, "PBR"}};
    TVelodraDefaultMaterial material(nullptr);
    for (const auto& [model, define] : cases) {
        material.SetShadingModel(model);
        for (const char* d : {"PHONG", "BLINNPHONG", "PBR"}) {
            // Lambert has no define, so define is null and the && stops before a std::string is
            // built from a null pointer. Every name is then expected to be absent.
            const bool expected = define && std::string(d) == define;
            EXPECT_EQ(material.FSNode().Defined(d), expected) << d;
            EXPECT_EQ(material.VSNode().Defined(d), expected) << d;
        }
    }
}

// Presets are checked only through their Material(): Lambert is lit with texture 0 and no
// specular, Phong has shininess 50 and the PHONG define, and vertex colour turns texturing off.
TEST(DefaultMaterial, PresetsSetTheirModelAndFeatures) {
    TVelodraLambertMaterialSource lambert(nullptr);
    EXPECT_EQ(lambert.Material().GetShadingModel(), TVelodraShadingModel::smLambert);
    EXPECT_TRUE(lambert.Material().GetUseLighting());
    EXPECT_TRUE(lambert.Material().GetUseTexture0());
    EXPECT_FALSE(lambert.Material().GetUseSpecular());
    TVelodraPhongMaterialSource phong(nullptr);
    EXPECT_EQ(phong.Material().GetShininess(), 50.0f);
    EXPECT_TRUE(phong.Material().FSNode().Defined("PHONG"));
    TVelodraVertexColorMaterialSource vertexColor(nullptr);
    EXPECT_TRUE(vertexColor.Material().GetUseVertexColor());
    EXPECT_FALSE(vertexColor.Material().GetUseTexturing());
}

} // namespace
} // namespace velodra
