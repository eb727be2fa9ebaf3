/*
 * Exercises the parent/child tree of scene objects, kept apart from component ownership. TNode
 * writes every add, insert, remove and parent-change hook into a shared log. It can also register
 * itself in a set of live objects, so a test can see both the order of the hooks and which objects
 * a deletion destroyed. The tests build small trees with AddObject, InsertObject, SetParent and
 * RemoveObject, then compare child names and log lines. Another test deletes objects in every
 * possible order and checks that no surviving node still points at a deleted one.
 */
#include "platform/comp/SceneObject.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace velodra {
namespace {

// Records the tree hooks in a shared log and keeps track of the live objects.
class TNode : public TSceneObject {
public:
    // AAlive may be null, and then the node is not tracked. FLog is written by every hook, so it
    // must point at a live vector for as long as the node is in a tree.
    TNode(TComponent* AOwner, const std::string& AName, std::vector<std::string>* ALog,
          std::set<const TNode*>* AAlive = nullptr)
        : TSceneObject(AOwner), FLog(ALog), FAlive(AAlive) {
        SetName(AName);
        if (FAlive) FAlive->insert(this);
    }
    // This runs before the TSceneObject destructor, so the node has already left the live set
    // while the base class detaches it from the tree.
    ~TNode() override {
        if (FAlive) FAlive->erase(this);
    }

protected:
    // Each hook calls the base class first and logs afterwards, so the log records the order in
    // which the base class fires the hooks.
    void DoAddObject(TSceneObject* AObject) override {
        TSceneObject::DoAddObject(AObject);
        FLog->push_back(Name() + " add " + AObject->Name());
    }
    void DoInsertObject(int AIndex, TSceneObject* AObject) override {
        TSceneObject::DoInsertObject(AIndex, AObject);
        FLog->push_back(Name() + " insert " + std::to_string(AIndex) + " " + AObject->Name());
    }
    void DoRemoveObject(TSceneObject* AObject) override {
        TSceneObject::DoRemoveObject(AObject);
        FLog->push_back(Name() + " remove " + AObject->Name());
    }
    // Logs the new parent's name, or "-" after the node has been detached.
    void ParentChanged() override {
        FLog->push_back(Name() + " parent " + (Parent() ? Parent()->Name() : std::string("-")));
    }

private:
    std::vector<std::string>* FLog;
    std::set<const TNode*>* FAlive;
};

// Child names in ChildList order, so a test can check the order of the children as well as who
// they are.
std::vector<std::string> Names(const TSceneObject& AParent) {
    std::vector<std::string> names;
    for (const TSceneObject* c : AParent.ChildList()) names.push_back(c->Name());
    return names;
}

TEST(ComponentTree, AddInsertRemoveRunTheHooksAndMoveBetweenParents) {
    std::vector<std::string> log;
    TComponent owner(nullptr);
    auto* p = new TNode(&owner, "P", &log);
    auto* q = new TNode(&owner, "Q", &log);
    auto* a = new TNode(&owner, "A", &log);
    auto* b = new TNode(&owner, "B", &log);

    // A is appended, B is appended through its own SetParent, and Q is inserted at 0, giving Q, A,
    // B.
    p->AddObject(a);
    b->SetParent(p);
    p->InsertObject(0, q);
    EXPECT_EQ(Names(*p), (std::vector<std::string>{"Q", "A", "B"}));
    EXPECT_EQ(b->Index(), 2);
    // An index past the end of the list, for a node that is already a child, moves it to the end:
    // Q goes from index 0 to index 2.
    p->InsertObject(99, q); // a move to the end
    EXPECT_EQ(Names(*p), (std::vector<std::string>{"A", "B", "Q"}));

    log.clear();
    q->AddObject(a); // from P to Q
    // Moving a node removes it from its old parent before adding it to the new one, and
    // ParentChanged fires last.
    EXPECT_EQ(log, (std::vector<std::string>{"P remove A", "Q add A", "A parent Q"}));
    EXPECT_EQ(a->Parent(), q);
    EXPECT_TRUE(a->HasAncestor(p));

    log.clear();
    // None of these four calls changes the tree, so no hook runs and the log stays empty.
    p->RemoveObject(a);  // not a child of P
    p->RemoveObject(7);  // no such index
    q->AddObject(a);     // already there
    p->RemoveObject(nullptr);
    EXPECT_TRUE(log.empty());

    // Both calls would make a cycle. They throw EComponentError and leave A under Q.
    EXPECT_THROW(a->AddObject(p), EComponentError); // P is an ancestor of A
    EXPECT_THROW(a->InsertObject(0, a), EComponentError);
    EXPECT_EQ(a->Parent(), q);

    // Detaching goes through the old parent's remove hook, and afterwards Index reports -1.
    a->SetParent(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"Q remove A", "A parent -"}));
    EXPECT_EQ(a->Index(), -1);
}

// P has two children: C (owned by P) and D (owned by a third component O); D has a child G owned
// by C. Every deletion order must be safe, and the tree must never point at a deleted object.
TEST(ComponentTree, DeletionInAnyOrderIsSafeAndOnlyOwnedChildrenGoWithTheirParent) {
    // order holds indexes into nodes. Starting from 0..4 sorted, next_permutation visits all 120
    // deletion orders.
    std::array<int, 5> order;
    std::iota(order.begin(), order.end(), 0);
    do {
        std::vector<std::string> log;
        std::set<const TNode*> alive;
        // Ownership and parenthood cross on purpose. G is owned by C but parented by D, so
        // deleting C or P destroys G while it still sits in D's child list.
        auto* o = new TNode(nullptr, "O", &log, &alive);
        auto* p = new TNode(nullptr, "P", &log, &alive);
        auto* c = new TNode(p, "C", &log, &alive);
        auto* d = new TNode(o, "D", &log, &alive);
        auto* g = new TNode(c, "G", &log, &alive);
        p->AddObject(c);
        p->AddObject(d);
        d->AddObject(g);
        const std::array<TNode*, 5> nodes = {o, p, c, d, g};
        for (int index : order) {
            TNode* victim = nodes[static_cast<std::size_t>(index)];
            // A victim already destroyed through its owner is skipped.
            if (!alive.count(victim)) continue;
            // Worked out before the delete, while p still counts as live and C's presence says
            // whether P takes a child with it.
            const bool pOwnsAndParentsC = victim == p && alive.count(c);
            delete victim;
            if (pOwnsAndParentsC) {
                EXPECT_FALSE(alive.count(c));
            }
            // After every single deletion, each surviving node's parent and children must still be
            // live.
            for (const TNode* n : nodes) {
                if (!alive.count(n)) continue;
                if (n->Parent()) {
                    EXPECT_TRUE(alive.count(static_cast<const TNode*>(n->Parent())));
                }
                for (const TSceneObject* child : n->ChildList()) {
                    EXPECT_TRUE(alive.count(static_cast<const TNode*>(child)));
                }
            }
        }
        EXPECT_TRUE(alive.empty());
    } while (std::next_permutation(order.begin(), order.end()));
}

// The child is owned by the stack component, so deleting its parent only detaches it. It stays in
// owner's list, and ParentChanged is the only hook that fires.
TEST(ComponentTree, DeletingAParentLetsGoOfChildrenOwnedElsewhere) {
    std::vector<std::string> log;
    TComponent owner(nullptr);
    auto* parent = new TNode(nullptr, "P", &log);
    auto* child = new TNode(&owner, "C", &log);
    parent->AddObject(child);
    log.clear();
    delete parent;
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"C parent -"}));
    EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(ComponentTree, DeleteChildrenDeletesEveryChildWhoeverOwnsIt) {
    std::vector<std::string> log;
    std::set<const TNode*> alive;
    TComponent owner(nullptr);
    TNode parent(nullptr, "P", &log, &alive);
    parent.AddObject(new TNode(&owner, "A", &log, &alive));
    parent.AddObject(new TNode(&parent, "B", &log, &alive));
    parent.AddObject(new TNode(nullptr, "C", &log, &alive));
    // A, B and C have three different kinds of owner, yet all three are destroyed. Both owners'
    // component lists end up empty, and only the parent stays live.
    parent.DeleteChildren();
    EXPECT_EQ(parent.ChildrenCount(), 0);
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(parent.ComponentCount(), 0);
    EXPECT_EQ(alive.size(), 1u);
}

TEST(ComponentTree, RootIsTheNearestAncestorThatIsARoot) {
    // The overridden IsRoot makes TForm a root. Root walks upward to the nearest root, a root
    // returns itself, and a chain with no root returns null.
    struct TForm : TSceneObject {
        using TSceneObject::TSceneObject;
        bool IsRoot() const override { return true; }
    };
    TForm form(nullptr);
    TSceneObject middle(nullptr), leaf(nullptr);
    middle.SetParent(&form);
    leaf.SetParent(&middle);
    EXPECT_EQ(leaf.Root(), &form);
    EXPECT_EQ(form.Root(), &form);
    middle.SetParent(nullptr);
    EXPECT_EQ(leaf.Root(), nullptr);
    // Leaves the stack objects unlinked before they go out of scope.
    leaf.SetParent(nullptr);
}

} // namespace
} // namespace velodra
