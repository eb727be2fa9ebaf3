// Lights and cameras a definition hangs below one of its objects (a joint, a node) are made below
// that object's live counterpart, so that they move with it.
#include "UserModelBuilder.hpp"

#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "environment/Camera.hpp"
#include "environment/Light.hpp"
#include "scene/Joint.hpp"
#include "scene/Model.hpp"
#include "velodra.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace velodra {
namespace {

// Returns the first direct child of type T, or null; deeper descendants are not searched.
template <typename T> T* ChildOf(TControl3D& AParent) {
    for (TSceneObject* child : AParent.ChildList())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

TEST(DemoModelSceneObjects, ALightAndACameraBelowAJointMoveWithTheJoint) {
    // Needs the working directory to hold the app's assets.
    ASSERT_TRUE(std::filesystem::exists("brick-c.jpg")) << "tests run in app/assets";
    RegisterEngineClasses();
    std::unique_ptr<TModelDef> def = TUserModelBuilder::Build();
    TJointDef* bone = def->FindJointById("Bone2");
    ASSERT_NE(bone, nullptr);
    // Both definitions are parented to the bone's definition, so the loader has to create them
    // below the joint.
    auto* lamp = new TLightDef(bone);
    lamp->Id = "Lamp";
    // The light sits one unit along Z from the joint, which is checked against its local position.
    lamp->Transform = TMatrix3D::CreateTranslation({0, 0, 1});
    auto* eye = new TCameraDef(bone);
    eye->Id = "Eye";

    TComponent owner(nullptr);
    // release hands ownership of the definition to the loader.
    TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&owner, def.release());
    auto* joint = dynamic_cast<TVelodraJoint*>(model->FindControlByDeepSearch("Bone2"));
    ASSERT_NE(joint, nullptr);
    TVelodraLight* light = ChildOf<TVelodraLight>(*joint);
    TVelodraCamera* camera = ChildOf<TVelodraCamera>(*joint);
    ASSERT_NE(light, nullptr) << "the light is not below its joint";
    ASSERT_NE(camera, nullptr) << "the camera is not below its joint";
    EXPECT_EQ(light->Position().Point(), (TPoint3D{0, 0, 1}));

    const TPoint3D before = light->AbsolutePosition();
    // Moving the joint two units along Y must move the light by the same length if it is a child
    // of the joint.
    const TPoint3D moved = joint->Position().Point() + TPoint3D{0, 2, 0};
    joint->Position().SetPoint(moved);
    const TPoint3D shift = light->AbsolutePosition() - before;
    EXPECT_NEAR(shift.Length(), 2.0f, 1e-4f) << "the light stayed where it was";
    // The camera has no transform, so it sits at the joint, one unit from the light.
    EXPECT_NEAR((camera->AbsolutePosition() - light->AbsolutePosition()).Length(), 1.0f, 1e-4f);
}

} // namespace
} // namespace velodra
