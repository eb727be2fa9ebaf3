/*
 * Constructors for lights and cameras register each new object with the model that GetModel
 * reaches, when there is one. When Id is empty, the component-name getters build a default name
 * from a number taken from the object's address.
 */
#include "defs/SceneObjectDefs.hpp"

#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

std::int64_t ObjectIdentity(const void* AObject) {
    // The pointer's bit pattern is reinterpreted as an integer, so two live objects never share a
    // number, but the number may repeat once an object is freed.
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(AObject));
}

TLightDef::TLightDef(TCustomDef* AOwner) : TTransformDef(AOwner) {
    if (TModelDef* model = GetModel()) model->AddLight(this);
}

std::string TLightDef::GetQualifiedComponentName() const {
    return Id.empty() ? Format("Light_%d", ObjectIdentity(this)) : Id;
}

TCameraDef::TCameraDef(TCustomDef* AOwner) : TTransformDef(AOwner) {
    if (TModelDef* model = GetModel()) model->AddCamera(this);
}

std::string TCameraDef::GetQualifiedComponentName() const {
    return Id.empty() ? Format("Camera_%d", ObjectIdentity(this)) : Id;
}

} // namespace velodra
