// Document form of segments, lights and cameras.
#include "defs/DefJson.hpp"
#include "defs/KeyValueText.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SceneObjectDefs.hpp"

namespace velodra {

namespace {

// Each name's position equals the TLightDefType value: Directional 0, Point 1, Spot 2. ToJSON
// indexes this array with the enum, and FromJSON maps a name back to its position.
constexpr const char* LightTypeNames[] = {"Directional", "Point", "Spot"};

// When ReadJSONText finds no text for AName, AValue is left untouched, so the member keeps its
// current value (the class default on a fresh light).
void ReadPoint(const TJSONValue& AObject, const char* AName, TPoint3D& AValue) {
    if (std::string text; ReadJSONText(AObject, AName, text)) AValue = TextToPoint3D(text);
}

// Same rule as ReadPoint: a missing member leaves the colour as it was; otherwise the text is
// parsed with TextToAlphaColorF.
void ReadColor(const TJSONValue& AObject, const char* AName, TAlphaColorF& AValue) {
    if (std::string text; ReadJSONText(AObject, AName, text)) AValue = TextToAlphaColorF(text);
}

// The numbers of a light, in document order.
struct TLightNumber {
    const char* Name;
    // A pointer to member lets ToJSON and FromJSON walk the same table, so one entry here is
    // enough for a new float member to be both written and read.
    float TLightDef::*Field;
};
constexpr TLightNumber LightNumbers[] = {{"Intensity", &TLightDef::Intensity},
                                         {"ConstantAttenuation", &TLightDef::ConstantAttenuation},
                                         {"LinearAttenuation", &TLightDef::LinearAttenuation},
                                         {"QuadraticAttenuation", &TLightDef::QuadraticAttenuation},
                                         {"ScatteringIntensity", &TLightDef::ScatteringIntensity},
                                         {"ScatteringExposure", &TLightDef::ScatteringExposure},
                                         {"ScatteringDecay", &TLightDef::ScatteringDecay},
                                         {"ScatteringDensity", &TLightDef::ScatteringDensity},
                                         {"SpotCutOff", &TLightDef::SpotCutOff},
                                         {"SpotExponent", &TLightDef::SpotExponent}};

struct TCameraNumber {
    const char* Name;
    float TCameraDef::*Field;
};
// Plays the same role for cameras as LightNumbers does for lights; the written order is the table
// order.
constexpr TCameraNumber CameraNumbers[] = {{"FOV", &TCameraDef::FOV},
                                           {"AspectRatio", &TCameraDef::AspectRatio},
                                           {"NearPlane", &TCameraDef::NearPlane},
                                           {"FarPlane", &TCameraDef::FarPlane}};

} // namespace

// --- segment -------------------------------------------------------------------------------------------

TJSONValue TSegmentDef::ToJSON(TJSONDocument& ADocument) const {
    // Only ReferenceId is written, not the Reference pointer, so the document carries whatever id
    // string is stored even if Reference points elsewhere.
    TJSONValue object = TTransformDef::ToJSON(ADocument);
    ADocument.AddString(object, "Reference", ReferenceId);
    return object;
}

void TSegmentDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TTransformDef::FromJSON(AModel, AValue);
    // The current ReferenceId is the default, so a document without "Reference" keeps it.
    ReferenceId = ReadJSONString(AValue, "Reference", ReferenceId);
    // Reference is looked up only for a non-empty id with a model given; otherwise the pointer
    // keeps its previous value.
    if (!ReferenceId.empty() && AModel) Reference = AModel->FindChildById(ReferenceId, false);
}

// --- group ---------------------------------------------------------------------------------------------

namespace {
using TGroupText = std::string TGroupDef::*;
// One table of string members for both directions; adding a field here makes it both written and
// read.
constexpr std::pair<const char*, TGroupText> GroupTexts[] = {{"Author", &TGroupDef::Author},
                                                            {"Version", &TGroupDef::Version},
                                                            {"License", &TGroupDef::License},
                                                            {"Link", &TGroupDef::Link},
                                                            {"Descr", &TGroupDef::Descr}};
} // namespace

TJSONValue TGroupDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TTransformDef::ToJSON(ADocument);
    for (const auto& [name, field] : GroupTexts) ADocument.AddString(object, name, this->*field);
    ADocument.AddNumber(object, "Timestamp", Timestamp);
    return object;
}

void TGroupDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TTransformDef::FromJSON(AModel, AValue);
    for (const auto& [name, field] : GroupTexts) this->*field = ReadJSONString(AValue, name, this->*field);
    // Timestamp changes only when the member exists and is a number; value_or keeps the old value
    // if NumberAsDouble yields nothing.
    if (const TJSONValue* stamp = FindJSONMember(AValue, "Timestamp"); stamp && stamp->IsNumber())
        Timestamp = stamp->NumberAsDouble().value_or(Timestamp);
}

// --- light ---------------------------------------------------------------------------------------------

TJSONValue TLightDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TTransformDef::ToJSON(ADocument);
    AddJSONIdOrEmpty(ADocument, object, "Owner", Owner());
    const auto type = static_cast<std::size_t>(LightType);
    // An out-of-range enum value, for example 7 in the uint8 underlying type, is written as
    // "Point", the same fallback FromJSON uses.
    ADocument.AddString(object, "LightType", type < 3 ? LightTypeNames[type] : "Point");
    ADocument.AddString(object, "Direction", Point3DToText(Direction));
    ADocument.AddString(object, "Diffuse", AlphaColorFToText(Diffuse));
    ADocument.AddString(object, "Ambient", AlphaColorFToText(Ambient));
    ADocument.AddString(object, "Specular", AlphaColorFToText(Specular));
    for (const TLightNumber& number : LightNumbers) ADocument.AddNumber(object, number.Name, this->*number.Field);
    return object;
}

void TLightDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TTransformDef::FromJSON(AModel, AValue);
    // A light is read as the model's; the node or joint the document names instead is settled in
    // the late pass, when every definition it may name exists.
    if (const std::string named = ReadJSONString(AValue, "Owner", std::string());
        !named.empty() && (!Owner() || Owner()->Id != named)) {
        // The owner is dropped only when the named owner differs from the current one. If Owner()
        // already has Id "Arm" and the document names "Arm", nothing changes, and an empty or
        // missing "Owner" keeps the current owner.
        SetOwnerInternal(nullptr);
        // A non-empty OwnerId together with a null Owner() is what makes LateResolveFromJSON try
        // to resolve the owner.
        OwnerId = named;
    }
    const std::string type = ReadJSONString(AValue, "LightType", std::string());
    // The light starts as Point, so a missing or unknown name stays Point; "Spot" matches at t = 2
    // and gives Spot.
    LightType = TLightDefType::Point;
    for (int t = 0; t < 3; ++t) {
        if (type == LightTypeNames[t]) LightType = static_cast<TLightDefType>(t);
    }
    ReadPoint(AValue, "Direction", Direction);
    ReadColor(AValue, "Diffuse", Diffuse);
    ReadColor(AValue, "Ambient", Ambient);
    ReadColor(AValue, "Specular", Specular);
    for (const TLightNumber& number : LightNumbers) {
        // The current value is the default, so each absent number keeps what the light already
        // had.
        this->*number.Field = ReadJSONFloat(AValue, number.Name, this->*number.Field);
    }
}

// Always returns true, even when the owner could not be found.
bool TLightDef::LateResolveFromJSON(TModelDef* AModel, const TJSONValue& /*AValue*/) {
    // An owner that is not there leaves the light the model's, as it was read.
    if (!OwnerId.empty() && !Owner() && !ResolveOwnerFromJSON(AModel)) SetOwnerInternal(AModel);
    return true;
}

// --- camera --------------------------------------------------------------------------------------------

TJSONValue TCameraDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = TTransformDef::ToJSON(ADocument);
    AddJSONIdOrEmpty(ADocument, object, "Owner", Owner());
    // Any Type other than OrthographicCamera is written as "Perspective".
    ADocument.AddString(object, "Type", Type == TCameraDefType::OrthographicCamera ? "Orthographic" : "Perspective");
    ADocument.AddString(object, "Target", Target);
    for (const TCameraNumber& number : CameraNumbers) ADocument.AddNumber(object, number.Name, this->*number.Field);
    return object;
}

void TCameraDef::FromJSON(TModelDef* AModel, const TJSONValue& AValue) {
    TTransformDef::FromJSON(AModel, AValue);
    // The owner is settled in the late pass, when every definition it may name exists.
    SetOwnerInternal(nullptr);
    // Unlike the light, the camera always drops its owner. An empty or missing "Owner" therefore
    // leaves it with no owner, because the late pass skips an empty OwnerId.
    OwnerId = ReadJSONString(AValue, "Owner", std::string());
    // The first "Type" is the class name; the projection is the second.
    const TJSONValue* projection = FindJSONMember(AValue, "Type", 1);
    // With no second "Type", the first member of that name is used instead.
    if (!projection) projection = AValue.Find("Type");
    // Only the exact string "Orthographic" selects orthographic; a non-string value or any other
    // text gives perspective.
    Type = projection && projection->IsString() && projection->Text() == "Orthographic"
               ? TCameraDefType::OrthographicCamera
               : TCameraDefType::PerspectiveCamera;
    Target = ReadJSONString(AValue, "Target", Target);
    for (const TCameraNumber& number : CameraNumbers) {
        this->*number.Field = ReadJSONFloat(AValue, number.Name, this->*number.Field);
    }
}

bool TCameraDef::LateResolveFromJSON(TModelDef* AModel, const TJSONValue& /*AValue*/) {
    // The result of ResolveOwnerFromJSON is ignored. When resolving fails, the camera stays
    // without an owner, unlike a light, which falls back to the model.
    if (!OwnerId.empty() && !Owner()) ResolveOwnerFromJSON(AModel);
    return true;
}

} // namespace velodra
