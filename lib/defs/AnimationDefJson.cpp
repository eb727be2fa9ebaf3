// Document form of animations, stages, interpolators and their keys.
#include "defs/AnimationDefs.hpp"
#include "defs/DefJson.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "platform/core/Format.hpp"

#include <limits>
#include <memory>

namespace velodra {

namespace {

// The interpolator classes a stage may hold, by class name.
TCustomInterpolatorDef* NewInterpolatorDef(const std::string& AClassName, TAnimationStageDef* AStage) {
    // The names match what TCustomInterpolatorDef::ToJSON writes as "Type". Any other name gives
    // nullptr, and the caller turns that into an error.
    if (AClassName == "TTransformationInterpolatorDef") return new TTransformationInterpolatorDef(AStage);
    if (AClassName == "TPoint3DInterpolatorDef") return new TPoint3DInterpolatorDef(AStage);
    if (AClassName == "TVector3DInterpolatorDef") return new TVector3DInterpolatorDef(AStage);
    if (AClassName == "TQuaternion3DInterpolatorDef") return new TQuaternion3DInterpolatorDef(AStage);
    if (AClassName == "TMeshInterpolatorDef") return new TMeshInterpolatorDef(AStage);
    if (AClassName == "TMorphWeightsInterpolatorDef") return new TMorphWeightsInterpolatorDef(AStage);
    return nullptr;
}

std::string WithoutUnitPrefix(const std::string& AType) {
    const std::string prefix = "Velodra.DefTypes.";
    // For example, "Velodra.DefTypes.TMeshInterpolatorDef" becomes "TMeshInterpolatorDef". A type
    // without the prefix is returned as it is.
    return AType.compare(0, prefix.size(), prefix) == 0 ? AType.substr(prefix.size()) : AType;
}

} // namespace

// --- animation -----------------------------------------------------------------------------------------

TJSONValue TAnimationDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    // The array is sized in advance to the number of stages.
    TJSONValue stages = ADocument.NewArray(static_cast<std::uint32_t>(FStages->Count()));
    for (const TAnimationStageDef* stage : *FStages) ADocument.Append(stages, stage->ToJSON(ADocument));
    ADocument.Add(object, "Stages", stages);
    return object;
}

void TAnimationDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    const TJSONValue* stages = FindJSONArray(AValue, "Stages");
    if (!stages) return;
    for (const TJSONValue& item : stages->Items()) {
        auto stage = std::make_unique<TAnimationStageDef>(this);
        stage->FromJSON(AModel, ExpectJSONObject(item, "Stages"));
        // If AddStage raises, for example on a duplicate id, the unique_ptr still frees the stage.
        AddStage(stage.get());
        // Ownership passes to the stage list only after AddStage has succeeded.
        stage.release();
    }
}

// --- stage ---------------------------------------------------------------------------------------------

TJSONValue TAnimationStageDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    // The owning animation's id is written, or an empty value when there is none.
    AddJSONIdOrEmpty(ADocument, object, "Animation", FAnimation);
    // A stage without a reference writes null, which FromJSON reads back as having no reference.
    AddJSONIdOrNull(ADocument, object, "Reference", FReference);
    TJSONValue interpolators = ADocument.NewArray(static_cast<std::uint32_t>(Interpolators.Count()));
    for (const TCustomInterpolatorDef* interpolator : Interpolators) {
        ADocument.Append(interpolators, interpolator->ToJSON(ADocument));
    }
    ADocument.Add(object, "Interpolators", interpolators);
    return object;
}

void TAnimationStageDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    try {
        TCustomDef::FromJSON(AModel, AValue);
        // A stage written without a reference comes back without one.
        if (const TJSONValue* reference = AValue.Find("Reference"); reference && !reference->IsNull()) {
            const std::string id = ReadJSONString(AValue, "Reference", std::string());
            // A reference cannot be resolved without a model, so the stage fails to load.
            if (!AModel) throw Exception(Format("transform with id \"%s\" not found", id));
            TCustomDef* target = AModel->FindJointById(id);
            // Joints are searched before other children. An id found in neither place sets the
            // reference to nullptr without an error.
            SetReference(target ? target : AModel->FindChildById(id, true));
        }
        if (const TJSONValue* interpolators = FindJSONArray(AValue, "Interpolators")) {
            for (const TJSONValue& item : interpolators->Items()) {
                // Items that are not objects are skipped without an error.
                if (!item.IsObject()) continue;
                const std::string type = ReadJSONString(item, "Type", std::string());
                TCustomInterpolatorDef* interpolator = NewInterpolatorDef(WithoutUnitPrefix(type), this);
                if (!interpolator) throw Exception(Format("invalid interpolator type found: %s", type));
                // The interpolator is added before it is loaded, so if FromJSON raises it is
                // already owned by the stage.
                AddInterpolator(interpolator);
                interpolator->FromJSON(AModel, item);
            }
        }
    } catch (const std::exception& e) {
        // Any failure inside the stage, including a failed interpolator, is raised again with this
        // stage's Id in front of the original message.
        throw Exception(Format("failed to load animation stage %s - %s", Id, e.what()));
    }
}

// --- interpolators -------------------------------------------------------------------------------------

TJSONValue TCustomInterpolatorDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    // The class name written here is what NewInterpolatorDef matches when the document is read
    // back.
    ADocument.AddString(object, "Type", ClassName());
    AddJSONIdOrNull(ADocument, object, "Stage", FStage);
    ADocument.AddNumber(object, "Duration", Duration);
    ADocument.AddBool(object, "Loop", Loop);
    ADocument.AddString(object, "Path", Path);
    TJSONValue keys = ADocument.NewArray(static_cast<std::uint32_t>(KeyCount()));
    for (std::int32_t i = 0; i < KeyCount(); ++i) {
        TJSONValue key = ADocument.NewObject(3);
        ADocument.AddNumber(key, "Key", KeyTime(i));
        // The interpolation is written as the integer ordinal of its enum, which FromJSON maps
        // back through TryInterpolationTypeFromOrdinal.
        ADocument.AddNumber(key, "Interpolation", static_cast<std::int64_t>(KeyInterpolation(i)));
        // Each key's value is written as text, in the form SetKeyValueFromText reads.
        ADocument.AddString(key, "Value", KeyValueToText(i));
        ADocument.Append(keys, key);
    }
    ADocument.Add(object, "Keys", keys);
    return object;
}

void TCustomInterpolatorDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    // A missing Duration means 1 s, and a missing Loop means no looping.
    Duration = ReadJSONFloat(AValue, "Duration", 1.0f);
    Loop = ReadJSONBool(AValue, "Loop", false);
    const TJSONValue* path = AValue.Find("Path");
    // Path must be present and must be a string, although that string may be empty.
    if (!path || !path->IsString()) throw Exception("failed to load interpolator path - property path value not found");
    Path = std::string(path->Text());
    const TJSONValue* keys = FindJSONArray(AValue, "Keys");
    // An interpolator without a "Keys" array loads with no keys.
    if (!keys) return;
    for (const TJSONValue& item : keys->Items()) {
        if (!item.IsObject()) continue;
        const TJSONValue* time = item.Find("Key");
        if (!time || !time->IsNumber()) throw Exception("failed to load interpolator key - key value not found");
        const TJSONValue* kind = item.Find("Interpolation");
        if (!kind || !kind->IsNumber()) {
            throw Exception("failed to load interpolator key - key interpolation method not found");
        }
        TInterpolationType interpolation = TInterpolationType::Linear;
        // The ordinal must convert to an integer that names an interpolation type; otherwise the
        // key raises and shows the text it found.
        const std::optional<std::int64_t> ordinal = JSONNumberAsInteger(*kind);
        if (!ordinal || !TryInterpolationTypeFromOrdinal(*ordinal, interpolation)) {
            throw Exception(Format("failed to load interpolator key - unknown interpolation method %s",
                                   std::string(kind->Text())));
        }
        // A key without a value would hold zeros: a collapsed transform or a mesh without vertices.
        const TJSONValue* value = item.Find("Value");
        // A value written as a JSON number is also accepted, and its text is used.
        if (!value || !(value->IsString() || value->IsNumber())) {
            throw Exception("failed to load interpolator key - key value text not found");
        }
        // A time that yields no float becomes NaN and is passed to CheckNewKeyTime as it is.
        const float keyTime = time->NumberAsFloat().value_or(std::numeric_limits<float>::quiet_NaN());
        // The time is checked before the key is created, so a refused time leaves no empty key
        // behind.
        CheckNewKeyTime(keyTime);
        AddEmptyKey();
        // The key just added is the last one, at index KeyCount() - 1.
        SetKeyTiming(KeyCount() - 1, keyTime, interpolation);
        SetKeyValueFromText(KeyCount() - 1, std::string(value->Text()));
    }
}

} // namespace velodra
