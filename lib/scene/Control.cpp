/*
 * The scene control that keeps a registry of named child controls, on top of the component tree.
 * Names enter through SetQualifiedName and AddControl and leave on deletion, through free
 * notification. Deep searches by name or definition walk these registries, so registering a
 * control in itself or below itself is refused. Moves, duplication, name uniqueness and the
 * pluggable scene duplicator complete the class.
 */
#include "scene/Control.hpp"

#include "context/Context.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Guid.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraControl, "Velodra.Control")

namespace {

// How many generated names SetName tries before giving up.
constexpr int UniqueNameAttempts = 11;

// The duplicator is process-wide, shared by every control, and guarded by this mutex.
struct TDuplicatorSlot {
    std::mutex Lock;
    TSceneDuplicator Duplicator;
};

// A function-local static is constructed on first use, and that initialization is thread-safe.
TDuplicatorSlot& DuplicatorSlot() {
    static TDuplicatorSlot slot;
    return slot;
}

} // namespace

void TVelodraControl::RegisterProperties(TPropertyRegistrar<TVelodraControl>& R) {
    R.Add("QualifiedName", &TVelodraControl::QualifiedName, &TVelodraControl::SetQualifiedName);
    R.Add("FrustumCullingCheck", &TVelodraControl::FrustumCullingCheck, &TVelodraControl::SetFrustumCullingCheck);
}

// Controls start opaque, so Render changes no depth state until opacity is turned off.
TVelodraControl::TVelodraControl(TComponent* AOwner) : TControl3D(AOwner) { SetOpaque(true); }

// The parent's registry entry goes only when this key still maps to this control.
TVelodraControl::~TVelodraControl() {
    Destroying();
    if (auto* parent = dynamic_cast<TVelodraControl*>(Parent())) {
        // Only this control's own entry: the key may stand for another control.
        if (parent->FControls.TryGetValue(FQualifiedName) == this) parent->RemoveControl(FQualifiedName);
    }
    // Entries in other registries go when ~TComponent announces the deletion (see Notification).
    FControls.Clear();
}

// The new key is added before the old one is removed. AddControl raises for a key another control
// holds or for a loop; the old entry and name then stay unchanged.
void TVelodraControl::SetQualifiedName(const std::string& AValue) {
    if (AValue == FQualifiedName) return;
    if (auto* parent = dynamic_cast<TVelodraControl*>(Parent())) {
        if (!AValue.empty() && parent->FControls.TryGetValue(AValue) != this) parent->AddControl(AValue, this);
        if (parent->FControls.TryGetValue(FQualifiedName) == this) parent->RemoveControl(FQualifiedName);
    }
    FQualifiedName = AValue;
}

void TVelodraControl::Render() {
    // A non-opaque control that writes depth is drawn with depth test on, depth writes off and
    // both faces, before the base class draws it.
    if (!Opaque() && ZWrite()) {
        if (auto* context = dynamic_cast<TVelodraContext*>(GetContext())) {
            context->SetContextStates({TContextState::csZTestOn, TContextState::csZWriteOff, TContextState::csAllFace});
        }
    }
    TControl3D::Render();
}

void TVelodraControl::ParentChanged() {
    TControl3D::ParentChanged();
    DoParentChanged(Parent());
}

void TVelodraControl::Notification(TComponent* AComponent, TOperation AOperation) {
    TControl3D::Notification(AComponent, AOperation);
    // Registered controls are linked by free notification; leaving an owner is no reason to leave
    // a registry, being deleted is.
    if (AOperation == TOperation::opRemove && AComponent && AComponent->IsDestroying()) {
        FControls.RemoveComponent(AComponent);
    }
}

// Registry ----------------------------------------------------------------------------------------

std::string TVelodraControl::GetControlName(const TVelodraControl* AControl) const {
    // A linear scan: the first entry for the control gives the name, and an empty string means it
    // is not registered.
    for (const TControlRegistry::TEntry& entry : FControls) {
        if (entry.Control == AControl) return entry.Name;
    }
    return {};
}

// Depth first over registry entries. The seen set makes shared entries and loops end, and AFrom ==
// ATarget counts as reached.
bool TVelodraControl::RegistryReaches(const TVelodraControl* AFrom, const TVelodraControl* ATarget) {
    std::vector<const TVelodraControl*> pending{AFrom};
    std::unordered_set<const TVelodraControl*> seen{AFrom};
    while (!pending.empty()) {
        const TVelodraControl* control = pending.back();
        pending.pop_back();
        if (control == ATarget) return true;
        for (const TControlRegistry::TEntry& entry : control->FControls) {
            if (seen.insert(entry.Control).second) pending.push_back(entry.Control);
        }
    }
    return false;
}

// The checks run in this order: no control, a duplicate key, then a loop. Only then is the control
// added, with itself as identity, and watched so that its deletion removes the entry.
void TVelodraControl::AddControl(const std::string& AName, TVelodraControl* AControl) {
    if (!AControl) throw Exception(Format("TVelodraControl.AddControl - no control given for \"%s\"", AName));
    if (FControls.ContainsKey(AName)) {
        throw Exception(Format("control \"%s\" already exists in %s", AName, FQualifiedName));
    }
    // Deep searches walk the registries: a loop would never end.
    if (RegistryReaches(AControl, this)) {
        throw Exception(Format("control \"%s\" cannot be registered in itself or below itself", AName));
    }
    FControls.Add(AName, AControl, AControl);
    AControl->FreeNotification(this);
}

void TVelodraControl::RemoveControl(const std::string& AName) { FControls.Remove(AName); }

void TVelodraControl::RemoveControl(const TVelodraControl* AControl) { FControls.RemoveComponent(AControl); }

// Every check runs before anything changes. The registry name moves along unless the new owner is
// this control, and an unregistered control has no name to move.
void TVelodraControl::MoveControlTo(TVelodraControl* AControl, TVelodraControl* ANewOwner) {
    if (!AControl) return;
    if (!ANewOwner) throw Exception("TVelodraControl.MoveControlTo - no new owner given");
    if (AControl == ANewOwner || ANewOwner->HasAncestor(AControl)) {
        throw EComponentError(
            Format("%s \"%s\" cannot be moved below itself", AControl->ClassName(), AControl->Name()));
    }
    const std::string name = ANewOwner == this ? std::string() : GetControlName(AControl);
    if (!name.empty()) {
        const TVelodraControl* present = ANewOwner->FControls.TryGetValue(name);
        if (present && present != AControl) {
            throw Exception(Format("control \"%s\" already exists in %s", name, ANewOwner->FQualifiedName));
        }
        // A name the new owner already holds for AControl needs no loop check, since it is not
        // added again.
        if (!present && RegistryReaches(AControl, ANewOwner)) {
            throw Exception(Format("control \"%s\" cannot be registered in itself or below itself", name));
        }
    }
    ANewOwner->InsertComponent(AControl); // the last check; it changes nothing when it raises
    if (!name.empty()) {
        // An existing entry for the same control is reused; the entry here is dropped either way.
        if (!ANewOwner->FControls.ContainsKey(name)) ANewOwner->AddControl(name, AControl);
        RemoveControl(name);
    }
    // The scene parent follows the owner only after both registries agree.
    AControl->SetParent(ANewOwner);
}

// Searches ----------------------------------------------------------------------------------------

TComponent* TVelodraControl::FindControlByDeepSearch(const std::string& AName) {
    // Each level checks its own keys first, then descends into its entries in order, so a name
    // close to the top wins.
    if (AName.empty()) return nullptr;
    if (TVelodraControl* hit = FControls.TryGetValue(AName)) return hit;
    for (const TControlRegistry::TEntry& entry : FControls) {
        if (TComponent* found = entry.Control->FindControlByDeepSearch(AName)) return found;
    }
    return nullptr;
}

// Definitions are compared at three depths in turn: this control, its direct entries, then each
// entry's subtree.
TComponent* TVelodraControl::FindControlByDefDeepSearch(const TCustomDef* ADef) {
    if (!ADef) return nullptr;
    if (Def == ADef) return this;
    for (const TControlRegistry::TEntry& entry : FControls) {
        if (entry.Control->Def == ADef) return entry.Control;
    }
    for (const TControlRegistry::TEntry& entry : FControls) {
        if (TComponent* found = entry.Control->FindControlByDefDeepSearch(ADef)) return found;
    }
    return nullptr;
}

// An empty name returns before the null result check, so it never raises.
void TVelodraControl::FindControlsByDeepSearch(const std::string& AName, TControlSearchResult* AResult) {
    if (AName.empty()) return;
    if (!AResult) throw Exception("result list not assigned");
    for (const TControlRegistry::TEntry& entry : FControls) {
        // A control reached twice keeps what it was found as first.
        if (entry.Name == AName) AResult->emplace(entry.Control, false);
        else if (entry.Control->ReferencedName() == AName) AResult->emplace(entry.Control, true);
        // The search descends even below a match, so controls further down with the same name are
        // found too.
        entry.Control->FindControlsByDeepSearch(AName, AResult);
    }
}

// Boxes -------------------------------------------------------------------------------------------

TBoundingBox TVelodraControl::GetBoundingBox() const { return GetLocalBounds(); }

// The local box, in the control's own space, is carried into world space by the absolute matrix.
TBoundingBox TVelodraControl::GetAbsoluteBoundingBox() const { return GetBoundingBox().Transform(AbsoluteMatrix()); }

// Copies ------------------------------------------------------------------------------------------

TComponent* TVelodraControl::Duplicate(TComponent* AOwner, bool AAsProxy) {
    // The duplicator is copied under the lock and called outside it, so a duplicator that
    // duplicates again or swaps the duplicator does not block on the mutex.
    if (AAsProxy) throw Exception("TVelodraControl.Duplicate - proxy objects are not supported");
    TSceneDuplicator duplicator;
    {
        TDuplicatorSlot& slot = DuplicatorSlot();
        std::lock_guard lock(slot.Lock);
        duplicator = slot.Duplicator;
    }
    if (!duplicator) throw Exception("TVelodraControl.Duplicate - no scene duplicator installed");
    return duplicator(*this, AOwner);
}

// Returns the duplicator it replaces, so a caller can put it back later.
TSceneDuplicator TVelodraControl::SetSceneDuplicator(TSceneDuplicator ADuplicator) {
    TDuplicatorSlot& slot = DuplicatorSlot();
    std::lock_guard lock(slot.Lock);
    std::swap(slot.Duplicator, ADuplicator);
    return ADuplicator;
}

// Entries are remapped through their identity. A source control without a copy is warned about and
// skipped, and AddControl still raises for duplicate keys or loops among the copies.
void TVelodraControl::DoDuplicate(const TVelodraControl& ASource, const TDuplicateMap& AMap) {
    FControls.Clear();
    for (const TControlRegistry::TEntry& entry : ASource.FControls) {
        const auto it = AMap.find(entry.Identity);
        auto* copy = it == AMap.end() ? nullptr : dynamic_cast<TVelodraControl*>(it->second);
        if (!copy) {
            DebugLog(TLogLevel::Warning, Format("<WARNING> TVelodraControl.DoDuplicate - cannot find duplicated control %s", entry.Name));
            continue;
        }
        AddControl(entry.Name, copy);
    }
}

// Owned components and names ----------------------------------------------------------------------

void TVelodraControl::DestroyComponentsButIgnoreClass(const std::vector<const TMetaClass*>& AKeep) {
    // Null classes in AKeep keep nothing; a component is kept when it inherits from any listed
    // class.
    const auto kept = [&AKeep](const TComponent* AComponent) {
        return std::any_of(AKeep.begin(), AKeep.end(),
                           [AComponent](const TMetaClass* c) { return c && AComponent->InheritsFrom(*c); });
    };
    // Look again after each deletion: a destructor may delete or take away other owned components.
    for (;;) {
        const std::vector<TComponent*>& owned = ComponentList();
        // Searching from the back deletes the most recently owned components first.
        const auto victim = std::find_if(owned.rbegin(), owned.rend(), [&](TComponent* c) { return !kept(c); });
        if (victim == owned.rend()) return;
        delete *victim;
    }
}

// A name is free when no other global component has it and no other component of the same owner
// does. Without an owner, only the global check applies.
bool TVelodraControl::IsNameFree(const std::string& AName) const {
    const TComponent* global = FindGlobalComponent(AName);
    if (global && global != this) return false;
    const TComponent* sibling = Owner() ? Owner()->FindComponent(AName) : nullptr;
    return !sibling || sibling == this;
}

// The class name without its leading "T", then "_" and a new GUID in hex.
std::string TVelodraControl::MakeUniqueComponentName() const {
    std::string base = ClassName();
    if (!base.empty() && base.front() == 'T') base.erase(0, 1);
    return base + "_" + TGUID::NewGuid().ToHexString();
}

// A taken name is replaced by generated ones; when all attempts are taken, the name stays as it
// was.
void TVelodraControl::SetName(const std::string& AName) {
    if (AName == Name()) return;
    if (IsNameFree(AName)) {
        TControl3D::SetName(AName);
        return;
    }
    for (int attempt = 0; attempt < UniqueNameAttempts; ++attempt) {
        const std::string candidate = MakeUniqueComponentName();
        if (IsNameFree(candidate)) {
            TControl3D::SetName(candidate);
            return;
        }
    }
}

} // namespace velodra
