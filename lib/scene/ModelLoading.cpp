// TVelodraModel from and to its definition.
#include "scene/Model.hpp"

#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "materials/DefaultMaterial.hpp"
#include "materials/DefaultMaterialSource.hpp"
#include "platform/context/ColorMaterial.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "defs/AnimationDefs.hpp"
#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Armature.hpp"
#include "scene/DefinitionLoadable.hpp"
#include "scene/Segment.hpp"

namespace velodra {

TVelodraModel* TVelodraModel::LoadNewModelFromDef(TComponent* AOwner, TModelDef* ADef,
                                                  TAnimationCachingFlags ACaching) {
    if (!ADef) return nullptr;
    auto* model = new TVelodraModel(AOwner);
    try {
        // The model holds the definition from the start of LoadFromDefinition, so deleting the
        // model also disposes of a definition that is only partly loaded.
        model->LoadFromDefinition(ADef);
        // Caching runs only after a load that succeeded; if it raises, the model and definition
        // are freed as well.
        if (!ACaching.Empty()) ADef->CacheAnimations({}, ACaching, model);
    } catch (...) {
        // The model holds the definition from the start of loading: both go.
        delete model;
        throw;
    }
    return model;
}

TControl3D* TVelodraModel::LoadSceneObject(const char* AClassName, TCustomDef* ADef) {
    const TMetaClass* meta = TMetaClass::FindClass(AClassName);
    // An unknown class or one that cannot be created only warns and loads nothing, whereas a class
    // that exists but is no 3D control or cannot load from a definition raises.
    if (!meta || !meta->CanCreate()) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> class %s is not registered - `%s` of model `%s` not loaded", AClassName, ADef->Id,
                        Def ? Def->Id : std::string()));
        return nullptr;
    }
    // The unique_ptr frees the half-made object if the check below or LoadObjectFromDefinition
    // raises; it is released only once loading succeeds.
    std::unique_ptr<TComponent> object(meta->CreateInstance(this));
    auto* control = dynamic_cast<TControl3D*>(object.get());
    auto* loadable = dynamic_cast<IDefinitionLoadable*>(object.get());
    if (!control || !loadable) throw Exception(Format("%s cannot be loaded from a definition", AClassName));
    object->SetStored(false);
    // Parented to the model first; ReparentToOwnerDef moves it under its owner node once all nodes
    // and joints exist.
    control->SetParent(this);
    loadable->LoadObjectFromDefinition(ADef);
    object.release();
    return control;
}

void TVelodraModel::ReparentToOwnerDef(TControl3D* AObject, TCustomDef* ADef) {
    const auto* def = dynamic_cast<const TTransformDef*>(ADef);
    const auto* owner = def ? dynamic_cast<const TTransformDef*>(def->Owner()) : nullptr;
    // Only an object whose definition is a transform definition with a transform-definition owner
    // is moved; any other stays a direct child of the model.
    if (!AObject || !owner) return;
    // The object made from the owner definition in this model (a node, a joint); a global component of
    // that name only when the model made none.
    auto* target = dynamic_cast<TControl3D*>(FindControlByDefDeepSearch(owner));
    if (!target) target = dynamic_cast<TControl3D*>(TComponent::FindGlobalComponent(owner->Id));
    // The check keeps an object from being made its own parent when the search finds the object
    // itself.
    if (target && target != AObject) AObject->SetParent(target);
}

void TVelodraModel::LoadFromDefinition(TCustomDef* ADef) {
    auto* def = dynamic_cast<TModelDef*>(ADef);
    if (!def) {
        if (ADef) TVelodraMesh::LoadFromDefinition(ADef);
        return;
    }
    // Def is set before anything can raise, which is what lets LoadNewModelFromDef free model and
    // definition together.
    Def = def;
    // Names are filled in only when empty, so a name given before loading is kept.
    if (QualifiedName().empty()) SetQualifiedName(def->Id);
    if (Name().empty()) SetName(def->GetQualifiedComponentName());
    def->IncCopyCount();

    // Each camera or light paired with its definition, kept until everything else is loaded so
    // that it can be moved under its owner.
    std::vector<std::pair<TControl3D*, TCustomDef*>> placed;
    const auto loadAll = [&](const char* AClass, auto* AList) {
        if (!AList) return;
        // Each camera or light made registers a definition of its own in the same list: the ones
        // there before are loaded, by index, as the list grows.
        const std::int32_t count = AList->Count();
        for (std::int32_t i = 0; i < count; ++i) {
            TCustomDef* item = AList->Item(i);
            if (TControl3D* object = LoadSceneObject(AClass, item)) placed.emplace_back(object, item);
        }
    };
    // Order: cameras and lights, child meshes, then armatures; only then are the cameras and
    // lights reparented, so that a joint an armature creates can serve as their owner.
    loadAll("TVelodraCamera", def->Cameras());
    loadAll("TVelodraLight", def->Lights());
    LoadChildrenFromDefinition(def);
    if (const auto* armatures = def->Armatures()) {
        for (TArmatureDef* armatureDef : *armatures) {
            // Each armature is made, not stored, and parented to this model before it loads its
            // own joints from armatureDef.
            auto* armature = new TVelodraArmature(this);
            armature->SetStored(false);
            armature->SetParent(this);
            armature->LoadFromDefinition(armatureDef);
        }
    }
    for (const auto& [object, objectDef] : placed) ReparentToOwnerDef(object, objectDef);
    LoadAnimations(*def);
    // Properties come after the animations, so a CurrentAnimation property can start an animation
    // that now exists.
    ApplyDefProperties(def);
    RebuildListings();
}

// After meshes and armatures, so that animations find their targets by name. An id registered
// already keeps its animation; the later one stays below the model but cannot be played by id.
void TVelodraModel::LoadAnimations(TModelDef& ADef) {
    const auto* animations = ADef.Animations();
    if (!animations || !FAnimationManager) return;
    for (TAnimationDef* animationDef : *animations) {
        // The manager owns the animation while the model is its parent; it is registered under its
        // id before it loads, which follows the order of the definition list.
        TVelodraAnimation* animation = TVelodraAnimation::CreateEx(FAnimationManager);
        animation->SetParent(this);
        FAnimationManager->AddAnimation(animationDef->Id, animation);
        animation->LoadFromAnimationDef(animationDef);
    }
}

void TVelodraModel::ApplyDefProperties(TCustomDef* ADef) {
    TVelodraMesh::ApplyDefProperties(ADef);
    // The old wireframe material is freed first, so a definition that turns the wireframe off or
    // names no known material kind leaves none.
    ResetWireframeMaterial(false);
    const auto* def = dynamic_cast<const TTransformDef*>(ADef);
    if (!def) return;
    const TProperties& properties = def->Properties;
    TValue value;
    if (properties.TryGetValue("Wireframe", value)) SetWireframe(value.AsBoolean());
    // The material is read only while Wireframe is on; a kind other than "Color" or "Default"
    // leaves no material.
    if (FWireframe && properties.TryGetValue("WireframeMaterial", value)) {
        const std::string kind = value.AsString();
        TValue color;
        const bool hasColor = properties.TryGetValue("WireframeColor", color);
        if (kind == "Color") {
            ResetWireframeMaterial(true);
            // The cast relies on ResetWireframeMaterial(true) having just made a colour material.
            if (hasColor)
                static_cast<TColorMaterialSource*>(FWireframeMaterial)
                    ->SetColor(color.AsType<TAlphaColorF>().ToAlphaColor());
        } else if (kind == "Default") {
            auto* source = new TVelodraDefaultMaterialSource(this);
            source->SetStored(false);
            if (hasColor) source->Material().SetDiffuse(color.AsType<TAlphaColorF>());
            // Assigned directly: the material freed above means none is overwritten here.
            FWireframeMaterial = source;
        }
    }
    if (properties.TryGetValue("ShowJoints", value)) SetShowJoints(value.AsBoolean());
    if (properties.TryGetValue("JointsColor", value)) SetJointsColor(value.AsType<TAlphaColorF>().ToAlphaColor());
    if (properties.TryGetValue("PackageName", value)) PackageName = value.AsString();
    if (properties.TryGetValue("Source", value)) Source = value.AsString();
    // Last, so that any animation it names has been loaded and registered.
    if (properties.TryGetValue("CurrentAnimation", value)) SetCurrentAnimationName(value.AsString());
}

void TVelodraModel::StoreToDefinition(TCustomDef* ADef) {
    TVelodraMesh::StoreToDefinition(ADef);
    auto* def = dynamic_cast<TTransformDef*>(ADef);
    if (!def) return;
    TProperties& properties = def->Properties;
    properties.Set("Wireframe", FWireframe);
    // Only colour and default sources write material keys; a wireframe without a material stores
    // only the Wireframe flag.
    if (auto* color = dynamic_cast<TColorMaterialSource*>(FWireframeMaterial)) {
        properties.Set("WireframeMaterial", std::string("Color"));
        properties.Set("WireframeColor", TAlphaColorF::FromAlphaColor(color->Color()));
    } else if (auto* source = dynamic_cast<TVelodraDefaultMaterialSource*>(FWireframeMaterial)) {
        properties.Set("WireframeMaterial", std::string("Default"));
        properties.Set("WireframeColor", source->Material().GetDiffuse());
    }
    properties.Set("ShowJoints", ShowJoints());
    properties.Set("JointsColor", TAlphaColorF::FromAlphaColor(JointsColor()));
    if (FAnimationManager) properties.Set("AnimationManager", FAnimationManager->Name());
    properties.Set("CurrentAnimation", CurrentAnimationName());
    properties.Set("PackageName", PackageName);
    properties.Set("Source", Source);
}

void TVelodraModel::Clear() {
    // The definition is taken before ForgetDefinitions, so that it can still be deleted at the
    // end.
    TModelDef* def = ModelDef();
    ForgetDefinitions();
    // The animations let go of their targets first.
    if (FAnimationManager) FAnimationManager->Clear();
    FInterpolators.clear();
    ClearMeshes();
    ClearControls();
    DeleteChildren();
    // The manager is kept, as the header requires, and animations are left out of this pass.
    DestroyComponentsButIgnoreClass({&TVelodraAnimationManager::StaticClass(), &TVelodraAnimation::StaticClass()});
    // Only now that nothing refers to it; a definition someone else holds stays.
    if (def && !def->Package && !def->IsStandalone) delete def;
    // This empties the manager once more, clears the interpolators again and creates the wireframe
    // material if it is missing.
    InitSubComponents();
    RebuildListings();
}

} // namespace velodra
