/*
 * Checks a light's settings as its registered properties and setters store them, and the shader
 * record it builds from them. Values written through the class's property metadata take the same
 * clamps a stored form would apply. The light's own definition is checked across a load:
 * `LoadFromDefinition` points `Def` at the given definition while `SelfDef` stays the same object.
 * The load also derives the name, color, placement and record from that definition, and a null
 * definition is refused.
 */
#include "environment/Light.hpp"

#include "defs/SceneObjectDefs.hpp"
#include "platform/TestSupport.hpp"
#include "platform/comp/Property.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velodra {
namespace {

// Looks the name up in the class metadata and throws an exception naming the property, so a
// misspelt name fails the test with a message instead of dereferencing null.
const TPropertyInfo& PropertyOf(const TVelodraLight& ALight, const char* AName) {
    const TPropertyInfo* info = ALight.ClassType().FindProperty(AName);
    if (!info) throw Exception(std::string("no property ") + AName);
    return *info;
}

float FloatOf(TVelodraLight& ALight, const char* AName) {
    // Reads through the same property getter that the write used, narrowed to float for
    // `EXPECT_FLOAT_EQ`.
    return static_cast<float>(PropertyOf(ALight, AName).GetValue(ALight).AsFloat());
}

// Written through the registered properties, so that a stored value takes the same clamps.
TEST(VelodraLight, StoredValuesAreClampedToTheirRanges) {
    struct TCase {
        const char* Property;
        float Written, Stored;
    };
    // The pairs give the ranges. For example, Intensity 12 is stored as 10 and -1 as 0, so its
    // range is [0, 10]. ScatteringExposure keeps [0, 1] and ScatteringDecay keeps [0, 2].
    const TCase cases[] = {
        {"Intensity", 12, 10},          {"Intensity", -1, 0},           {"Intensity", 2.5f, 2.5f},
        {"ScatteringIntensity", 11, 10}, {"ScatteringIntensity", -3, 0}, {"ScatteringExposure", 2, 1},
        {"ScatteringExposure", 0.5f, 0.5f}, {"ScatteringDecay", -1, 0}, {"ScatteringDecay", 2.5f, 2},
        {"ScatteringDensity", 10.5f, 10}, {"ScatteringDensity", -0.1f, 0},
        // Attenuations are not clamped.
        {"ConstantAttenuation", -2, -2}, {"LinearAttenuation", 50, 50}, {"QuadraticAttenuation", -0.5f, -0.5f},
    };
    for (const TCase& c : cases) {
        // A new light for each case, so that no earlier write can change what a case reads back.
        TVelodraLight light(nullptr);
        PropertyOf(light, c.Property).SetValue(light, TValue(c.Written));
        EXPECT_FLOAT_EQ(FloatOf(light, c.Property), c.Stored) << c.Property << " := " << c.Written;
    }
}

TEST(VelodraLight, ScatteringOutsideItsFourComponentsIsIgnored) {
    TVelodraLight light(nullptr);
    const TVector3D before = light.Scattering();
    EXPECT_EQ(before, TVector3D(0.1f, 0.0034f, 1.0f, 0.84f));
    // -1 and 4 lie just outside the indices 0 to 3 of X, Y, Z and W. Writing there changes
    // nothing, and reading there gives 0.
    for (int index : {-1, 4}) {
        light.SetScattering(index, 0.5f);
        EXPECT_EQ(light.GetScattering(index), 0.0f) << index;
    }
    EXPECT_EQ(light.Scattering(), before);
    // Index 3 is W, the component that the load test below fills from ScatteringDensity.
    light.SetScattering(3, 5.0f);
    EXPECT_EQ(light.GetScattering(3), 5.0f);
    EXPECT_EQ(light.Scattering().W, 5.0f);
}

// The demo's light: white, point type, at z = -5, intensity 1, constant attenuation 1.
TEST(VelodraLight, TheDemoLightGivesItsRecord) {
    TVelodraLight light(nullptr);
    light.SetLightType(TLightType::Point);
    light.SetColor(TAlphaColors::White);
    light.Position().SetPoint({0, 0, -5});
    light.SetIntensity(1);
    light.SetConstantAttenuation(1);
    const TVelodraShaderLight r = light.LightDescriptionEx();
    EXPECT_EQ(r.LightType, 1);
    EXPECT_EQ(r.Position, TVector3D(0, 0, -5, 1));
    EXPECT_EQ(r.Diffuse, TAlphaColorF(1, 1, 1, 1));
    EXPECT_EQ(r.Ambient, TAlphaColorF(0, 0, 0, 1));
    EXPECT_EQ(r.Specular, TAlphaColorF(1, 1, 1, 1));
    // A cutoff of 180 degrees gives cos(180°) = -1 as its cosine.
    EXPECT_EQ(r.SpotCutoff, 180.0f);
    EXPECT_FLOAT_EQ(r.SpotCosCutoff, -1.0f);
    EXPECT_EQ(r.ConstantAttenuation, 1.0f);
    EXPECT_EQ(r.LinearAttenuation, 0.0f);
    EXPECT_EQ(r.QuadraticAttenuation, 0.0f);
    EXPECT_EQ(r.Intensity, 1.0f);
    EXPECT_EQ(r.Enabled, 1);
    EXPECT_EQ(r.Scattering, TVector3D(0.1f, 0.0034f, 1.0f, 0.84f));
}

TEST(VelodraLight, ADisabledLightGivesARecordNoMaterialCounts) {
    TVelodraLight light(nullptr);
    light.SetEnabled(false);
    // `ShaderLight` reports the disabled state both as `Enabled` 0 and through `IsEnabled`.
    const TVelodraShaderLight r = light.ShaderLight();
    EXPECT_EQ(r.Enabled, 0);
    EXPECT_FALSE(r.IsEnabled());
}

class VelodraLightLoad : public testing::Test {
protected:
    // Several values lie outside the light's ranges (Intensity 100, ScatteringExposure 2), so the
    // load test shows the clamps. The Id holds a space.
    VelodraLightLoad() {
        Def.Id = "key light";
        Def.LightType = TLightDefType::Spot;
        Def.Diffuse = {1, 0, 0, 1};
        Def.Ambient = {0.2f, 0.3f, 0.4f, 1};
        Def.Specular = {0.5f, 0.5f, 0.5f, 1};
        Def.Intensity = 100; // the definition's default; a light holds at most 10
        Def.ConstantAttenuation = 0.5f;
        Def.LinearAttenuation = 0.25f;
        Def.QuadraticAttenuation = 0.125f;
        Def.ScatteringIntensity = 2;
        Def.ScatteringExposure = 2;
        Def.ScatteringDecay = 1.5f;
        Def.ScatteringDensity = 3;
        Def.SpotCutOff = 30;
        Def.SpotExponent = 4;
        Def.Direction = {0, 90, 0};
        Def.Transform = TMatrix3D::CreateTranslation({1, 2, 3});
    }
    TLightDef Def;
    TVelodraLight Light{nullptr};
};

TEST_F(VelodraLightLoad, TakesNameSettingsAndPlacementAndShowsThemInItsRecord) {
    // Taken before the load, to show that loading leaves the light's own definition in place.
    TLightDef* self = Light.SelfDef();
    Light.LoadFromDefinition(&Def);
    EXPECT_EQ(Light.Def(), &Def);
    EXPECT_EQ(Light.SelfDef(), self);
    // The space of "key light" becomes an underscore. The diffuse (1, 0, 0, 1) reads back as the
    // color 0xFFFF0000.
    EXPECT_EQ(Light.Name(), "key_light");
    EXPECT_EQ(Light.Color(), 0xFFFF0000u);
    EXPECT_EQ(Light.Position().Point(), TPoint3D(1, 2, 3));
    EXPECT_EQ(Light.RotationAngle().Point(), TPoint3D(0, 90, 0));
    // Turning 90 degrees about Y puts the direction on the X axis, and either sign is accepted.
    EXPECT_TRUE(SamePoint(Light.AbsoluteDirection(), TPoint3D(1, 0, 0), 1e-5f) ||
                SamePoint(Light.AbsoluteDirection(), TPoint3D(-1, 0, 0), 1e-5f));

    const TVelodraShaderLight r = Light.GetLightDescriptionEx();
    EXPECT_EQ(r.LightType, 2);
    EXPECT_EQ(r.Position, TVector3D(1, 2, 3, 1));
    EXPECT_EQ(r.Diffuse, TAlphaColorF(1, 0, 0, 1));
    EXPECT_EQ(r.Ambient, Def.Ambient);
    EXPECT_EQ(r.Specular, Def.Specular);
    EXPECT_EQ(r.Intensity, 10.0f);
    EXPECT_EQ(r.ConstantAttenuation, 0.5f);
    EXPECT_EQ(r.LinearAttenuation, 0.25f);
    EXPECT_EQ(r.QuadraticAttenuation, 0.125f);
    // Exposure 2 is clamped to 1, and the other three scattering values are within range.
    EXPECT_EQ(r.Scattering, TVector3D(2, 1, 1.5f, 3));
    EXPECT_EQ(r.SpotCutoff, 30.0f);
    EXPECT_FLOAT_EQ(r.SpotCosCutoff, std::cos(DegToRad(30.0f)));
    EXPECT_EQ(r.SpotExponent, 4.0f);
}

TEST_F(VelodraLightLoad, ANamedLightKeepsItsName) {
    Light.SetName("Kept");
    Light.LoadFromDefinition(&Def);
    EXPECT_EQ(Light.Name(), "Kept");
}

TEST_F(VelodraLightLoad, AnUnnamedDefinitionGivesALightName) {
    Def.Id.clear();
    Light.LoadFromDefinition(&Def);
    // `rfind` from position 0 finds "Light_" only as a prefix, so only the start of the generated
    // name is checked.
    EXPECT_EQ(Light.Name().rfind("Light_", 0), 0u) << Light.Name();
}

TEST_F(VelodraLightLoad, NoDefinitionIsAnError) {
    // The light's definition is still its own after the refusal.
    EXPECT_EQ(test::MessageOf([&] { Light.LoadFromDefinition(nullptr); }), "light definition not assigned");
    EXPECT_EQ(Light.Def(), Light.SelfDef());
}

} // namespace
} // namespace velodra
