/*
 * Holds a model's animations as an ordered list of (id, animation) pairs and tracks which one is
 * current. Adding, replacing and extracting edit the list. Playing goes through PlayAnimation,
 * which makes an animation current and starts it. The manager asks each animation it registers or
 * makes current for free notification, so Notification can drop the pointers when that animation
 * is removed. Clear and the destructor free every animation the manager registered or owns.
 */
#include "scene/AnimationManager.hpp"

#include "defs/AnimationDefs.hpp"
#include "platform/anim/Animation.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Log.hpp"
#include "scene/Animation.hpp"
#include "scene/ComponentSearch.hpp"
#include "scene/Mesh.hpp"

#include <algorithm>
#include <sstream>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraAnimationManager, "Velodra.Animation")

void TVelodraAnimationManager::RegisterProperties(TPropertyRegistrar<TVelodraAnimationManager>& R) {
    R.Add("CurrentAnimationName", [](TVelodraAnimationManager& m) { return m.CurrentAnimationName(); },
          [](TVelodraAnimationManager& m, const std::string& v) { m.SetCurrentAnimationName(v); });
}

// FMesh stays nullptr unless the owner is a TVelodraMesh.
TVelodraAnimationManager::TVelodraAnimationManager(TComponent* AOwner)
    : TComponent(AOwner), FMesh(dynamic_cast<TVelodraMesh*>(AOwner)) {}

TVelodraAnimationManager::~TVelodraAnimationManager() {
    // Clear deletes animations, and their removal notifications reach Forget while the manager is
    // already marked as destroying.
    Destroying();
    Clear();
}

TVelodraAnimationManager::TAnimationMap::const_iterator
TVelodraAnimationManager::Find(const TVelodraAnimation* AAnimation) const {
    // A linear search for the first entry holding AAnimation. The same animation may sit under
    // several ids.
    return std::find_if(FAnimations.begin(), FAnimations.end(), [&](const auto& e) { return e.second == AAnimation; });
}

// ---- the map ----

TVelodraAnimation* TVelodraAnimationManager::GetAnimation(const std::string& AId) const {
    const auto it = std::find_if(FAnimations.begin(), FAnimations.end(), [&](const auto& e) { return e.first == AId; });
    return it == FAnimations.end() ? nullptr : it->second;
}

TVelodraAnimation* TVelodraAnimationManager::GetAnimation(const TAnimationDef* ADef) const {
    return ADef ? GetAnimation(ADef->Id) : nullptr;
}

TVelodraAnimation* TVelodraAnimationManager::AddAnimation(const std::string& AId, TVelodraAnimation* AAnimation) {
    // An occupied id is never overwritten. A null AAnimation also returns nullptr, but nothing is
    // added then.
    if (TVelodraAnimation* existing = GetAnimation(AId)) return existing;
    if (!AAnimation) return nullptr;
    FAnimations.emplace_back(AId, AAnimation);
    // Lets Notification/Forget drop the entry when the animation is removed.
    AAnimation->FreeNotification(this);
    return nullptr;
}

void TVelodraAnimationManager::ReplaceAnimation(const std::string& AId, TVelodraAnimation* AAnimation) {
    if (!AAnimation) return;
    const auto it = std::find_if(FAnimations.begin(), FAnimations.end(), [&](const auto& e) { return e.first == AId; });
    if (it == FAnimations.end()) {
        AddAnimation(AId, AAnimation);
        return;
    }
    TVelodraAnimation* previous = it->second;
    if (previous == AAnimation) return;
    it->second = AAnimation;
    AAnimation->FreeNotification(this);
    // Keeps FCurrent from pointing at an animation that is about to be deleted.
    if (FCurrent == previous) FCurrent = nullptr;
    // Unless it is registered under another id as well.
    if (Find(previous) == FAnimations.end()) delete previous;
}

void TVelodraAnimationManager::ExtractAnimation(const TVelodraAnimation* AAnimation) {
    // Removes every entry holding AAnimation, whatever its id.
    std::erase_if(FAnimations, [&](const auto& e) { return e.second == AAnimation; });
}

TVelodraAnimation* TVelodraAnimationManager::GetFirstAnimation() const {
    return FAnimations.empty() ? nullptr : FAnimations.front().second;
}

TVelodraAnimation* TVelodraAnimationManager::GetLastAnimation() const {
    return FAnimations.empty() ? nullptr : FAnimations.back().second;
}

void TVelodraAnimationManager::Clear() {
    FCurrent = nullptr;
    while (!FAnimations.empty()) {
        // Extracting all entries of the last animation before deleting it means an animation held
        // under two ids is deleted once.
        TVelodraAnimation* animation = FAnimations.back().second;
        ExtractAnimation(animation);
        delete animation;
    }
    // Animations made for this manager but never registered (a second one of the same id).
    for (std::size_t i = ComponentList().size(); i-- > 0;) {
        // Deleting a component can shrink ComponentList by more than one, so the index is checked
        // against the current size again.
        if (i >= ComponentList().size()) continue;
        if (auto* animation = dynamic_cast<TVelodraAnimation*>(ComponentList()[i])) delete animation;
    }
}

void TVelodraAnimationManager::Forget(const TComponent* AComponent) {
    if (FCurrent == AComponent) FCurrent = nullptr;
    std::erase_if(FAnimations, [&](const auto& e) { return e.second == AComponent; });
}

void TVelodraAnimationManager::Notification(TComponent* AComponent, TOperation AOperation) {
    if (AOperation == TOperation::opRemove && AComponent) Forget(AComponent);
    TComponent::Notification(AComponent, AOperation);
}

// ---- the current animation ----

TVelodraAnimation* TVelodraAnimationManager::Current() {
    // The first animation, once picked here, stays current even if the list order changes later.
    if (!FCurrent) FCurrent = GetFirstAnimation();
    return FCurrent;
}

void TVelodraAnimationManager::SetCurrent(TVelodraAnimation* AValue) {
    // Making the current animation current again does not stop it.
    if (FCurrent && FCurrent != AValue) FCurrent->Stop();
    FCurrent = AValue;
    if (AValue) AValue->FreeNotification(this);
}

std::string TVelodraAnimationManager::CurrentAnimationName() {
    TVelodraAnimation* current = Current();
    return current ? current->Id() : std::string();
}

// ---- playing ----

TVelodraAnimation* TVelodraAnimationManager::PlayAnimation(TVelodraAnimation* AAnimation) {
    if (!AAnimation) return nullptr;
    if (AAnimation == Current()) {
        // A running current animation is left as it is. A stopped or paused one is stopped and
        // started again from time 0.
        if (!AAnimation->IsRunning()) {
            AAnimation->Stop();
            AAnimation->Start();
        }
        return AAnimation;
    }
    // An animation that is not in the list is not played unless it is already current.
    if (Find(AAnimation) == FAnimations.end()) return nullptr;
    SetCurrent(AAnimation);
    AAnimation->Start();
    return AAnimation;
}

TVelodraAnimation* TVelodraAnimationManager::PlayAnimation(const std::string& AId) {
    // When the current animation's definition id is AId, that animation is played, even if the
    // list holds another animation under AId.
    if (TVelodraAnimation* current = Current(); current && current->Id() == AId) return PlayAnimation(current);
    return PlayAnimation(GetAnimation(AId));
}

TVelodraAnimation* TVelodraAnimationManager::PlayNextAnimation() {
    // Checks FCurrent rather than Current(), so no first animation is picked as a side effect.
    // Example: for [A,B,C] with nothing chosen, A plays.
    if (!FCurrent) return PlayAnimation(GetFirstAnimation());
    auto it = Find(FCurrent);
    if (it == FAnimations.end()) return nullptr;
    ++it;
    // Example: for [A,B,C] with C current, the step wraps around to A.
    return PlayAnimation(it == FAnimations.end() ? GetFirstAnimation() : it->second);
}

TVelodraAnimation* TVelodraAnimationManager::PlayPreviousAnimation() {
    if (!FCurrent) return PlayAnimation(GetLastAnimation());
    auto it = Find(FCurrent);
    if (it == FAnimations.end()) return nullptr;
    // Example: for [A,B,C] with A current, the step wraps around to C.
    return PlayAnimation(it == FAnimations.begin() ? GetLastAnimation() : std::prev(it)->second);
}

// ---- class operations ----

bool TVelodraAnimationManager::ForceStep(double AMinDeltaTime) { return TAnimation::ForceStep(AMinDeltaTime); }

void TVelodraAnimationManager::LogComponentHierarchy(TComponent* AComponent) {
    // Logs each line of the hierarchy text as its own debug entry.
    std::istringstream lines(ComponentHierarchyText(AComponent));
    for (std::string line; std::getline(lines, line);) DebugLog(line);
}

} // namespace velodra
