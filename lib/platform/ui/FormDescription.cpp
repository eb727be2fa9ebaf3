/*
 * Reads a JSON form description into a form. The form is named first, then its properties are set,
 * its events bound and its children created recursively. Every error goes through Fail as one
 * Exception that starts with "form description: " and names the failing member's path, such as
 * "VelodraViewport1.Align". Each component made is collected in creation order, starting with the
 * form. All of them get Loaded whether reading succeeds or fails, and OnCreate fires only on
 * success.
 */
#include "platform/ui/FormDescription.hpp"

#include "platform/comp/Property.hpp"
#include "platform/comp/PropertyPath.hpp"
#include "platform/core/Format.hpp"
#include "platform/json/JsonValue.hpp"
#include "platform/ui/Form.hpp"

#include <charconv>
#include <vector>

namespace velodra {

namespace {

// Because it is [[noreturn]], Fail can stand where a value would otherwise be returned.
[[noreturn]] void Fail(const std::string& AWhere, const std::string& AWhat) {
    throw Exception(Format("form description: %s: %s", AWhere, AWhat));
}

float NumberOf(const TJSONValue& AValue, const std::string& AWhere) {
    const std::optional<float> number = AValue.NumberAsFloat();
    if (!number) Fail(AWhere, Format("a number was expected, not %s", AValue.KindName()));
    return *number;
}

// "#AARRGGBB"
TAlphaColor ColorOf(const TJSONValue& AValue, const std::string& AWhere) {
    // The value must be a string of exactly nine characters: '#' followed by eight hex digits, all
    // consumed. "#FF102030" gives 0xFF102030. "#FF10203G" fails, because from_chars stops before
    // the G.
    const std::string_view text = AValue.Text();
    std::uint32_t color = 0;
    if (!AValue.IsString() || text.size() != 9 || text[0] != '#' ||
        std::from_chars(text.data() + 1, text.data() + 9, color, 16).ptr != text.data() + 9)
        Fail(AWhere, "a colour \"#AARRGGBB\" was expected");
    return color;
}

// The array must hold exactly ACount numbers, so [1, 2] fails when three are expected.
std::vector<float> NumbersOf(const TJSONValue& AValue, std::size_t ACount, const std::string& AWhere) {
    if (!AValue.IsArray() || AValue.Count() != ACount) Fail(AWhere, Format("an array of %d numbers was expected",
                                                                         static_cast<std::int64_t>(ACount)));
    std::vector<float> numbers;
    for (const TJSONValue item : AValue.Items()) numbers.push_back(NumberOf(item, AWhere));
    return numbers;
}

TValue ScalarOf(const TPropertyInfo& AProperty, const TJSONValue& AValue, const std::string& AWhere) {
    // An enumerated value is given by name and becomes its index as an Int32. With the names A, B,
    // the string "B" gives 1. Any other value fails and lists the known names.
    const auto names = AProperty.EnumerationNames();
    if (!names.empty()) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (AValue.IsString() && names[i] == AValue.Text()) return TValue(static_cast<std::int32_t>(i));
        std::string known;
        for (const std::string_view name : names) known += (known.empty() ? "" : ", ") + std::string(name);
        Fail(AWhere, Format("one of %s was expected", known));
    }
    switch (AProperty.ValueKind()) {
    case TValueKind::Boolean:
        if (!AValue.IsBool()) Fail(AWhere, "true or false was expected");
        return TValue(AValue.IsTrue());
    case TValueKind::Int32:
    case TValueKind::Int64: {
        // Int32 and Int64 properties are both read as int64.
        const std::optional<std::int64_t> number = AValue.NumberAsInt64();
        if (!number) Fail(AWhere, "an integer was expected");
        return TValue(*number);
    }
    case TValueKind::Float: return TValue(NumberOf(AValue, AWhere));
    case TValueKind::String:
        if (!AValue.IsString()) Fail(AWhere, "a string was expected");
        return TValue(std::string(AValue.Text()));
    case TValueKind::AlphaColor: return TValue(TAlphaColorValue{ColorOf(AValue, AWhere)});
    case TValueKind::AlphaColorF: return TValue(TAlphaColorF::FromAlphaColor(ColorOf(AValue, AWhere)));
    case TValueKind::PointF: {
        const auto n = NumbersOf(AValue, 2, AWhere);
        return TValue(TPointF(n[0], n[1]));
    }
    case TValueKind::Point3D: {
        const auto n = NumbersOf(AValue, 3, AWhere);
        return TValue(TPoint3D(n[0], n[1], n[2]));
    }
    case TValueKind::Vector3D: {
        // Vector3D takes four numbers, while Point3D takes three.
        const auto n = NumbersOf(AValue, 4, AWhere);
        return TValue(TVector3D(n[0], n[1], n[2], n[3]));
    }
    default: Fail(AWhere, "values of this property cannot be described");
    }
}

// Sets every member of AProperties on AObject; members holding objects go into object properties.
void SetProperties(TObject& AObject, const TJSONValue& AProperties, const std::string& AWhere) {
    if (!AProperties.IsObject()) Fail(AWhere, "\"Properties\" must be an object");
    for (const TJSONMember& member : AProperties.Members()) {
        const std::string name(member.Name.Text());
        const std::string where = AWhere + "." + name;
        // The member name is resolved to the instance and property that receive the value. A name
        // that does not resolve fails.
        const TPropertyTarget target = ResolvePropertyPath(AObject, name);
        if (!target) Fail(where, Format("%s has no property of that name", AObject.ClassName()));
        try {
            // An object property takes a nested JSON object, which is applied member by member to
            // the object it holds. A null object fails.
            if (target.Property->Kind() == TPropertyKind::Object) {
                TObject* inner = target.Property->GetObject(*target.Instance);
                if (!inner) Fail(where, "the object is not there");
                SetProperties(*inner, member.Value, where);
            } else {
                target.SetValue(ScalarOf(*target.Property, member.Value, where));
            }
        } catch (const Exception& e) {
            const std::string message = e.what();
            // Messages that already carry the prefix pass through unchanged, so nesting never
            // wraps them twice. Any other Exception, such as one from a setter, is raised again
            // with this member's path.
            if (message.rfind("form description: ", 0) == 0) throw;
            Fail(where, message);
        }
    }
}

void BindEvents(TForm& AForm, const TJSONValue& AEvents, const TFormHandlerLookup& AHandlers) {
    if (!AEvents.IsObject()) Fail(AForm.Name(), "\"Events\" must be an object");
    for (const TJSONMember& member : AEvents.Members()) {
        const std::string event(member.Name.Text()), handler(member.Value.Text());
        const std::string where = AForm.Name() + "." + event;
        // A missing lookup or an unknown handler fails before the event name is checked. Only
        // OnCreate and OnClose can be bound.
        TNotifyEvent bound = AHandlers ? AHandlers(handler) : TNotifyEvent();
        if (!bound) Fail(where, Format("the program has no handler \"%s\"", handler));
        if (event == "OnCreate") AForm.OnCreate = std::move(bound);
        else if (event == "OnClose") AForm.OnClose = std::move(bound);
        else Fail(where, "the form has no event of that name");
    }
}

void LoadChildren(TForm& AForm, TSceneObject& AParent, const TJSONValue& AChildren, const std::string& AWhere,
                  std::vector<TComponent*>& AMade) {
    if (!AChildren.IsArray()) Fail(AWhere, "\"Children\" must be an array");
    for (const TJSONValue child : AChildren.Items()) {
        const TJSONValue* className = child.Find("Class");
        const TJSONValue* name = child.Find("Name");
        if (!className || !className->IsString() || !name || !name->IsString())
            Fail(AWhere, "a child needs a \"Class\" and a \"Name\"");
        // A child's path in later messages is its own name alone, not its parent's path.
        const std::string where(name->Text());
        const TMetaClass* meta = TMetaClass::FindClass(className->Text());
        if (!meta || !meta->CanCreate()) Fail(where, Format("unknown class %s", std::string(className->Text())));
        // The form owns every component, whatever its depth in the tree.
        TComponent* component = meta->CreateInstance(&AForm);
        // The component is flagged and recorded right after creation, so a failure in its name or
        // properties still leads to its Loaded.
        component->SetComponentStateFlag(TComponentStateFlag::csLoading, true);
        AMade.push_back(component);
        component->SetName(where);
        auto* object = dynamic_cast<TSceneObject*>(component);
        // Only scene objects get a parent. Other components are owned by the form but stay outside
        // the tree, and they may not list children.
        if (object) object->SetParent(&AParent);
        if (const TJSONValue* properties = child.Find("Properties")) SetProperties(*component, *properties, where);
        if (const TJSONValue* children = child.Find("Children")) {
            if (!object) Fail(where, "only scene objects have children");
            LoadChildren(AForm, *object, *children, where, AMade);
        }
    }
}

} // namespace

void LoadFormDescription(TForm& AForm, std::string_view ADescription, const TFormHandlerLookup& AHandlers) {
    TJSONDocument document;
    try {
        document = TJSONDocument::Parse(ADescription);
    } catch (const std::exception& e) {
        // A parse error is raised again under the form's name.
        Fail(AForm.Name(), e.what());
    }
    const TJSONValue& root = document.Root();
    if (!root.IsObject()) Fail(AForm.Name(), "the description must be an object");
    std::vector<TComponent*> made{&AForm};
    AForm.SetComponentStateFlag(TComponentStateFlag::csLoading, true);
    try {
        // A Name that is missing or not a string leaves the form's name unchanged.
        if (const TJSONValue* name = root.Find("Name"); name && name->IsString()) AForm.SetName(std::string(name->Text()));
        if (const TJSONValue* properties = root.Find("Properties")) SetProperties(AForm, *properties, AForm.Name());
        if (const TJSONValue* events = root.Find("Events")) BindEvents(AForm, *events, AHandlers);
        if (const TJSONValue* children = root.Find("Children")) LoadChildren(AForm, AForm, *children, AForm.Name(), made);
    } catch (...) {
        // What was made stays with the form, finished as far as it got.
        for (TComponent* component : made) component->Loaded();
        throw;
    }
    for (TComponent* component : made) component->Loaded();
    if (AForm.OnCreate) AForm.OnCreate(&AForm);
}

} // namespace velodra
