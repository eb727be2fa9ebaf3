// Document form of armatures, joints, controllers, skins and joint references.
#include "defs/DefJson.hpp"
#include "defs/KeyValueText.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "platform/core/Format.hpp"

#include <memory>

namespace velodra {

namespace {

// The text of a string (or number) member, when there is one.
const TJSONValue* FindText(const TJSONValue& AObject, std::string_view AName) {
    // Objects, arrays, booleans and null count as absent, so callers leave the field unchanged for
    // them.
    const TJSONValue* value = AObject.Find(AName);
    return value && (value->IsString() || value->IsNumber()) ? value : nullptr;
}

// The linked joint's id is preferred; a reference with no joint falls back to its own Id.
std::string JointIdOf(const TJointRefDef* ARef) { return ARef->Joint ? ARef->Joint->Id : ARef->Id; }

} // namespace

// --- armature ------------------------------------------------------------------------------------------

TJSONValue TArmatureDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TTransformDef::ToJSON(ADocument);
    // The root's ToJSON recurses through its children, so the whole joint tree is nested here; an
    // armature without a root writes null.
    ADocument.Add(object, "Root", FRoot ? FRoot->ToJSON(ADocument) : ADocument.NewNull());
    TJSONValue controllers = ADocument.NewArray(static_cast<std::uint32_t>(Controllers.Count()));
    // Only controller ids are written; LateResolveFromJSON looks them up in the model again.
    for (const TControllerDef* controller : Controllers) ADocument.Append(controllers, ADocument.NewString(controller->Id));
    ADocument.Add(object, "Controllers", controllers);
    return object;
}

void TArmatureDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TTransformDef::FromJSON(AModel, AValue);
    if (const TJSONValue* root = FindJSONObject(AValue, "Root")) {
        // Constructing with this armature as owner gives the joint the next ArmatureIndex. SetRoot
        // frees any earlier root before the new tree is read.
        auto* joint = new TJointDef(this);
        SetRoot(joint);
        joint->FromJSON(AModel, *root);
    }
}

bool TArmatureDef::LateResolveFromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    const TJSONValue* controllers = FindJSONArray(AValue, "Controllers");
    // With no array or no model there is nothing to resolve, and the pass still reports success.
    if (!controllers || !AModel) return true;
    for (const TJSONValue& item : controllers->Items()) {
        // Non-string items are skipped. AddController ignores a null result and a controller
        // already listed.
        if (item.IsString()) AddController(AModel->FindControllerById(std::string(item.Text()), true));
    }
    return true;
}

// --- joint ---------------------------------------------------------------------------------------------

TJSONValue TJointDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TTransformDef::ToJSON(ADocument);
    // The root has no Parent and writes null.
    AddJSONIdOrNull(ADocument, object, "Parent", Parent);
    if (FJoints) {
        TJSONValue joints = ADocument.NewArray(static_cast<std::uint32_t>(FJoints->Count()));
        for (const auto& [id, joint] : *FJoints) ADocument.Append(joints, joint->ToJSON(ADocument));
        ADocument.Add(object, "Joints", joints);
    }
    return object;
}

void TJointDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TTransformDef::FromJSON(AModel, AValue);
    const TJSONValue* joints = FindJSONArray(AValue, "Joints");
    if (!joints) return;
    for (const TJSONValue& item : joints->Items()) {
        // Created before its own children are read, so that joints are numbered in pre-order.
        auto joint = std::make_unique<TJointDef>(Armature());
        // AddJoint sets Parent again once the child is accepted.
        joint->Parent = this;
        joint->FromJSON(AModel, ExpectJSONObject(item, "Joints"));
        // A sibling with a duplicate id, for example two children both named "hand", is refused
        // here. The unique_ptr then frees that child as the exception propagates, as it also does
        // if FromJSON throws.
        if (!AddJoint(joint.get())) {
            throw Exception(Format("joint \"%s\" holds two joints with id \"%s\"", Id, joint->Id));
        }
        // The joint is released only after AddJoint has stored it in this joint's dictionary.
        joint.release();
    }
}

// --- controller ----------------------------------------------------------------------------------------

TJSONValue TControllerDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    AddJSONIdOrEmpty(ADocument, object, "Target", Target);
    // The skin is nested as a full object, or null when there is none.
    ADocument.Add(object, "Skin", FSkin ? FSkin->ToJSON(ADocument) : ADocument.NewNull());
    return object;
}

void TControllerDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    const TJSONValue* skinValue = FindJSONObject(AValue, "Skin");
    // Without a "Skin" object the controller keeps whatever skin it already had.
    if (!skinValue) return;
    auto* skin = new TSkinDef(this);
    // SetSkin frees any earlier skin. Attaching before reading means a throw inside FromJSON
    // leaves the new skin held by FSkin, which the destructor deletes.
    SetSkin(skin);
    skin->FromJSON(AModel, *skinValue);
    for (const TJointRefDef* skeleton : skin->Skeletons) {
        // Each skeleton root's armature records this controller. AddController ignores duplicates,
        // so two roots in one armature add it once, and a reference without a joint is skipped.
        if (TArmatureDef* armature = skeleton->Joint ? skeleton->Joint->Armature() : nullptr) armature->AddController(this);
    }
}

// --- skin ----------------------------------------------------------------------------------------------

TJSONValue TSkinDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TTransformDef::ToJSON(ADocument);
    AddJSONIdOrEmpty(ADocument, object, "Controller", Controller());
    TJSONValue linked = ADocument.NewArray(static_cast<std::uint32_t>(LinkedJoints.Count()));
    for (const TJointRefDef* ref : LinkedJoints) ADocument.Append(linked, ref->ToJSON(ADocument));
    ADocument.Add(object, "LinkedJoints", linked);
    TJSONValue skeletons = ADocument.NewArray(static_cast<std::uint32_t>(Skeletons.Count()));
    // Skeleton roots are written as joint ids only; the reader rebuilds standalone references from
    // those ids.
    for (const TJointRefDef* ref : Skeletons) ADocument.Append(skeletons, ADocument.NewString(JointIdOf(ref)));
    ADocument.Add(object, "Skeletons", skeletons);
    ADocument.AddString(object, "BindShapeMatrix", Matrix3DToText(BindShapeMatrix));
    TJSONValue poses = ADocument.NewArray(static_cast<std::uint32_t>(BindPoses.size()));
    for (const TMatrix3D& pose : BindPoses) ADocument.Append(poses, ADocument.NewString(Matrix3DToText(pose)));
    ADocument.Add(object, "BindPoses", poses);
    return object;
}

void TSkinDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TTransformDef::FromJSON(AModel, AValue);
    // Throws EAbort with the id formatted into AMessage when there is no model or the model has no
    // such joint; the catch below wraps it.
    auto findJoint = [&](const std::string& AId, const char* AMessage) {
        TJointDef* joint = AModel ? AModel->FindJointById(AId) : nullptr;
        if (!joint) throw EAbort(Format(AMessage, AId));
        return joint;
    };
    auto addSkeleton = [&](const std::string& AId) {
        TJointDef* joint = findJoint(AId, "skeleton joint %s not found in model");
        auto* ref = new TJointRefDef(joint, Controller(), true);
        Skeletons.Add(ref); // standalone: the skin frees it
    };
    try {
        if (const TJSONValue* linked = FindJSONArray(AValue, "LinkedJoints")) {
            for (const TJSONValue& item : linked->Items()) {
                // These checks run per item, so an empty array passes even without a model.
                if (!item.IsObject()) throw EAbort("invalid json value");
                if (!AModel) throw EAbort("model not assigned in controller-mesh");
                const TJSONValue* jointId = item.Find("Joint");
                if (!jointId || !jointId->IsString()) throw EAbort("invalid json value for \"Joint\"");
                TJointDef* joint = findJoint(std::string(jointId->Text()), "joint %s not found in model");
                // LinkJoint appends the reference before its weights are read, so a reference
                // whose reading throws is already in LinkedJoints.
                LinkJoint(new TJointRefDef(joint, Controller(), false))->FromJSON(AModel, item);
            }
        }
        // The single "Skeleton" string is added before the "Skeletons" array; a document with both
        // gets both, the single one first.
        if (const TJSONValue* skeleton = AValue.Find("Skeleton"); skeleton && skeleton->IsString()) {
            addSkeleton(std::string(skeleton->Text()));
        }
        if (const TJSONValue* skeletons = FindJSONArray(AValue, "Skeletons")) {
            for (const TJSONValue& item : skeletons->Items()) {
                if (item.IsString()) addSkeleton(std::string(item.Text()));
            }
        }
        if (std::string text; ReadJSONText(AValue, "BindShapeMatrix", text)) BindShapeMatrix = TextToMatrix3D(text);
        if (const TJSONValue* poses = FindJSONArray(AValue, "BindPoses")) {
            std::vector<TMatrix3D> matrices;
            matrices.reserve(poses->Count());
            for (const TJSONValue& item : poses->Items()) {
                // A non-text item is parsed from empty text rather than skipped, so BindPoses[i]
                // stays aligned with item i of the array.
                matrices.push_back(TextToMatrix3D(item.IsString() || item.IsNumber() ? item.Text() : std::string_view()));
            }
            // Earlier poses are replaced only after every item has been parsed.
            BindPoses = std::move(matrices);
        }
    } catch (const std::exception& e) {
        // Every std::exception raised above is rethrown with the skin's Id. For example, a missing
        // joint "J5" in skin "S1" gives "failed to load skin definition S1 - joint J5 not found in
        // model".
        throw Exception(Format("failed to load skin definition %s - %s", Id, e.what()));
    }
}

// --- joint reference -----------------------------------------------------------------------------------

TJSONValue TJointRefDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    // Joint and Controller are written for reference only; this reader never reads them back,
    // because the skin's reader takes "Joint" itself and passes its controller.
    AddJSONIdOrEmpty(ADocument, object, "Joint", Joint);
    AddJSONIdOrEmpty(ADocument, object, "Controller", Controller);
    ADocument.AddString(object, "Weights", FloatArrayToText(Weights));
    ADocument.AddString(object, "Indices", IntArrayToText(Indices));
    ADocument.AddString(object, "LowerLimit", FloatArrayToText(LowerLimit));
    ADocument.AddString(object, "UpperLimit", FloatArrayToText(UpperLimit));
    ADocument.AddString(object, "InvBindMatrix", Matrix3DToText(FInvBindMatrix));
    ADocument.AddBool(object, "InvBindMatAvail", FInvBindMatAvail);
    return object;
}

void TJointRefDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    if (const TJSONValue* text = FindText(AValue, "Weights")) {
        const std::vector<float> weights = TextToFloatArray(text->Text());
        // Parsed into a temporary vector first, then assigned, because Weights is a
        // TOverwriteVector rather than a std::vector.
        Weights.assign(weights.begin(), weights.end());
    }
    if (const TJSONValue* text = FindText(AValue, "Indices")) {
        const std::vector<std::int32_t> indices = TextToIntArray(text->Text());
        Indices.assign(indices.begin(), indices.end());
    }
    if (const TJSONValue* text = FindText(AValue, "LowerLimit")) LowerLimit = TextToFloatArray(text->Text());
    if (const TJSONValue* text = FindText(AValue, "UpperLimit")) UpperLimit = TextToFloatArray(text->Text());
    // Each weight belongs to the source vertex at the same position.
    if (Weights.size() != Indices.size()) {
        throw Exception(Format("joint reference %s has %d weights for %d vertex indices", Id,
                               static_cast<std::int64_t>(Weights.size()), static_cast<std::int64_t>(Indices.size())));
    }
    if (std::string text; ReadJSONText(AValue, "InvBindMatrix", text)) FInvBindMatrix = TextToMatrix3D(text);
    // Unlike the other members, this flag resets to false when absent instead of keeping its
    // current value.
    FInvBindMatAvail = ReadJSONBool(AValue, "InvBindMatAvail", false);
}

} // namespace velodra
