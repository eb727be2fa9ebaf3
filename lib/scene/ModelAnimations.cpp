// TVelodraModel: its animation manager, the named key animations that deep searches find first,
// and the frames of cached animations.
#include "scene/Model.hpp"

#include "defs/Interpolators.hpp"
#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"
#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/PropertyKeyAnimation.hpp"

namespace velodra {

// An existing manager is emptied rather than replaced, so the object that holds the animations
// stays the same across Clear; only a first call creates one and marks it as a sub-component of
// the model.
void TVelodraModel::InitAnimationManager() {
    if (FAnimationManager) {
        FAnimationManager->Clear();
        return;
    }
    FAnimationManager = new TVelodraAnimationManager(this);
    FAnimationManager->SetSubComponent(true);
}

void TVelodraModel::FreeAnimationManager() {
    TVelodraAnimationManager* manager = FAnimationManager;
    // The field is cleared before the delete, so it never points at a manager that is being freed,
    // and a second call finds nullptr and deletes nothing.
    FAnimationManager = nullptr;
    delete manager;
}

void TVelodraModel::InitSubComponents() {
    InitInterpolators();
    InitAnimationManager();
    InitWireframeMaterial();
}

std::string TVelodraModel::CurrentAnimationName() const {
    return FAnimationManager ? FAnimationManager->CurrentAnimationName() : std::string();
}

void TVelodraModel::SetCurrentAnimationName(const std::string& AValue) {
    // Without a manager, or with an empty one, the name is dropped: nothing keeps it for
    // animations loaded later.
    if (FAnimationManager && !FAnimationManager->Animations().empty()) FAnimationManager->PlayAnimation(AValue);
}

TMeshBufferObject* TVelodraModel::CurrentAnimationFrame(const TMeshDef& ADef) const {
    // nullptr when there is no manager, no current animation, or nothing cached for ADef in the
    // current animation.
    TVelodraAnimation* current = FAnimationManager ? FAnimationManager->Current() : nullptr;
    return current ? current->GetCurrentCachedFrame(&ADef) : nullptr;
}

// ---- named key animations ----

void TVelodraModel::AddInterpolator(const std::string& AName, TPropertyKeyAnimation* AInterpolator) {
    // A taken name raises before anything is stored, so the interpolator registered first under a
    // name keeps it.
    if (FInterpolators.contains(AName))
        throw Exception(Format("interpolator %s already exists in %s", AName, QualifiedName()));
    FInterpolators.emplace(AName, AInterpolator);
    // A nullptr entry is stored but asks for no notification; a real one tells the model when it
    // goes, which is how it leaves the map.
    if (AInterpolator) AInterpolator->FreeNotification(this);
}

TPropertyKeyAnimation* TVelodraModel::FindInterpolator(const std::string& AName) const {
    const auto it = FInterpolators.find(AName);
    return it == FInterpolators.end() ? nullptr : it->second;
}

TPropertyKeyAnimation* TVelodraModel::FindInterpolatorByDef(const TCustomDef* ADef) const {
    if (!ADef) return nullptr;
    // A linear scan in name order: when several interpolators share ADef, the one whose name sorts
    // first wins.
    for (const auto& [name, interpolator] : FInterpolators)
        if (interpolator && interpolator->Def() == ADef) return interpolator;
    return nullptr;
}

TComponent* TVelodraModel::FindControlByDeepSearch(const std::string& AName) {
    if (TPropertyKeyAnimation* interpolator = FindInterpolator(AName)) return interpolator;
    return TVelodraMesh::FindControlByDeepSearch(AName);
}

TComponent* TVelodraModel::FindControlByDefDeepSearch(const TCustomDef* ADef) {
    if (TPropertyKeyAnimation* interpolator = FindInterpolatorByDef(ADef)) return interpolator;
    return TVelodraMesh::FindControlByDefDeepSearch(ADef);
}

void TVelodraModel::FindControlsByDeepSearch(const std::string& AName, TControlSearchResult* AResult) {
    // An empty name returns before AResult is checked, so a nullptr result list raises only for a
    // non-empty name.
    if (AName.empty()) return;
    if (!AResult) throw Exception("result list not assigned");
    // The interpolator goes into the result ahead of the matches the mesh adds.
    if (TPropertyKeyAnimation* interpolator = FindInterpolator(AName)) AResult->emplace(interpolator, false);
    TVelodraMesh::FindControlsByDeepSearch(AName, AResult);
}

} // namespace velodra
