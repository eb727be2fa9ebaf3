/*
 * Resolves dotted paths one segment at a time by recursion. Each step either follows an object
 * property or descends into a scene child with a matching name, and the final segment is looked up
 * as a property on the object reached. GetPropertyValue and SetPropertyValue both go through
 * ResolveOrRaise, which turns an empty result into an Exception before reading or writing.
 */
#include "platform/comp/PropertyPath.hpp"

#include "platform/comp/SceneObject.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

namespace velodra {

TPropertyTarget ResolvePropertyPath(TObject& AObject, std::string_view APath) {
    const std::size_t dot = APath.find('.');
    if (dot == std::string_view::npos) {
        // A path without a dot is the final segment; an empty path yields an empty target without
        // any lookup.
        const TPropertyInfo* property = APath.empty() ? nullptr : AObject.ClassType().FindProperty(APath);
        return property ? TPropertyTarget{&AObject, property, nullptr} : TPropertyTarget{};
    }
    const std::string_view segment = APath.substr(0, dot);
    const std::string_view rest = APath.substr(dot + 1);
    if (segment.empty() || rest.empty()) return {};

    // Object properties are tried before children, so a property and a child with the same name
    // resolve through the property. A null object behind the property ends with an empty target;
    // the children are then not tried.
    if (const TPropertyInfo* property = AObject.ClassType().FindProperty(segment);
        property && property->Kind() == TPropertyKind::Object) {
        TObject* next = property->GetObject(AObject);
        return next ? ResolvePropertyPath(*next, rest) : TPropertyTarget{};
    }
    if (auto* scene = dynamic_cast<TSceneObject*>(&AObject)) {
        for (TSceneObject* child : scene->ChildList()) {
            if (!SameText(child->Name(), segment)) continue;
            // A child on which the rest of the path fails does not end the search; the next child
            // with the same name is tried.
            if (TPropertyTarget target = ResolvePropertyPath(*child, rest)) {
                // Deeper calls set Via first, so only the innermost child is kept: for
                // "Bone1.Tip.Position", Via is Tip, not Bone1.
                if (!target.Via) target.Via = child;
                return target;
            }
        }
    }
    return {};
}

namespace {

TPropertyTarget ResolveOrRaise(TObject& AObject, std::string_view APath) {
    TPropertyTarget target = ResolvePropertyPath(AObject, APath);
    if (!target) throw Exception(Format("property path \"%s\" not found on %s", APath, AObject.ClassName()));
    return target;
}

} // namespace

TValue GetPropertyValue(TObject& AObject, std::string_view APath) { return ResolveOrRaise(AObject, APath).GetValue(); }

void SetPropertyValue(TObject& AObject, std::string_view APath, const TValue& AValue) {
    ResolveOrRaise(AObject, APath).SetValue(AValue);
}

} // namespace velodra
