#pragma once
// Components: objects that form an ownership tree. An owner deletes what it owns (`new TX(AOwner)`);
// a deleted component leaves its owner. Plain references between components stay safe through free
// notifications: A->FreeNotification(B) links A and B so that when either is deleted the other gets
// Notification(deleted, opRemove) and can clear its pointer. Notification arrives from the deleted
// component's destructor: compare the pointer, do not call into it.
#include "platform/comp/Object.hpp"
#include "platform/core/Exceptions.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velodra {

template <class C> class TPropertyRegistrar;

enum class TOperation : std::uint8_t { opInsert, opRemove };

enum class TComponentStateFlag : std::uint8_t {
    csLoading,    // being built from a stored description; cleared by Loaded
    csReading,    // its properties are being read from a stored description
    csDestroying, // its destruction has begun (set on everything it owns as well)
    csDesigning,  // in a designer; never set at run time
};

class TComponentState {
public:
    constexpr bool Contains(TComponentStateFlag AFlag) const { return (FBits & Bit(AFlag)) != 0; }
    constexpr void Include(TComponentStateFlag AFlag) { FBits = static_cast<std::uint8_t>(FBits | Bit(AFlag)); }
    constexpr void Exclude(TComponentStateFlag AFlag) { FBits = static_cast<std::uint8_t>(FBits & ~Bit(AFlag)); }
    constexpr bool Empty() const { return FBits == 0; }

private:
    static constexpr std::uint8_t Bit(TComponentStateFlag AFlag) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(AFlag));
    }
    std::uint8_t FBits = 0;
};

// A component used against the component rules (invalid or duplicate name, ownership cycle).
class EComponentError : public Exception {
public:
    explicit EComponentError(const std::string& AMessage) : Exception(AMessage) {}
};

class TComponent : public TObject {
    VELODRA_CLASS(TComponent, TObject)
public:
    // AOwner (may be nullptr) takes ownership.
    explicit TComponent(TComponent* AOwner);
    // Marks itself destroying, notifies its free-notification partners, deletes what it owns (the
    // last first) and leaves its owner. Hooks called on the way must not throw.
    ~TComponent() override;

    static void RegisterProperties(TPropertyRegistrar<TComponent>& R);

    // Ownership.
    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    // EArgumentOutOfRangeException for an index outside 0..ComponentCount-1.
    TComponent* Components(int AIndex) const;
    const std::vector<TComponent*>& ComponentList() const { return FComponents; }
    // Position in the owner's list; -1 without owner.
    int ComponentIndex() const;
    // Takes AComponent over from its current owner. Raises EComponentError (and changes nothing) when
    // AComponent is this component or one of its owners, when its name is taken among the components
    // owned here, or when this component is being destroyed.
    void InsertComponent(TComponent* AComponent);
    // Releases AComponent without deleting it; harmless when it is not owned here.
    void RemoveComponent(TComponent* AComponent);
    // Deletes every owned component, the last first.
    void DestroyComponents();

    // Names: empty, or an identifier (ASCII letter or "_", then letters, digits, "_"), unique among the
    // components of the same owner without regard to case.
    const std::string& Name() const { return FName; }
    // Raises EComponentError for an invalid name or one taken by another component of the owner.
    virtual void SetName(const std::string& AName);
    // The owned component of that name (without regard to case); nullptr for none or an empty name.
    TComponent* FindComponent(std::string_view AName) const;
    static bool IsValidComponentName(std::string_view AName);

    // Global components: the named components without owner, and those marked global (a form, say).
    bool IsGlobal() const { return FGlobal; }
    void SetGlobal(bool AValue);
    // The first global component of that name (without regard to case), or nullptr.
    static TComponent* FindGlobalComponent(std::string_view AName);
    static bool GlobalComponentNameExists(std::string_view AName) { return FindGlobalComponent(AName) != nullptr; }

    // Free notifications, both ways: when either of the two is deleted the other is told.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);
    // Told when AComponent is inserted into or removed from this component's owned list (and passed
    // on to everything this component owns), and when a free-notification partner is deleted.
    // Overrides call the inherited one.
    virtual void Notification(TComponent* AComponent, TOperation AOperation);

    // State.
    const TComponentState& ComponentState() const { return FState; }
    bool IsDestroying() const { return FState.Contains(TComponentStateFlag::csDestroying); }
    // For the description reader and designers; csDestroying, once set, stays.
    void SetComponentStateFlag(TComponentStateFlag AFlag, bool AOn);
    // Called after the component was built from a stored description; clears csLoading.
    virtual void Loaded();
    // Sets csDestroying on this component and everything it owns. The destructor calls it; a subclass
    // whose destructor relies on the flag calls it first thing.
    void Destroying();

    // Whether the description writer stores the component (runtime-built objects are not stored).
    bool Stored() const { return FStored; }
    void SetStored(bool AValue) { FStored = AValue; }
    // A sub-component is stored as part of its owner.
    bool IsSubComponent() const { return FSubComponent; }
    void SetSubComponent(bool AValue) { FSubComponent = AValue; }

    std::int64_t Tag = 0;
    void* TagObject = nullptr; // a plain reference for the user, never owned

private:
    void UpdateGlobalEntry();
    void NotifyFreeNotifies();
    bool IsOwnedBy(const TComponent* AComponent) const;

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::string FName;
    TComponentState FState;
    bool FStored = true;
    bool FSubComponent = false;
    bool FGlobal = false;
    bool FInGlobalTable = false;
};

} // namespace velodra
