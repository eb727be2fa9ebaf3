// The file's cameras and KHR_lights_punctual lights as camera and light definitions: owned by the
// node (or joint) that places them, their numbers in the engine's terms (degrees, the engine's light
// model), glTF's own numbers kept beside them, and all of it kept through a package file.
#include "formats/gltf/GltfScenes.hpp"

#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "formats/gltf/GltfImporter.hpp"
#include "formats/vdm/Loader.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "platform/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velodra {
namespace {

using test::TGltfWriter;

constexpr float Degrees = 180.0f / std::numbers::pi_v<float>;

std::unique_ptr<TModelDef> Import(const TGltfWriter& AFile) {
    const std::string text = AFile.Glb();
    return ImportGltfMemory({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, "scene.glb", "").Model;
}

float Number(const TTransformDef& ADef, const char* AKey) {
    TValue value;
    EXPECT_TRUE(ADef.Properties.TryGetValue(AKey, value)) << AKey;
    return static_cast<float>(value.AsType<double>());
}

std::string OwnerIdOf(const TTransformDef& ADef) { return ADef.Owner() ? ADef.Owner()->Id : std::string(); }

// What the cameras of SquaresWithCameras are, in a model freshly imported or read back.
void ExpectSquaresCameras(const TModelDef& AModel) {
    ASSERT_NE(AModel.Cameras(), nullptr);
    ASSERT_EQ(AModel.Cameras()->Count(), 2);
    const TCameraDef& lens = *AModel.Cameras()->Item(0);
    EXPECT_EQ(lens.Id, "Lens");
    EXPECT_EQ(lens.Type, TCameraDefType::PerspectiveCamera);
    EXPECT_NEAR(lens.FOV, 0.6f * Degrees, 1e-4f);
    EXPECT_FLOAT_EQ(lens.NearPlane, 0.1f);
    EXPECT_FLOAT_EQ(lens.FarPlane, 100.0f);
    EXPECT_EQ(OwnerIdOf(lens), "Eye");
    EXPECT_EQ(lens.Transform, TMatrix3D::Identity()) << "placed by its node alone";
    const TCameraDef& flat = *AModel.Cameras()->Item(1);
    EXPECT_EQ(flat.Id, "Flat");
    EXPECT_EQ(flat.Type, TCameraDefType::OrthographicCamera);
    EXPECT_FLOAT_EQ(Number(flat, "XMag"), 2.0f);
    EXPECT_FLOAT_EQ(Number(flat, "YMag"), 1.5f);
    EXPECT_FLOAT_EQ(flat.AspectRatio, 2.0f / 1.5f);
    EXPECT_EQ(OwnerIdOf(flat), "Plan");
}

TEST(GltfCameras, BecomeCameraDefinitionsOwnedByTheirNodes) {
    std::unique_ptr<TModelDef> model = Import(test::SquaresWithCameras());
    ExpectSquaresCameras(*model);
    // The node turned like every node: glTF's (3, 0, 8) is the engine's (3, 0, -8), where the camera
    // looks along the engine's +Z at the square at (3, 0, 0).
    const auto* eye = dynamic_cast<const TTransformDef*>(model->Cameras()->Item(0)->Owner());
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->Transform.Row(3), (TPoint3D{3, 0, -8}));

    // A camera on a joint's node belongs to the joint.
    TGltfWriter strip = test::SkinnedStrip();
    std::string& nodes = strip.Members["nodes"];
    nodes.replace(nodes.find("{\"name\":\"Upper\","), 16, "{\"name\":\"Upper\",\"camera\":0,");
    strip.Members["cameras"] = "[{\"type\":\"perspective\",\"perspective\":{\"yfov\":1,\"znear\":0.5}}]";
    std::unique_ptr<TModelDef> skinned = Import(strip);
    ASSERT_EQ(skinned->Cameras()->Count(), 1);
    const TCameraDef& onJoint = *skinned->Cameras()->Item(0);
    EXPECT_EQ(OwnerIdOf(onJoint), "Upper");
    EXPECT_EQ(onJoint.Id, "Camera0") << "unnamed";
    EXPECT_EQ(onJoint.FarPlane, 0.0f) << "no zfar: an infinite projection";
}

// glTF's units onto the engine's light model: lux is the directional light's intensity; I candela
// light I / d^2, which is the attenuation 1 / (d^2 / I); the spot's cut-off is the outer cone angle
// and its exponent halves the light midway between the inner and outer angles.
TEST(GltfLights, BecomeLightDefinitionsInTheEnginesTerms) {
    const struct {
        const char* Type;
        float Intensity;
        TLightDefType LightType;
        float EngineIntensity, Constant, Quadratic;
    } cases[] = {
        {"directional", 3.0f, TLightDefType::Directional, 3.0f, 1.0f, 0.0f},
        {"point", 8.0f, TLightDefType::Point, 1.0f, 0.0f, 1.0f / 8.0f},
        {"spot", 4.0f, TLightDefType::Spot, 1.0f, 0.0f, 0.25f},
        {"point", 0.0f, TLightDefType::Point, 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TModelDef> model = Import(test::LitSphere(c.Type, {1, 2, 3}, {0, 0, 0, 1}, c.Intensity));
        ASSERT_NE(model->Lights(), nullptr) << c.Type;
        ASSERT_EQ(model->Lights()->Count(), 1) << c.Type;
        const TLightDef& light = *model->Lights()->Item(0);
        EXPECT_EQ(light.Id, "Lamp_1") << "after the node of the same name";
        EXPECT_EQ(OwnerIdOf(light), "Lamp");
        EXPECT_EQ(light.LightType, c.LightType) << c.Type;
        EXPECT_EQ(light.Diffuse, TAlphaColorF(1, 1, 1, 1));
        EXPECT_EQ(light.Direction, TPoint3D(0, 0, 0)) << "turned by its node alone";
        EXPECT_FLOAT_EQ(light.Intensity, c.EngineIntensity) << c.Type;
        EXPECT_FLOAT_EQ(light.ConstantAttenuation, c.Constant) << c.Type;
        EXPECT_FLOAT_EQ(light.LinearAttenuation, 0.0f) << c.Type;
        EXPECT_FLOAT_EQ(light.QuadraticAttenuation, c.Quadratic) << c.Type;
        EXPECT_FLOAT_EQ(Number(light, "GltfIntensity"), c.Intensity) << c.Type;
        if (c.LightType == TLightDefType::Spot) {
            EXPECT_NEAR(light.SpotCutOff, 0.5f * Degrees, 1e-4f);
            EXPECT_NEAR(Number(light, "InnerConeAngle"), 0.2f * Degrees, 1e-4f);
            EXPECT_NEAR(std::pow(std::cos(0.35f), light.SpotExponent), 0.5f, 1e-4f) << "half midway";
        }
    }
}

TEST(GltfCamerasLights, AreKeptThroughAPackageFile) {
    test::TTempFolder folder;
    const std::string cameras = folder.File("cameras.vdm"), lamp = folder.File("lamp.vdm");
    TVelodraVDMExporter().SaveToFile(*Import(test::SquaresWithCameras()), cameras);
    TGltfWriter spot = test::LitSphere("spot", {0, 0, 0}, {0, 0, 0, 1}, 4.0f);
    spot.Members["extensions"].insert(spot.Members["extensions"].find("\"color\""), "\"range\":12.5,");
    const std::unique_ptr<TModelDef> imported = Import(spot);
    TVelodraVDMExporter().SaveToFile(*imported, lamp);

    ExpectSquaresCameras(*TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, cameras));
    const std::unique_ptr<TModelDef> loaded = TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, lamp);
    ASSERT_EQ(loaded->Lights()->Count(), 1);
    const TLightDef& before = *imported->Lights()->Item(0);
    const TLightDef& after = *loaded->Lights()->Item(0);
    EXPECT_EQ(after.LightType, TLightDefType::Spot);
    EXPECT_EQ(OwnerIdOf(after), "Lamp");
    EXPECT_FLOAT_EQ(after.QuadraticAttenuation, before.QuadraticAttenuation);
    EXPECT_FLOAT_EQ(after.SpotCutOff, before.SpotCutOff);
    EXPECT_FLOAT_EQ(after.SpotExponent, before.SpotExponent);
    EXPECT_FLOAT_EQ(Number(after, "Range"), 12.5f);
    EXPECT_FLOAT_EQ(Number(after, "OuterConeAngle"), Number(before, "OuterConeAngle"));
}

} // namespace
} // namespace velodra
