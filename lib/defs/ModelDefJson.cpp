// Document form of a whole model: the mesh part of the root, then the model's registries, read in
// an order that lets each part find what it refers to, and a late pass for the rest.
#include "defs/AnimationDefs.hpp"
#include "defs/DefJson.hpp"
#include "defs/KeyValueText.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "platform/core/Format.hpp"

#include <memory>

namespace velodra {

namespace {

// A list that was never created is left out of the object entirely rather than written as an empty
// array; reading treats a missing array as no items.
template <typename T> void AddListToJSON(TJSONDocument& ADocument, TJSONValue& AObject, const char* AName,
                                         const TObjectList<T>* AList) {
    if (!AList) return;
    TJSONValue array = ADocument.NewArray(static_cast<std::uint32_t>(AList->Count()));
    for (const T* item : *AList) ADocument.Append(array, item->ToJSON(ADocument));
    ADocument.Add(AObject, AName, array);
}

// Calls AProc for every element of the array member AName (objects only; anything else raises).
template <typename F> void ForEachObject(const TJSONValue& AValue, const char* AName, F&& AProc) {
    // A missing member means nothing is read.
    const TJSONValue* array = FindJSONArray(AValue, AName);
    if (!array) return;
    for (const TJSONValue& item : array->Items()) AProc(ExpectJSONObject(item, AName));
}

// Velodra.DefTypes.TMaterialBehaviourDef becomes TMaterialBehaviourDef; a type without that prefix
// is returned unchanged.
std::string WithoutUnitPrefix(const std::string& AType) {
    const std::string prefix = "Velodra.DefTypes.";
    return AType.compare(0, prefix.size(), prefix) == 0 ? AType.substr(prefix.size()) : AType;
}

} // namespace

TJSONValue TModelDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TMeshDef::ToJSON(ADocument);
    // URL-encoded here and decoded by FromJSON.
    ADocument.AddString(object, "Filename", UrlEncode(Filename));
    AddListToJSON(ADocument, object, "Behaviours", &Behaviours);
    // Materials are written as an array even when empty, without their dictionary keys; reading
    // rebuilds the keys from each material's own Id.
    TJSONValue materials = ADocument.NewArray(static_cast<std::uint32_t>(Materials.Count()));
    for (const auto& [id, material] : Materials) ADocument.Append(materials, material->ToJSON(ADocument));
    ADocument.Add(object, "Materials", materials);
    AddListToJSON(ADocument, object, "Lights", FLights.get());
    AddListToJSON(ADocument, object, "Cameras", FCameras.get());
    AddListToJSON(ADocument, object, "Armatures", FArmatures.get());
    AddListToJSON(ADocument, object, "Controllers", FControllers.get());
    AddListToJSON(ADocument, object, "Animations", FAnimations.get());
    if (FMetaData) ADocument.Add(object, "MetaData", FMetaData->ToJSON(ADocument));
    return object;
}

void TModelDef::AddPendingJSON(TCustomDef* ADef, const TJSONValue& AValue) {
    // FPendingJSON is set only inside FromJSON, so calls at other times are dropped.
    if (FPendingJSON && ADef) FPendingJSON->emplace_back(ADef, AValue);
}

// AModel is ignored: the document is always read into this model.
void TModelDef::FromJSON(TModelDef* /*AModel*/, const TJSONValue& AValue) { FromJSON(AValue); }

void TModelDef::FromJSON(const TJSONValue& AValue) {
    if (!AValue.IsObject()) {
        throw Exception(Format("reading model data failed - a JSON object expected, but %s found", AValue.KindName()));
    }
    // A nested read would replace the outer read's pending list, so it is refused.
    if (FPendingJSON) throw Exception("reading model data failed - the model is being read already");
    // The pending list refers into the document and lives exactly as long as this call.
    TPendingList pending;
    FPendingJSON = &pending;
    // Resets FPendingJSON on every exit, normal or thrown, so a failed read neither blocks the
    // next one nor leaves a pointer to the dead local list.
    struct TPendingScope {
        TPendingList*& List;
        ~TPendingScope() { List = nullptr; }
    } scope{FPendingJSON};

    Filename = UrlDecode(ReadJSONString(AValue, "Filename", std::string()));

    ForEachObject(AValue, "Behaviours", [&](const TJSONValue& item) {
        // A behaviour without Type is read as TMaterialBehaviourDef; only that class, with or
        // without the unit prefix, is accepted.
        const std::string type = ReadJSONString(item, "Type", "TMaterialBehaviourDef");
        if (WithoutUnitPrefix(type) != "TMaterialBehaviourDef") {
            throw Exception(Format("reading model data failed - unsupported behaviour class \"%s\" found", type));
        }
        // The behaviour is listed before it is read, so if its FromJSON raises it is still owned
        // by Behaviours.
        TMaterialBehaviourDef* behaviour = AddNewMaterialBehaviour();
        behaviour->FromJSON(this, item);
        AddPendingJSON(behaviour, item);
    });

    ForEachObject(AValue, "Materials", [&](const TJSONValue& item) {
        auto* material = new TMaterialDef(this, std::string());
        try {
            material->FromJSON(this, item);
        } catch (...) {
            // A material that registered itself under its Id before failing belongs to the
            // dictionary and must not be deleted here.
            if (Materials.TryGetValue(material->Id) != material) delete material;
            throw;
        }
        // Success requires the material's FromJSON to have put it into Materials under its Id;
        // otherwise it is unreachable by id, so it is freed and reading fails.
        if (Materials.TryGetValue(material->Id) != material) {
            delete material;
            throw Exception("reading model data failed - a material without id cannot be referred to");
        }
        AddPendingJSON(material, item);
    });

    // Runs after materials and before controllers, whose targets are looked up among the children
    // by id.
    TMeshDef::FromJSON(this, AValue);

    ForEachObject(AValue, "Lights", [&](const TJSONValue& item) {
        auto* light = new TLightDef(this); // owned by the light list from here on
        light->FromJSON(this, item);
        AddPendingJSON(light, item);
    });
    ForEachObject(AValue, "Cameras", [&](const TJSONValue& item) {
        auto* camera = new TCameraDef(this);
        camera->FromJSON(this, item);
        AddPendingJSON(camera, item);
    });

    // Armatures is read when present, otherwise Humanoids with the same layout.
    const char* armatures = FindJSONArray(AValue, "Armatures") ? "Armatures" : "Humanoids";
    ForEachObject(AValue, armatures, [&](const TJSONValue& item) {
        // The unique_ptr frees the armature if its FromJSON raises; ownership passes to the list
        // only after AddArmature.
        auto armature = std::make_unique<TArmatureDef>(this);
        armature->FromJSON(this, item);
        AddArmature(armature.get());
        AddPendingJSON(armature.release(), item);
    });

    ForEachObject(AValue, "Controllers", [&](const TJSONValue& item) {
        // The target id comes from Target, else Mesh; FindChildById with true raises when no child
        // has that id, before the controller is built.
        std::string targetId = ReadJSONString(item, "Target", std::string());
        if (targetId.empty()) targetId = ReadJSONString(item, "Mesh", std::string());
        if (targetId.empty()) {
            throw Exception(Format("failed to load controller %s - mesh id not set", ReadJSONString(item, "Id", "")));
        }
        auto controller = std::make_unique<TControllerDef>(FindChildById(targetId, true));
        controller->FromJSON(this, item);
        AddController(controller.get());
        AddPendingJSON(controller.release(), item);
    });

    ForEachObject(AValue, "Animations", [&](const TJSONValue& item) {
        auto animation = std::make_unique<TAnimationDef>(this);
        animation->FromJSON(this, item);
        AddAnimation(animation.get());
        AddPendingJSON(animation.release(), item);
    });

    // Existing metadata is kept and overwritten from the document; a model without any gets a
    // fresh one even when the document has no MetaData.
    if (!FMetaData) FMetaData = std::make_unique<TModelMetaDef>();
    if (const TJSONValue* meta = FindJSONObject(AValue, "MetaData")) FMetaData->FromJSON(this, *meta);

    // Entries are settled once each, in the order they were read; the list does not grow meanwhile.
    for (std::size_t i = 0; i < pending.size(); ++i) pending[i].first->LateResolveFromJSON(this, pending[i].second);
}

} // namespace velodra
