/*
 * Searches the component tree in two directions. Downward searches run depth first over owned
 * components through one filter function, and the name and class searches are filters on top of
 * it. Upward walks follow UpwardOf, which prefers a scene object's parent to its owner.
 * FreeComponentName appends "_1" until no global component and no component on the owner-or-parent
 * chain holds the name.
 */
#include "scene/ComponentSearch.hpp"

#include "defs/TransformDef.hpp"
#include "platform/comp/SceneObject.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

namespace velodra {

// Pre-order: a component is tested before its children, and the first hit ends the whole search.
TComponent* FindComponentDeepSearchByFilter(TComponent* AComponent, const std::function<bool(TComponent*)>& AFilter) {
    if (!AComponent) return nullptr;
    if (AFilter(AComponent)) return AComponent;
    for (TComponent* child : AComponent->ComponentList())
        if (TComponent* found = FindComponentDeepSearchByFilter(child, AFilter)) return found;
    return nullptr;
}

TComponent* FindComponentDeepSearch(TComponent* AComponent, const std::string& AName) {
    // An empty name matches nothing, not even unnamed components.
    if (AName.empty()) return nullptr;
    return FindComponentDeepSearchByFilter(AComponent, [&](TComponent* c) { return SameText(c->Name(), AName); });
}

TComponent* FindComponentDeepSearchByClass(TComponent* AComponent, const TMetaClass& AClass) {
    return FindComponentDeepSearchByFilter(AComponent, [&](TComponent* c) { return c->InheritsFrom(AClass); });
}

// Results are appended to AResult without clearing it first, so repeated calls accumulate.
void FindAllComponentsByClass(TComponent* AComponent, const TMetaClass& AClass, std::vector<TComponent*>& AResult) {
    if (!AComponent) return;
    if (AComponent->InheritsFrom(AClass)) AResult.push_back(AComponent);
    for (TComponent* child : AComponent->ComponentList()) FindAllComponentsByClass(child, AClass, AResult);
}

namespace {

// A line break goes before every line but the first, so the text never ends in one. For a root A
// with child B and the default step: "A (class)", then a break, then "  B (class)".
void AppendHierarchy(const TComponent& AComponent, const std::string& AIndent, const std::string& AStep,
                     std::string& AText) {
    if (!AText.empty()) AText += '\n';
    AText += AIndent + Format("%s (%s)", AComponent.Name(), AComponent.ClassName());
    for (const TComponent* child : AComponent.ComponentList()) AppendHierarchy(*child, AIndent + AStep, AStep, AText);
}

} // namespace

std::string ComponentHierarchyText(const TComponent* AComponent, const std::string& AIndent) {
    std::string text;
    // The root line has no indent; AIndent is only the step added per level.
    if (AComponent) AppendHierarchy(*AComponent, "", AIndent, text);
    return text;
}

TComponent* UpwardOf(const TComponent* AComponent) {
    if (!AComponent) return nullptr;
    // A scene object with a parent goes to the parent even when it has another owner; otherwise
    // the owner is taken.
    if (const auto* object = dynamic_cast<const TSceneObject*>(AComponent); object && object->Parent())
        return object->Parent();
    return AComponent->Owner();
}

TComponent* FindComponentUpwards(const TComponent* AComponent, const TMetaClass& AClass) {
    // The walk starts one step up, so AComponent itself is never returned.
    for (TComponent* c = UpwardOf(AComponent); c; c = UpwardOf(c))
        if (c->InheritsFrom(AClass)) return c;
    return nullptr;
}

TComponent* FindComponentUpwards(const TComponent* AComponent, const std::string& AName) {
    if (AName.empty()) return nullptr;
    for (TComponent* c = UpwardOf(AComponent); c; c = UpwardOf(c))
        if (SameText(c->Name(), AName)) return c;
    return nullptr;
}

// Only owners are followed, not parents; nullptr gives nullptr.
TComponent* FindTopOwner(TComponent* AComponent) {
    TComponent* top = AComponent;
    while (top && top->Owner()) top = top->Owner();
    return top;
}

namespace {

// The owner, or the parent of a scene object without owner.
const TComponent* OwnerOrParent(const TComponent* AComponent) {
    // The owner comes first here, the reverse of UpwardOf.
    if (AComponent->Owner()) return AComponent->Owner();
    const auto* object = dynamic_cast<const TSceneObject*>(AComponent);
    return object ? object->Parent() : nullptr;
}

bool IsNameTaken(const TComponent& AComponent, const std::string& AName) {
    if (AName.empty()) return false;
    // A global component of that name counts as taken unless it is AComponent itself.
    if (const TComponent* global = TComponent::FindGlobalComponent(AName); global && global != &AComponent) return true;
    // Ten thousand levels up is a cycle, not a tree.
    int depth = 0;
    for (const TComponent* c = &AComponent; c && depth < 10000; c = OwnerOrParent(c), ++depth) {
        // On each level, a component owned by c under this name takes the name, unless it is
        // AComponent itself.
        if (const TComponent* holder = c->FindComponent(AName); holder && holder != &AComponent) return true;
    }
    return false;
}

} // namespace

// For example, if "Bone" is taken, "Bone_1" is tried next, then "Bone_1_1", and so on.
std::string FreeComponentName(const TComponent& AComponent, const std::string& AId) {
    std::string name = SanitizeComponentName(AId);
    while (IsNameTaken(AComponent, name)) name += "_1";
    return name;
}

} // namespace velodra
