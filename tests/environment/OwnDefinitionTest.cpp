// Cameras and lights make a definition of their own on creation: who owns it, and that a model can
// create them by class name.
#include "environment/Camera.hpp"
#include "environment/Light.hpp"

#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "platform/scene/Dummy.hpp"
#include "scene/Control.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

// An engine control built from a definition, as the model's meshes will be.
class TDefControl : public TVelodraControl {
public:
    using TVelodraControl::TVelodraControl;
    void LoadFromDefinition(TCustomDef*) override {}
    void StoreToDefinition(TCustomDef*) override {}
};

// What differs between the scene objects: their model list and their names.
struct TCameraKind {
    using Object = TVelodraCamera;
    static constexpr const char* ClassName = "TVelodraCamera";
    static constexpr const char* QualifiedName = "Velodra.Camera.TVelodraCamera";
    static auto* List(const TModelDef& AModel) { return AModel.Cameras(); }
};

struct TLightKind {
    using Object = TVelodraLight;
    static constexpr const char* ClassName = "TVelodraLight";
    static constexpr const char* QualifiedName = "Velodra.Light.TVelodraLight";
    static auto* List(const TModelDef& AModel) { return AModel.Lights(); }
};

template <class K> class OwnDefinition : public testing::Test {};
using TKinds = testing::Types<TCameraKind, TLightKind>;
TYPED_TEST_SUITE(OwnDefinition, TKinds);

TYPED_TEST(OwnDefinition, WithoutMeshOwnerTheObjectOwnsItsDefinition) {
    TDummy owner(nullptr);
    TDefControl plain(nullptr); // an engine control without a mesh definition
    for (TComponent* o : {static_cast<TComponent*>(nullptr), static_cast<TComponent*>(&owner),
                          static_cast<TComponent*>(&plain)}) {
        typename TypeParam::Object object(o);
        ASSERT_NE(object.SelfDef(), nullptr);
        EXPECT_EQ(object.Def(), object.SelfDef());
        EXPECT_TRUE(object.DefIsStandalone());
        EXPECT_EQ(object.SelfDef()->Owner(), nullptr);
    }
}

TYPED_TEST(OwnDefinition, UnderAMeshOfAModelTheModelOwnsTheDefinition) {
    TModelDef model;
    auto* mesh = new TMeshDef(&model);
    model.AddMesh(mesh);
    TDefControl control(nullptr);
    control.Def = mesh;
    auto* object = new typename TypeParam::Object(&control);
    EXPECT_FALSE(object->DefIsStandalone());
    EXPECT_EQ(object->SelfDef()->Owner(), mesh);
    ASSERT_NE(TypeParam::List(model), nullptr);
    EXPECT_EQ(TypeParam::List(model)->Item(0), object->SelfDef());
    delete object; // leaves the definition to the model, which frees it once
    EXPECT_EQ(TypeParam::List(model)->Count(), 1);
}

TYPED_TEST(OwnDefinition, UnderAMeshWithoutModelTheObjectKeepsTheDefinition) {
    TMeshDef mesh;
    TDefControl control(nullptr);
    control.Def = &mesh;
    typename TypeParam::Object object(&control);
    EXPECT_EQ(object.SelfDef()->Owner(), &mesh);
    EXPECT_TRUE(object.DefIsStandalone()); // nobody else would free it
}

TYPED_TEST(OwnDefinition, ModelsCreateItByClassName) {
    const TMetaClass* cls = TMetaClass::FindClass(TypeParam::ClassName);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->QualifiedClassName(), TypeParam::QualifiedName);
    TDummy owner(nullptr);
    auto* object = dynamic_cast<typename TypeParam::Object*>(cls->CreateInstance(&owner));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Owner(), &owner);
    EXPECT_NE(object->SelfDef(), nullptr);
}

} // namespace
} // namespace velodra
