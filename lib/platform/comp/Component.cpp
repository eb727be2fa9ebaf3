/*
 * Implements the component ownership tree, component names, a process-wide table of global
 * components and two-way free notifications. InsertComponent and RemoveComponent keep each child's
 * FOwner and its owner's FComponents in step. Every change to name, owner, global flag or
 * destroying state goes through UpdateGlobalEntry, so the global table follows them. The
 * destructor runs in a fixed order: mark the subtree destroying, tell free-notification partners,
 * delete owned components, then leave the owner.
 */
#include "platform/comp/Component.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <mutex>

namespace velodra {

// TComponent is concrete and constructible from an owner, so its metaclass gets a virtual
// constructor, and its own RegisterProperties adds Name and Tag.
VELODRA_IMPLEMENT_CLASS(TComponent, "Platform.Component")

namespace {

// The global components in the order they became global.
struct TGlobalTable {
    // Guards Components; UpdateGlobalEntry and FindGlobalComponent take it.
    std::mutex Lock;
    std::vector<TComponent*> Components;
};

// A function-local static is built on first use, so it exists before the first component becomes
// global.
TGlobalTable& GlobalTable() {
    static TGlobalTable table;
    return table;
}

// ASCII ranges only, so the result never depends on the locale.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

} // namespace

void TComponent::RegisterProperties(TPropertyRegistrar<TComponent>& R) {
    R.Add("Name", &TComponent::Name, &TComponent::SetName);
    // Tag is a plain field, so lambdas serve as getter and setter; setting it through the property
    // fires nothing.
    R.Add("Tag", [](TComponent& c) { return c.Tag; }, [](TComponent& c, std::int64_t v) { c.Tag = v; });
}

TComponent::TComponent(TComponent* AOwner) {
    // This runs inside the base constructor, so the owner's opInsert Notification sees the
    // component before any subclass constructor has run. It throws only when the owner is being
    // destroyed, since a new component has no name or owner yet.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Destroying comes first so the whole subtree is flagged and out of the global table before
    // partners or owners are told anything.
    Destroying();
    NotifyFreeNotifies();
    DestroyComponents();
    // FOwner is already null when the owner's DestroyComponents deleted this component, so only a
    // component deleted on its own leaves its owner, which then gets opRemove.
    if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int AIndex) const {
    if (AIndex < 0 || AIndex >= ComponentCount()) {
        throw EArgumentOutOfRangeException(Format("component index %d out of range (%d components)", AIndex,
                                                  ComponentCount()));
    }
    return FComponents[static_cast<std::size_t>(AIndex)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    const auto& list = FOwner->FComponents;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool TComponent::IsOwnedBy(const TComponent* AComponent) const {
    // Walks the owner chain upwards; InsertComponent uses it to refuse ownership cycles.
    for (const TComponent* o = FOwner; o; o = o->FOwner) {
        if (o == AComponent) return true;
    }
    return false;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // Inserting a component its owner already holds is a no-op and sends no notification.
    if (!AComponent || AComponent->FOwner == this) return;
    if (AComponent == this || IsOwnedBy(AComponent)) {
        throw EComponentError(Format("%s cannot own itself or one of its owners", ClassName()));
    }
    if (IsDestroying()) {
        throw EComponentError(Format("cannot insert a component into %s \"%s\" while it is destroyed", ClassName(),
                                     FName));
    }
    // Every check comes before any change, so a throw leaves both the old and new owner untouched.
    // The name test ignores case.
    if (!AComponent->FName.empty() && FindComponent(AComponent->FName)) {
        throw EComponentError(Format("a component named \"%s\" already exists", AComponent->FName));
    }
    // The old owner hears opRemove before this owner hears opInsert.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    // Gaining an owner drops a named component that is not marked global from the global table.
    AComponent->UpdateGlobalEntry();
    Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    if (!IsDestroying()) Notification(AComponent, TOperation::opRemove);
    // The handler may have taken the component elsewhere already.
    if (AComponent->FOwner != this) return;
    std::erase(FComponents, AComponent);
    AComponent->FOwner = nullptr;
    AComponent->UpdateGlobalEntry();
}

void TComponent::DestroyComponents() {
    // Re-read the list each turn: a destructor may delete or take away other owned components.
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        FComponents.pop_back();
        // Clearing FOwner before the delete keeps the child's destructor from calling
        // RemoveComponent and notifying this dying owner.
        last->FOwner = nullptr;
        delete last;
    }
}

void TComponent::SetName(const std::string& AName) {
    // The comparison is exact, so renaming "Button1" to "button1" is still validated.
    // FindComponent then finds this component itself, which is why the duplicate test skips it.
    if (AName == FName) return;
    if (!IsValidComponentName(AName)) {
        throw EComponentError(Format("\"%s\" is not a valid component name", AName));
    }
    if (FOwner && !AName.empty()) {
        const TComponent* other = FOwner->FindComponent(AName);
        if (other && other != this) throw EComponentError(Format("a component named \"%s\" already exists", AName));
    }
    FName = AName;
    UpdateGlobalEntry();
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents) {
        if (SameText(c->FName, AName)) return c;
    }
    return nullptr;
}

bool TComponent::IsValidComponentName(std::string_view AName) {
    // An empty name is valid and means unnamed.
    if (AName.empty()) return true;
    if (!IsIdentStart(AName.front())) return false;
    return std::all_of(AName.begin(), AName.end(), IsIdentChar);
}

void TComponent::SetGlobal(bool AValue) {
    FGlobal = AValue;
    UpdateGlobalEntry();
}

void TComponent::UpdateGlobalEntry() {
    // Example: a named owned component that is not global is not wanted, a named one without owner
    // is, and anything being destroyed is not. FInGlobalTable caches membership, so the lock is
    // taken only when it changes.
    const bool wanted = !FName.empty() && (FGlobal || !FOwner) && !IsDestroying();
    if (wanted == FInGlobalTable) return;
    TGlobalTable& table = GlobalTable();
    std::lock_guard guard(table.Lock);
    if (wanted) table.Components.push_back(this);
    else std::erase(table.Components, this);
    FInGlobalTable = wanted;
}

TComponent* TComponent::FindGlobalComponent(std::string_view AName) {
    if (AName.empty()) return nullptr;
    TGlobalTable& table = GlobalTable();
    std::lock_guard guard(table.Lock);
    // Global names are not checked for uniqueness, so the earliest entry of that name wins.
    for (TComponent* c : table.Components) {
        if (SameText(c->FName, AName)) return c;
    }
    return nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    // Both lists skip duplicates, so a pair is linked at most once each way.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
    }
    auto& other = AComponent->FFreeNotifies;
    if (std::find(other.begin(), other.end(), this) == other.end()) other.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    std::erase(FFreeNotifies, AComponent);
    std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::NotifyFreeNotifies() {
    // One partner at a time: a handler may delete other partners, which then unlink themselves.
    while (!FFreeNotifies.empty()) {
        TComponent* partner = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // The partner forgets this component before its handler runs. If the handler deletes the
        // partner, the partner's own destructor then does not call back here.
        std::erase(partner->FFreeNotifies, this);
        partner->Notification(this, TOperation::opRemove);
    }
}

void TComponent::Notification(TComponent* AComponent, TOperation AOperation) {
    // Pass it on to everything owned here; the list may shrink while the handlers run.
    for (std::size_t i = FComponents.size(); i-- > 0;) {
        if (i >= FComponents.size()) continue;
        TComponent* c = FComponents[i];
        if (c != AComponent) c->Notification(AComponent, AOperation);
    }
}

void TComponent::SetComponentStateFlag(TComponentStateFlag AFlag, bool AOn) {
    // csDestroying is set only through Destroying and is never cleared here.
    if (AFlag == TComponentStateFlag::csDestroying) {
        if (AOn) Destroying();
        return;
    }
    if (AOn) FState.Include(AFlag);
    else FState.Exclude(AFlag);
}

void TComponent::Loaded() { FState.Exclude(TComponentStateFlag::csLoading); }

void TComponent::Destroying() {
    if (IsDestroying()) return;
    FState.Include(TComponentStateFlag::csDestroying);
    UpdateGlobalEntry();
    // Each owned component returns early if it is already flagged.
    for (TComponent* c : FComponents) c->Destroying();
}

} // namespace velodra
