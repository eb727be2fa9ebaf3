/*
 * Tests TComponent ownership trees, free-notification links, name rules and global lookup, state
 * flags, and class metadata through TMetaClass. TRefHolder records its lifetime in a caller-owned
 * set and holds one plain reference that a free-notification link keeps from dangling. TListener
 * logs each notification it receives, so tests can check what was reported and to whom. Components
 * are mostly created with new and left for their owners to delete.
 */
#include "platform/comp/ClassRegistration.hpp"
#include "platform/comp/Component.hpp"
#include "platform/scene/Control3D.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace velodra {
namespace {

// A component that keeps a plain reference to another and clears it when told of its removal.
class TRefHolder : public TComponent {
public:
    // The constructor inserts and the destructor erases, so the set holds exactly the live
    // holders. The set must outlive all of them.
    TRefHolder(TComponent* AOwner, std::set<const TComponent*>* AAlive) : TComponent(AOwner), FAlive(AAlive) {
        FAlive->insert(this);
    }
    ~TRefHolder() override { FAlive->erase(this); }

    // Withdrawing the link to the old target first stops that target from notifying this holder
    // after Ref has moved on.
    void SetRef(TComponent* ARef) {
        if (Ref) Ref->RemoveFreeNotification(this);
        Ref = ARef;
        if (Ref) Ref->FreeNotification(this);
    }
    void Notification(TComponent* AComponent, TOperation AOperation) override {
        TComponent::Notification(AComponent, AOperation);
        // Only removal of the current target clears Ref; other notifications leave it alone.
        if (AOperation == TOperation::opRemove && AComponent == Ref) Ref = nullptr;
    }

    TComponent* Ref = nullptr;

private:
    std::set<const TComponent*>* FAlive;
};

// Records the notifications it receives.
class TListener : public TComponent {
public:
    using TComponent::TComponent;
    void Notification(TComponent* AComponent, TOperation AOperation) override {
        TComponent::Notification(AComponent, AOperation);
        Log.emplace_back(AComponent, AOperation);
    }
    std::vector<std::pair<TComponent*, TOperation>> Log;
};

TEST(ComponentOwnership, OwnerDeletesWhatItOwnsAndADeletedComponentLeavesItsOwner) {
    std::set<const TComponent*> alive;
    auto* owner = new TRefHolder(nullptr, &alive);
    auto* a = new TRefHolder(owner, &alive);
    auto* b = new TRefHolder(owner, &alive);
    // Four holders in all: owner, a, b and a's child.
    new TRefHolder(a, &alive); // grandchild
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(a->Owner(), owner);
    EXPECT_EQ(b->ComponentIndex(), 1);

    // Deleting a also deletes its child, which leaves owner and b alive, so the count is 2.
    delete a; // takes its own component with it
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), b);
    EXPECT_EQ(alive.size(), 2u);
    // b has moved to index 0 after a left, so index 1 is now out of range.
    EXPECT_THROW(owner->Components(1), EArgumentOutOfRangeException);

    delete owner;
    EXPECT_TRUE(alive.empty());
}

TEST(ComponentOwnership, InsertComponentTransfersOwnershipAndRefusesCyclesAndNameClashes) {
    TComponent first(nullptr), second(nullptr);
    auto* c = new TComponent(&first);
    c->SetName("Child");
    // InsertComponent takes c from first and moves it to second.
    second.InsertComponent(c);
    EXPECT_EQ(c->Owner(), &second);
    EXPECT_EQ(first.ComponentCount(), 0);
    // The lookup ignores case: "child" finds "Child".
    EXPECT_EQ(second.FindComponent("child"), c);

    // c cannot take over its own owner.
    EXPECT_THROW(c->InsertComponent(&second), EComponentError);
    EXPECT_THROW(c->InsertComponent(c), EComponentError);

    // A name taken in the new owner: refused, nothing moves.
    auto* other = new TComponent(&first);
    other->SetName("CHILD");
    // "CHILD" clashes with "Child" because names compare without regard to case.
    EXPECT_THROW(second.InsertComponent(other), EComponentError);
    EXPECT_EQ(other->Owner(), &first);
    EXPECT_EQ(second.ComponentCount(), 1);

    second.RemoveComponent(other); // not owned there: harmless
    EXPECT_EQ(other->Owner(), &first);
    // Removing other leaves it without an owner, so the test must delete it itself. c is still
    // deleted by second when second leaves scope.
    first.RemoveComponent(other);
    EXPECT_EQ(other->Owner(), nullptr);
    delete other;
}

TEST(ComponentOwnership, OwnerIsToldOfInsertAndRemoveAndPassesItOnToWhatItOwns) {
    TListener owner(nullptr);
    auto* sibling = new TListener(&owner);
    auto* c = new TComponent(&owner);
    // Checked before back(), which must not be called on an empty log.
    ASSERT_FALSE(owner.Log.empty());
    EXPECT_EQ(owner.Log.back(), std::make_pair(c, TOperation::opInsert));
    // The sibling hears of c's insertion too, because the owner passes notifications on to what it
    // owns.
    EXPECT_EQ(sibling->Log.back(), std::make_pair(c, TOperation::opInsert));

    delete c;
    EXPECT_EQ(owner.Log.back(), std::make_pair(c, TOperation::opRemove));
    EXPECT_EQ(sibling->Log.back(), std::make_pair(c, TOperation::opRemove));
}

// Five components with plain references among them, deleted in every order: no reference may
// outlive its target (AddressSanitizer catches any use after free).
TEST(ComponentFreeNotification, ReferencesAreClearedWhateverTheDeletionOrder) {
    // 5! = 120 deletion orders, counted at the end.
    std::array<int, 5> order;
    std::iota(order.begin(), order.end(), 0);
    int cases = 0;
    do {
        std::set<const TComponent*> alive;
        auto* o1 = new TRefHolder(nullptr, &alive);
        auto* o2 = new TRefHolder(nullptr, &alive);
        auto* a = new TRefHolder(o1, &alive);
        auto* b = new TRefHolder(o2, &alive);
        // Ownership: o1 owns a, a owns c, o2 owns b. References form a cycle a to b to c to a,
        // plus o1 to b and o2 to o1, so every deletion clears some reference.
        auto* c = new TRefHolder(a, &alive);
        a->SetRef(b);
        b->SetRef(c);
        c->SetRef(a);
        o1->SetRef(b);
        o2->SetRef(o1);
        const std::array<TRefHolder*, 5> objects = {o1, o2, a, b, c};
        for (int index : order) {
            TRefHolder* victim = objects[static_cast<std::size_t>(index)];
            // For example, deleting o1 first also takes a and c, so their later turns are skipped.
            if (!alive.count(victim)) continue; // went with its owner
            delete victim;
            // After each deletion, every surviving holder's Ref must be null or still alive.
            for (TRefHolder* h : objects) {
                if (alive.count(h) && h->Ref) {
                    EXPECT_TRUE(alive.count(h->Ref)) << "dangling reference";
                }
            }
        }
        EXPECT_TRUE(alive.empty());
        ++cases;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(cases, 120);
}

TEST(ComponentFreeNotification, WorksBothWaysAndCanBeWithdrawn) {
    std::set<const TComponent*> alive;
    TListener watcher(nullptr);
    auto* target = new TRefHolder(nullptr, &alive);
    target->FreeNotification(&watcher);
    // A second registration for the same pair still yields a single notification, as the size
    // check of 1 shows.
    target->FreeNotification(&watcher); // once is enough
    delete target;
    ASSERT_EQ(watcher.Log.size(), 1u);
    EXPECT_EQ(watcher.Log[0].second, TOperation::opRemove);

    // The link works the other way too: the target learns of the watcher's deletion.
    auto* second = new TRefHolder(nullptr, &alive);
    auto* watcher2 = new TListener(nullptr);
    // SetRef registers second with watcher2, so deleting watcher2 clears second->Ref.
    second->SetRef(watcher2); // second->Ref = watcher2, linked
    delete watcher2;
    EXPECT_EQ(second->Ref, nullptr);

    // Withdrawn: no word on deletion.
    auto* third = new TRefHolder(nullptr, &alive);
    third->FreeNotification(&watcher);
    third->RemoveFreeNotification(&watcher);
    delete third;
    EXPECT_EQ(watcher.Log.size(), 1u);
    // watcher is a stack object and is destroyed last, after every target it watched is gone.
    delete second;
}

TEST(ComponentNames, IdentifiersUniqueWithinTheOwnerWithoutRegardToCase) {
    struct Case {
        const char* Name;
        bool Valid;
    };
    // An empty name is valid. Names starting with a digit, or holding a space, hyphen, dot or
    // other characters, are refused.
    const Case cases[] = {{"", true},         {"Mesh1", true},  {"_1_box_Copy2", true}, {"a", true},
                          {"1Mesh", false},   {"Mesh 1", false}, {"Mesh-1", false},     {"Mesh.1", false},
                          {"M\xc3\xa4sh", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(TComponent::IsValidComponentName(c.Name), c.Valid) << c.Name;
        TComponent component(nullptr);
        // Setting "Before" first shows that a refused SetName keeps the old name.
        component.SetName("Before");
        if (c.Valid) {
            component.SetName(c.Name);
            EXPECT_EQ(component.Name(), c.Name);
        } else {
            EXPECT_THROW(component.SetName(c.Name), EComponentError) << c.Name;
            EXPECT_EQ(component.Name(), "Before");
        }
    }

    TComponent owner(nullptr), otherOwner(nullptr);
    auto* first = new TComponent(&owner);
    auto* second = new TComponent(&owner);
    auto* elsewhere = new TComponent(&otherOwner);
    first->SetName("Mesh1");
    EXPECT_THROW(second->SetName("MESH1"), EComponentError);
    // The refused rename leaves second with its empty name.
    EXPECT_EQ(second->Name(), "");
    elsewhere->SetName("Mesh1"); // another owner: fine
    first->SetName("MESH1");     // its own name in another case: fine
    EXPECT_EQ(owner.FindComponent("mesh1"), first);
    // The empty name is never found, though second still has it.
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_EQ(owner.FindComponent("Mesh2"), nullptr);
}

TEST(ComponentNames, GlobalComponentsAreTheNamedRootsAndThoseMarkedGlobal) {
    auto* root = new TComponent(nullptr);
    EXPECT_FALSE(TComponent::GlobalComponentNameExists("GlobalRootX"));
    root->SetName("GlobalRootX");
    // A named component without an owner counts as global, and lookup ignores case.
    EXPECT_EQ(TComponent::FindGlobalComponent("globalrootx"), root);

    auto* owned = new TComponent(root);
    owned->SetName("GlobalOwnedX");
    EXPECT_FALSE(TComponent::GlobalComponentNameExists("GlobalOwnedX"));
    owned->SetGlobal(true);
    EXPECT_EQ(TComponent::FindGlobalComponent("GlobalOwnedX"), owned);
    owned->SetGlobal(false);
    // After SetGlobal(false), removing it from its owner makes it a root, so it is global again.
    root->RemoveComponent(owned); // now a root itself
    EXPECT_EQ(TComponent::FindGlobalComponent("GlobalOwnedX"), owned);
    root->InsertComponent(owned);
    EXPECT_FALSE(TComponent::GlobalComponentNameExists("GlobalOwnedX"));

    // Renaming the root removes the old name from global lookup.
    root->SetName("GlobalRootY");
    EXPECT_FALSE(TComponent::GlobalComponentNameExists("GlobalRootX"));
    delete root;
    EXPECT_FALSE(TComponent::GlobalComponentNameExists("GlobalRootY"));
}

TEST(ComponentState, DestroyingIsVisibleToOwnedComponentsAndLoadedEndsLoading) {
    struct TProbe : TComponent {
        TProbe(TComponent* AOwner, bool* ASawDestroying) : TComponent(AOwner), Saw(ASawDestroying) {}
        // Runs while owner is deleted. It records that destruction is flagged and that the probe
        // is already detached from its owner.
        ~TProbe() override { *Saw = IsDestroying() && Owner() == nullptr; }
        bool* Saw;
    };
    bool saw = false;
    auto* owner = new TComponent(nullptr);
    new TProbe(owner, &saw);
    delete owner;
    EXPECT_TRUE(saw);

    TComponent c(nullptr);
    // A fresh component is Stored by default.
    EXPECT_TRUE(c.Stored());
    c.SetComponentStateFlag(TComponentStateFlag::csLoading, true);
    c.SetComponentStateFlag(TComponentStateFlag::csReading, true);
    // Loaded clears csLoading only; csReading stays set.
    c.Loaded();
    EXPECT_FALSE(c.ComponentState().Contains(TComponentStateFlag::csLoading));
    EXPECT_TRUE(c.ComponentState().Contains(TComponentStateFlag::csReading));
    c.SetComponentStateFlag(TComponentStateFlag::csDestroying, false); // only destruction sets it
    EXPECT_FALSE(c.IsDestroying());
}

TEST(ComponentClassInfo, NamesInheritanceLookupAndVirtualConstructor) {
    TControl3D control(nullptr);
    const TObject& object = control;
    EXPECT_EQ(object.ClassName(), "TControl3D");
    // ClassName gives the bare name, and QualifiedClassName adds the dotted prefix.
    EXPECT_EQ(object.QualifiedClassName(), "Platform.Control3D.TControl3D");
    EXPECT_TRUE(object.Is<TComponent>());
    EXPECT_TRUE(object.Is<TSceneObject>());
    EXPECT_FALSE(TComponent(nullptr).Is<TControl3D>());
    EXPECT_EQ(TControl3D::StaticClass().ClassParent(), &TSceneObject::StaticClass());

    // FindClass accepts both the bare and the qualified name, and an unknown name gives nullptr.
    EXPECT_EQ(TMetaClass::FindClass("TControl3D"), &TControl3D::StaticClass());
    EXPECT_EQ(TMetaClass::FindClass("Platform.Control3D.TPosition3D"), &TPosition3D::StaticClass());
    EXPECT_EQ(TMetaClass::FindClass("TNoSuchClass"), nullptr);

    TComponent owner(nullptr);
    // The new instance is owned by owner and is deleted with it, so it needs no delete here.
    TComponent* made = TMetaClass::FindClass("TControl3D")->CreateInstance(&owner);
    EXPECT_EQ(made->ClassName(), "TControl3D");
    EXPECT_EQ(made->Owner(), &owner);
    // TPosition3D is registered but cannot be created through its metaclass, and CreateInstance
    // throws Exception.
    EXPECT_FALSE(TPosition3D::StaticClass().CanCreate());
    EXPECT_THROW(TPosition3D::StaticClass().CreateInstance(&owner), Exception);
}

} // namespace
} // namespace velodra
