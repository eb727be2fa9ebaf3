// Lights and cameras of a model definition become engine lights and cameras below the live model;
// the model makes them by class name, so the program registers the engine's classes first.
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "environment/Camera.hpp"
#include "environment/Light.hpp"
#include "scene/Model.hpp"
#include "velodra.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

TEST(ModelSceneObjects, LightsAndCamerasOfTheDefinitionAreMadeBelowTheModel) {
    RegisterEngineClasses();
    auto* def = new TModelDef(nullptr, nullptr);
    def->Id = "Stage";
    auto* lamp = new TLightDef(def);
    lamp->Id = "Lamp";
    lamp->LightType = TLightDefType::Spot;
    lamp->SpotCutOff = 30.0f;
    lamp->Transform = TMatrix3D::CreateTranslation({0, -3, 0});
    auto* eye = new TCameraDef(def);
    eye->Id = "Eye";
    eye->FOV = 60.0f;
    ASSERT_EQ(def->Lights()->Count(), 1);
    ASSERT_EQ(def->Cameras()->Count(), 1);

    TComponent owner(nullptr);
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&owner, def);
    TVelodraLight* light = nullptr;
    TVelodraCamera* camera = nullptr;
    for (TSceneObject* child : model->ChildList()) {
        if (auto* l = dynamic_cast<TVelodraLight*>(child)) light = l;
        if (auto* c = dynamic_cast<TVelodraCamera*>(child)) camera = c;
    }
    ASSERT_NE(light, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(light->Owner(), model);
    EXPECT_EQ(light->LightType(), TLightType::Spot);
    EXPECT_EQ(light->SpotCutOff(), 30.0f);
    EXPECT_EQ(light->Position().Point(), (TPoint3D{0, -3, 0}));
    EXPECT_EQ(camera->AngleOfView(), 60.0f);
    EXPECT_FALSE(light->Stored());
}

} // namespace
} // namespace velodra
