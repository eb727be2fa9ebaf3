// The sky box without drawing: what a new one is, its shaders' names, the ranges of its settings,
// the moon's sign, the checks of its face images, and its configuration as JSON text and files.
#include "environment/SkyBox.hpp"
#include "environment/SkyBoxConfig.hpp"

#include "context/ShaderManager.hpp"
#include "platform/TestSupport.hpp"
#include "platform/comp/Property.hpp"
#include "platform/core/Format.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/json/JsonValue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace velodra::test {
namespace {

// Fails with a message naming the property when the class metadata has no property of that name.
const TPropertyInfo& PropertyOf(const TVelodraSkyBox& ASky, const char* AName) {
    const TPropertyInfo* info = ASky.ClassType().FindProperty(AName);
    if (!info) throw Exception(std::string("no property ") + AName);
    return *info;
}

TEST(SkyBox, ANewSkyBoxIsALockedMirroredCubeAroundTheSceneWithItsOwnMaterial) {
    TVelodraSkyBox sky(nullptr);
    EXPECT_TRUE(sky.Locked());
    EXPECT_FALSE(sky.HitTest());
    EXPECT_TRUE(sky.Opaque());
    EXPECT_FALSE(sky.TwoSide());
    EXPECT_FALSE(sky.FrustumCullingCheck());
    EXPECT_EQ(sky.Size(), (TPoint3D{500, 500, 500}));
    // Y is scaled by -1, which mirrors the cube.
    EXPECT_EQ(sky.Scale().Point(), (TPoint3D{1, -1, 1}));
    EXPECT_EQ(sky.SubdivisionsAxes(), 128);
    EXPECT_EQ(sky.SubdivisionsHeight(), 128);
    EXPECT_EQ(sky.SubdivisionsWidth(), 1);
    EXPECT_TRUE(sky.IsStatic());
    // The sky box draws with the material it owns. That material reports `Stored` false.
    EXPECT_EQ(sky.MaterialSource(), &sky.Material());
    EXPECT_EQ(sky.Material().Owner(), &sky);
    EXPECT_FALSE(sky.Material().Stored());
    EXPECT_EQ(sky.Mode(), TVelodraSkyBoxMode::ProceduralSkyBox);
    EXPECT_TRUE(sky.AllowFog());
    EXPECT_TRUE(sky.StarsEnabled());
    EXPECT_TRUE(sky.CloudsEnabled());
    // With no face image set, the material has no cube map and `DoUpdateCubeMap` stays false.
    EXPECT_EQ(sky.SkyMaterial().CubeMap(), nullptr) << "no faces, nothing to sample";
    for (int face = 0; face < 6; ++face) EXPECT_TRUE(sky.Textures(static_cast<TVelodraCubeMapFace>(face)).IsEmpty());
    EXPECT_FALSE(sky.DoUpdateCubeMap());
    const TSkyBoxShaderData defaults = TSkyBoxShaderData::Create(0), configured = sky.GetConfiguration();
    // `memcmp` compares every byte of the configuration, so the new sky box matches the style 0
    // defaults exactly.
    EXPECT_EQ(std::memcmp(&configured, &defaults, sizeof defaults), 0);
}

TEST(SkyBox, TheStylesDefaultsDifferOnlyInTheSunsSize) {
    // The two styles are built independently. Copying style 1 and overwriting its sun size must
    // reproduce style 0 byte for byte.
    const TSkyBoxShaderData first = TSkyBoxShaderData::Create(0), other = TSkyBoxShaderData::Create(1);
    EXPECT_EQ(first.SunAngularDiameterDegrees, 0.1f);
    EXPECT_EQ(other.SunAngularDiameterDegrees, 0.05f);
    TSkyBoxShaderData same = other;
    same.SunAngularDiameterDegrees = first.SunAngularDiameterDegrees;
    EXPECT_EQ(std::memcmp(&same, &first, sizeof first), 0);
    // A few of the defaults, as the demonstration's form sets them too.
    EXPECT_EQ(first.Emissive.ToAlphaColor(), 0x003333FFu);
    EXPECT_EQ(first.Diffuse.ToAlphaColor(), 0xFFFFFFFFu);
    EXPECT_EQ(first.CrescentOfs.X, -0.5f);
    EXPECT_EQ(first.NumMolecules, 2.542e25f);
    EXPECT_EQ(first.CloudIterations, 4);
    EXPECT_EQ(first.StarProbe, 32.0f);
    TSkyBoxShaderData reset = first;
    reset.Luminance = 7;
    reset.FogEnd = 3;
    // `Reset(0)` undoes the two changes, so the whole record equals style 0 again.
    reset.Reset(0);
    EXPECT_EQ(std::memcmp(&reset, &first, sizeof first), 0);
}

TEST(SkyBox, ItsMaterialRegistersFiveShadersNamedAfterItsIdentityAndReleasesThem) {
    // The shader manager is global, so the check uses the count before and after rather than
    // absolute numbers.
    const int before = TShaderManager::Count();
    std::vector<std::string> names;
    {
        TVelodraSkyBox sky(nullptr);
        const TVelodraSkyBoxMaterial& m = sky.SkyMaterial();
        // Each name holds the material's `ObjectId`, so two sky boxes give distinct shader names.
        const auto id = static_cast<std::uint64_t>(m.ObjectId());
        const std::pair<const char*, TContextShader*> expected[] = {
            {"SkyBox-%d.fvs", m.CubeMapVertexShader()},      {"SkyBoxProc-%d.fvs", m.ProceduralVertexShader()},
            {"SkyBox-%d.fps", m.CubeMapFragmentShader()},    {"SkyBoxProc-%d.fps", m.ProceduralFragmentShader()},
            {"SkyBoxBlank-%d.fps", m.BlankFragmentShader()}};
        for (const auto& [format, shader] : expected) {
            names.push_back(Format(format, id));
            EXPECT_EQ(TShaderManager::FindShader(names.back()), shader) << names.back();
            ASSERT_NE(shader, nullptr);
            const std::vector<std::uint8_t>& code = shader->Sources().front().Code;
            // "#version 430" is 12 characters, so the first 12 bytes of each source must be
            // exactly that directive.
            EXPECT_EQ(std::string(code.begin(), code.begin() + 12), "#version 430") << names.back();
            // Each byte of the source must be below 0x80.
            EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](std::uint8_t c) { return c < 0x80; })) << "ASCII";
        }
        EXPECT_EQ(TShaderManager::Count(), before + 5);
        EXPECT_EQ(m.CubeMapFragmentShader()->Sources().front().Variables.front().Name, "CubeMap");
    }
    EXPECT_EQ(TShaderManager::Count(), before);
    for (const std::string& name : names) EXPECT_EQ(TShaderManager::FindShader(name), nullptr) << name;
}

// Written through the registered properties, as a stored form does.
TEST(SkyBox, SettingsAreKeptWithinTheirRanges) {
    struct TCase {
        const char* Property;
        double Written, Stored;
    };
    // Each pair shows a clamp. PrimariesA has a minimum of 1e-9, so 0 is stored as 1e-9.
    // NumMolecules 10 rises to 100000. CloudAmplitude is held to [-10, 10]. The values are written
    // as double but compared as float.
    const TCase cases[] = {
        {"Luminance", 12, 10},           {"Luminance", -1, 0},           {"Luminance", 2.5, 2.5},
        {"MoonSurface", 1.5, 1},         {"DepolarizationFactor", -1, 0}, {"MieDirectionalG", 3, 2},
        {"MieZenithLength", 20000, 10000}, {"MieKCoefficientW", 2, 1},   {"PrimariesA", 0, 1e-9},
        {"PrimariesC", 5, 1},            {"NumMolecules", 10, 100000},    {"RefractiveIndex", 3, 2},
        {"SunAngularDiameterDegrees", 2, 1}, {"Turbidity", 101, 100},     {"Inclination", -2, -1},
        {"Azimuth", 1.5, 1},             {"StarDensity", 1001, 1000},     {"StarProbe", -5, 0},
        {"StarSpark", 2, 1},             {"StarBrightness", 11, 10},      {"CloudFrequency", 2, 1},
        {"CloudAmplitude", -20, -10},    {"CloudAmplitude", 20, 10},      {"TonemapWeighting", 1000, 100},
        // The moon's offset has no range.
        {"CrescentOfsX", -50, -50},      {"CrescentOfsY", 1e6, 1e6},
    };
    for (const TCase& c : cases) {
        TVelodraSkyBox sky(nullptr);
        PropertyOf(sky, c.Property).SetValue(sky, TValue(c.Written));
        EXPECT_FLOAT_EQ(static_cast<float>(PropertyOf(sky, c.Property).GetValue(sky).AsFloat()), static_cast<float>(c.Stored))
            << c.Property << " = " << c.Written;
    }
    // CloudIterations is an integer setting held to [0, 16].
    TVelodraSkyBox sky(nullptr);
    sky.SetCloudIterations(17);
    EXPECT_EQ(sky.CloudIterations(), 16);
    sky.SetCloudIterations(-1);
    EXPECT_EQ(sky.CloudIterations(), 0);
    // Each component is clamped by itself: -1 rises to 1e-9, 0.5 is kept and 2 falls to 1.
    sky.SetPrimaries({-1, 0.5f, 2});
    EXPECT_EQ(sky.Primaries(), (TPoint3D{1e-9f, 0.5f, 1}));
    // NaN is not clamped but refused with an exception. Luminance keeps its default 1.1735.
    EXPECT_EQ(MessageOf([&] { sky.SetSetting(TSkyBoxSetting::Luminance, std::nanf("")); }),
              "the sky box's Luminance must be a number");
    EXPECT_FLOAT_EQ(sky.Setting(TSkyBoxSetting::Luminance), 1.1735f) << "a refused value changes nothing";
    // The enum property refuses 3 with a message, while 2 is taken as Blank.
    EXPECT_EQ(MessageOf([&] { PropertyOf(sky, "Mode").SetValue(sky, TValue(std::int32_t{3})); }),
              "3 is not a valid TVelodraSkyBoxMode");
    PropertyOf(sky, "Mode").SetValue(sky, TValue(std::int32_t{2}));
    EXPECT_EQ(sky.Mode(), TVelodraSkyBoxMode::Blank);
}

TEST(SkyBox, CrescentGivesTheMoonItsSignAndSettingTheMoonMakesItPositive) {
    TVelodraSkyBox sky(nullptr);
    EXPECT_TRUE(sky.Crescent());
    sky.SetCrescent(false);
    // The moon starts with a positive size of 0.03, and turning the crescent off negates it.
    EXPECT_FLOAT_EQ(sky.Setting(TSkyBoxSetting::CrescentMoon), -0.03f);
    EXPECT_FALSE(sky.Crescent());
    // A second call with the same value keeps -0.03 rather than flipping the sign back.
    sky.SetCrescent(false);
    EXPECT_FLOAT_EQ(sky.Setting(TSkyBoxSetting::CrescentMoon), -0.03f) << "the size is kept";
    sky.SetSetting(TSkyBoxSetting::CrescentMoon, 0.25f);
    EXPECT_FLOAT_EQ(sky.Setting(TSkyBoxSetting::CrescentMoon), 0.25f);
    EXPECT_TRUE(sky.Crescent());
    // Writing a positive size turns the crescent on again, and 2 is clamped to the maximum of 1.
    sky.SetSetting(TSkyBoxSetting::CrescentMoon, 2);
    EXPECT_FLOAT_EQ(sky.Setting(TSkyBoxSetting::CrescentMoon), 1);
    // A moon of size 0 keeps its sign too.
    sky.SetSetting(TSkyBoxSetting::CrescentMoon, 0);
    sky.SetCrescent(false);
    EXPECT_FALSE(sky.Crescent());
}

// Both sides are chosen by the caller, so the bitmap need not be square. It is filled with one
// color so that any pixel can be checked.
std::unique_ptr<TBitmap> Square(int AWidth, int AHeight, TAlphaColor AColor = 0xFF808080u) {
    auto bitmap = std::make_unique<TBitmap>(AWidth, AHeight);
    bitmap->Clear(AColor);
    return bitmap;
}

TEST(SkyBox, FaceImagesMustBeSquareWithAPowerOfTwoSide) {
    const char* const refused = "Invalid skybox texture size! Skybox texture needs to be even and dimension must be a "
                                "power of 2 (2^x).";
    TVelodraSkyBox sky(nullptr);
    // 300 is not a power of two. 256x128 and 1x2 are not square. 0x0 has no pixels. The same
    // message refuses each of them.
    for (const auto& [w, h] : {std::pair{300, 300}, {256, 128}, {0, 0}, {1, 2}}) {
        auto image = Square(w, h);
        EXPECT_EQ(MessageOf([&] { sky.SetTexture(TVelodraCubeMapFace::PositiveX, *image); }), refused) << w << "x" << h;
    }
    // After the refusals, no face is set and nothing is marked for a cube map update.
    EXPECT_TRUE(sky.RightSide().IsEmpty()) << "a refused image is not taken";
    EXPECT_FALSE(sky.DoUpdateCubeMap());
    auto image = Square(256, 256, 0xFF102030u);
    sky.SetTexture(TVelodraCubeMapFace::PositiveX, *image);
    EXPECT_EQ(sky.RightSide().GetPixel(7, 9), 0xFF102030u);
    EXPECT_TRUE(sky.DoUpdateCubeMap());
    auto one = Square(1, 1);
    sky.SetFrontSide(*one);
    // `SetFrontSide` writes the NegativeZ face. A 1x1 image passes the size check.
    EXPECT_EQ(sky.Textures(TVelodraCubeMapFace::NegativeZ).Width(), 1) << "1 = 2^0";
}

TEST(SkyBox, FacesLoadFromFilesNamedAfterTheirSide) {
    TTempFolder folder;
    const std::pair<const char*, TVelodraCubeMapFace> sides[] = {
        {"posx", TVelodraCubeMapFace::PositiveX}, {"negx", TVelodraCubeMapFace::NegativeX},
        {"posy", TVelodraCubeMapFace::PositiveY}, {"negy", TVelodraCubeMapFace::NegativeY},
        {"posz", TVelodraCubeMapFace::PositiveZ}, {"negz", TVelodraCubeMapFace::NegativeZ}};
    // Each face gets its own color by raising the red byte by 0x10, so a swapped face would show
    // in the pixel check.
    TAlphaColor color = 0xFF100000u;
    for (const auto& [name, face] : sides) {
        Square(8, 8, color)->SaveToFile(folder.File(std::string("sky_") + name + ".png"));
        color += 0x00100000u;
    }
    TVelodraSkyBox sky(nullptr);
    // The path is a prefix: each face's name and the extension are appended to it.
    sky.LoadCubeMapFacesFromPath(folder.File("sky_"), ".png");
    color = 0xFF100000u;
    for (const auto& [name, face] : sides) {
        EXPECT_EQ(sky.Textures(face).GetPixel(3, 3), color) << name;
        color += 0x00100000u;
    }
    EXPECT_TRUE(sky.DoUpdateCubeMap());
    // "negz" is read first: without it nothing is loaded.
    TVelodraSkyBox other(nullptr);
    // Without files under that prefix, the load throws `EFOpenError`.
    EXPECT_THROW(other.LoadCubeMapFacesFromPath(folder.File("missing_"), ".png"), EFOpenError);
    EXPECT_TRUE(other.FrontSide().IsEmpty());
}

// ---- configuration ----

TEST(SkyBoxConfiguration, TheJSONObjectHasItsMembersInAFixedOrder) {
    TJSONDocument document;
    const TSkyBoxShaderData data = TSkyBoxShaderData::Create(0);
    const TJSONValue root = data.ToJSON(document);
    std::vector<std::string> names;
    // Members are listed in document order, so the vector shows the serialised order.
    for (const TJSONMember& member : root.Members()) names.emplace_back(member.Name.Text());
    const std::vector<std::string> expected = {
        "Diffuse", "Emissive", "CrescentMoon", "MoonSurface", "CrescentOfs", "DepolarizationFactor", "Luminance",
        "MieCoefficient", "MieDirectionalG", "MieV", "MieZenithLength", "MieKCoefficient", "Primaries",
        "NumMolecules", "Rayleigh", "RayleighZenithLength", "RefractiveIndex", "SunAngularDiameterDegrees",
        "SunIntensityFactor", "SunIntensityFalloffSteepness", "TonemapWeighting", "Turbidity", "Inclination",
        "Azimuth", "StarDensity", "StarProbe", "StarSize", "StarSpark", "StarBrightness", "StarColor", "CloudColor",
        "CloudIterations", "CloudFrequency", "CloudAmplitude"};
    EXPECT_EQ(names, expected);
    const std::pair<const char*, std::uint32_t> arrays[] = {{"Diffuse", 4},   {"Emissive", 4},  {"CrescentOfs", 2},
                                                            {"MieKCoefficient", 4}, {"Primaries", 3}, {"StarColor", 4},
                                                            {"CloudColor", 4}};
    for (const auto& [name, count] : arrays) {
        ASSERT_TRUE(root.Find(name)->IsArray()) << name;
        EXPECT_EQ(root.Find(name)->Count(), count) << name;
    }
    // CloudIterations is written as the integer 4, not as a float text.
    EXPECT_EQ(root.Find("CloudIterations")->Text(), "4") << "an integer";
    EXPECT_EQ(root.Find("NumMolecules")->Text(), "2.542e+25");
    // Emissive red is 0x33 / 255 = 0.2.
    EXPECT_EQ(root.Find("Emissive")->Item(0).Text(), "0.2");
}

TEST(SkyBoxConfiguration, TextStreamsAndFilesGiveBackEveryConfiguredValue) {
    TVelodraSkyBox sky(nullptr);
    sky.SetDiffuse({0.1f, 0.2f, 0.3f, 0.4f});
    sky.SetEmissive({2, 0, 0.5f, 1});
    sky.SetStarColor({0.9f, 0.8f, 0.7f, 0.6f});
    sky.SetCloudColor({0.25f, 0.5f, 0.75f, 1});
    sky.SetCloudIterations(9);
    // Each setting gets a distinct value inside its range. Setting i lands at 0.1 + 0.02 i of the
    // way from low to high, with very wide ranges first limited to ±1000. For example, setting 0
    // with range [0, 10] gets 1.
    for (int i = 0; i < SkyBoxSettingCount; ++i) {
        const auto setting = static_cast<TSkyBoxSetting>(i);
        const TSkyBoxSettingInfo& info = SkyBoxSettingInfo(setting);
        const float low = std::max(info.Min, -1000.0f), high = std::min(info.Max, 1000.0f);
        sky.SetSetting(setting, low + (high - low) * (0.1f + 0.02f * static_cast<float>(i)));
    }
    // Turned off last, so the negative moon size must survive all three round trips.
    sky.SetCrescent(false);
    const TSkyBoxShaderData written = sky.GetConfiguration();

    TVelodraSkyBox fromText(nullptr);
    fromText.FromJSON(sky.ToJSON());
    std::stringstream stream;
    sky.SaveToStream(stream);
    TVelodraSkyBox fromStream(nullptr);
    fromStream.LoadFromStream(stream);
    TTempFolder folder;
    sky.SaveToFile(folder.File("sky.json"));
    TVelodraSkyBox fromFile(nullptr);
    fromFile.LoadFromFile(folder.File("sky.json"));
    // All three readers must give back the written configuration byte for byte.
    for (const TVelodraSkyBox* read : {&fromText, &fromStream, &fromFile}) {
        const TSkyBoxShaderData data = read->GetConfiguration();
        EXPECT_EQ(std::memcmp(&data, &written, sizeof data), 0);
    }
    EXPECT_FALSE(fromFile.Crescent()) << "the moon keeps its sign";
    // A missing file throws `EFOpenError` rather than leaving the defaults.
    EXPECT_THROW(fromFile.LoadFromFile(folder.File("absent.json")), EFOpenError);
}

TEST(SkyBoxConfiguration, ReadingStartsFromTheDefaultsAndKeepsNumbersInRange) {
    // Reading starts from the style 0 defaults. Turbidity 500 becomes 100, CrescentMoon -3 becomes
    // -1 and a Primaries 0 rises to 1e-9. CloudIterations 40.4 is clamped to 16, and the unknown
    // member is skipped.
    const TSkyBoxShaderData read = SkyBoxConfigurationFromText(
        R"({"Luminance": 2, "Turbidity": 500, "CrescentMoon": -3, "Primaries": [0, 0.5, 1],
            "CloudIterations": 40.4, "StarColor": [1, 0, 0, 1], "Unknown": "ignored"})");
    TSkyBoxShaderData expected = TSkyBoxShaderData::Create(0);
    expected.Luminance = 2;
    expected.Turbidity = 100;
    expected.CrescentMoon = -1;
    expected.Primaries = {1e-9f, 0.5f, 1};
    expected.CloudIterations = 16;
    expected.StarColor = {1, 0, 0, 1};
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
    TVelodraSkyBox sky(nullptr);
    sky.SetSetting(TSkyBoxSetting::Rayleigh, 50);
    // An empty object resets Rayleigh from 50 to its default, because reading does not start from
    // the current values.
    sky.FromJSON("{}");
    EXPECT_FLOAT_EQ(sky.Setting(TSkyBoxSetting::Rayleigh), 6.77f) << "absent members take their defaults";
}

TEST(SkyBoxConfiguration, TextThatCannotBeUsedIsRefusedNamingTheMember) {
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {R"({"Diffuse": [1, 1, 1]})", "sky box configuration: \"Diffuse\" must be an array of 4 numbers"},
        {R"({"Primaries": 5})", "sky box configuration: \"Primaries\" must be an array of 3 numbers"},
        {R"({"Luminance": "bright"})", "sky box configuration: \"Luminance\" must hold finite numbers"},
        {R"({"CrescentOfs": [1, null]})", "sky box configuration: \"CrescentOfs\" must hold finite numbers"},
        {R"({"CloudColor": [1, 1, 1, 1e39]})", "sky box configuration: \"CloudColor\" must hold finite numbers"},
        {"[1, 2]", "sky box configuration: a JSON object is expected"},
    };
    // Wrong array lengths, strings, nulls and values too large for a float are refused with the
    // member's name. 1e39 exceeds the float range, so it is not finite as a float. A top-level
    // array is refused as well.
    for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { SkyBoxConfigurationFromText(c.Text); }), c.Message) << c.Text;
    // A bare number fails with `EInvalidCast` and truncated text with `EJSONError`, not with the
    // configuration messages.
    EXPECT_THROW(SkyBoxConfigurationFromText("3"), EInvalidCast);
    EXPECT_THROW(SkyBoxConfigurationFromText("{\"Luminance\": "), EJSONError);
    // Nothing of a refused text is taken.
    TVelodraSkyBox sky(nullptr);
    // Diffuse 1 is not an array, so the whole text is refused and Luminance 3 is not applied
    // either.
    EXPECT_ANY_THROW(sky.FromJSON(R"({"Luminance": 3, "Diffuse": 1})"));
    EXPECT_FLOAT_EQ(sky.Setting(TSkyBoxSetting::Luminance), 1.1735f);
}

} // namespace
} // namespace velodra::test
