// Document form of the transform part every tree node shares, of the child class table, and of
// meta data.
#include "defs/DefJson.hpp"
#include "defs/KeyValueText.hpp"
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"
#include "defs/SkeletonDefs.hpp"

#include <memory>

namespace velodra {

namespace {

// True when AStart is ATarget or owned (through transform owners) by it.
bool OwnerChainReaches(const TCustomDef* AStart, const TCustomDef* ATarget) {
    // Bounded: a chain longer than any real tree is treated as a loop.
    for (int depth = 0; AStart && depth < 100000; ++depth) {
        if (AStart == ATarget) return true;
        const auto* node = dynamic_cast<const TTransformDef*>(AStart);
        if (!node) return false;
        AStart = node->Owner();
    }
    return AStart != nullptr;
}

// A node of the class "Type" names (a mesh for any other text), owned by AParent.
TTransformDef* NewChildDef(const std::string& AType, TTransformDef* AParent) {
    const std::string prefix = "Velodra.DefTypes.";
    const std::string name = AType.compare(0, prefix.size(), prefix) == 0 ? AType.substr(prefix.size()) : std::string();
    TTransformDef* child = nullptr;
    if (name == "TTransformDef") child = new TTransformDef(AParent);
    else if (name == "TSegmentDef") child = new TSegmentDef(AParent);
    else if (name == "TGroupDef") child = new TGroupDef(AParent);
    else if (name == "TArmatureDef") child = new TArmatureDef(nullptr);
    else if (name == "TJointDef") child = new TJointDef(nullptr);
    else if (name == "TSkinDef") child = new TSkinDef(nullptr);
    else if (name == "TVertexGroupDef") child = new TVertexGroupDef(AParent);
    else if (name == "TLightDef") return new TLightDef(AParent);
    else if (name == "TCameraDef") return new TCameraDef(AParent);
    else child = new TMeshDef(AParent);
    // Classes whose constructors take another kind of owner still hang below the parent.
    if (child->Owner() != AParent) child->SetOwnerRef(AParent);
    return child;
}

// Lights and cameras join the model's lists when they are created; those lists own them.
bool OwnedByModelList(TTransformDef* AChild) {
    TModelDef* model = AChild->GetModel();
    if (!model) return false;
    if (auto* light = dynamic_cast<TLightDef*>(AChild)) return model->Lights() && model->Lights()->Contains(light);
    if (auto* camera = dynamic_cast<TCameraDef*>(AChild)) return model->Cameras() && model->Cameras()->Contains(camera);
    return false;
}

} // namespace

// --- transform part ------------------------------------------------------------------------------------

TJSONValue TTransformDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    AddJSONIdOrNull(ADocument, object, "Owner", FOwner);
    ADocument.Add(object, "Properties", PropertiesToJSON(ADocument, Properties));
    ADocument.AddString(object, "Transform", Matrix3DToText(Transform));
    if (FChildren) {
        TJSONValue children = ADocument.NewArray(static_cast<std::uint32_t>(FChildren->Count()));
        for (const TTransformDef* child : *FChildren) ADocument.Append(children, child->ToJSON(ADocument));
        ADocument.Add(object, "Children", children);
    }
    return object;
}

bool TTransformDef::ResolveOwnerFromJSON(TModelDef* AModel) {
    if (!AModel || OwnerId.empty()) return false;
    TCustomDef* owner = AModel->FindDefById(OwnerId);
    if (!owner || OwnerChainReaches(owner, this)) return false;
    FOwner = owner;
    return true;
}

void TTransformDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TCustomDef::FromJSON(AModel, AValue);
    if (!FOwner) {
        OwnerId = ReadJSONString(AValue, "Owner", std::string());
        ResolveOwnerFromJSON(AModel);
    } else if (OwnerId.empty()) {
        OwnerId = FOwner->Id;
    }
    if (const TJSONValue* properties = FindJSONArray(AValue, "Properties")) PropertiesFromJSON(*properties, Properties);
    if (std::string text; ReadJSONText(AValue, "Transform", text)) Transform = TextToMatrix3D(text);
    if (const TJSONValue* children = FindJSONArray(AValue, "Children")) ReadChildrenFromJSON(AModel, *children);
}

void TTransformDef::ReadChildrenFromJSON(TModelDef* AModel, const TJSONValue& AArray) {
    for (const TJSONValue& item : AArray.Items()) {
        const TJSONValue& object = ExpectJSONObject(item, "Children");
        std::unique_ptr<TTransformDef> child(NewChildDef(ReadJSONString(object, "Type", std::string()), this));
        if (OwnedByModelList(child.get())) {
            // Its list owns it; being a child as well would free it twice.
            child.release()->FromJSON(AModel, object);
            continue;
        }
        child->FromJSON(AModel, object);
        AddChild(child.get());
        child.release();
    }
}

// --- meta data -----------------------------------------------------------------------------------------

TJSONValue TMetaDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TCustomDef::ToJSON(ADocument);
    for (const auto& [name, value] : Tags) {
        // Reading turns the common members into tags; they are not written a second time.
        if ((name == "Type" && value == TValue(QualifiedClassName())) || (name == "Id" && value == TValue(Id))) continue;
        switch (value.Kind()) {
        case TValueKind::Int32:
        case TValueKind::Int64: ADocument.AddNumber(object, name, value.AsInt64()); break;
        case TValueKind::Float: ADocument.AddNumber(object, name, value.AsFloat()); break;
        case TValueKind::Boolean: ADocument.AddBool(object, name, value.AsBoolean()); break;
        case TValueKind::String: ADocument.AddString(object, name, value.AsString()); break;
        default: break; // other kinds have no document form
        }
    }
    return object;
}

void TMetaDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    Tags.Clear();
    TCustomDef::FromJSON(AModel, AValue);
    for (const TJSONMember& member : AValue.Members()) {
        const TJSONValue& value = member.Value;
        const std::string name(member.Name.Text());
        if (value.IsNumber()) {
            if (JSONNumberIsFloating(value)) {
                Tags.Set(name, JSONToRttiValue(value));
            } else {
                Tags.Set(name, JSONNumberAsInteger(value).value_or(0));
            }
        } else if (value.IsBool()) {
            Tags.Set(name, value.IsTrue());
        } else if (value.IsString()) {
            Tags.Set(name, std::string(value.Text()));
        }
    }
}

} // namespace velodra
