/*
 * Covers how controls register one another by name. A child's qualified name enters it in its
 * parent's registry, AddControl adds further entries under any key, and deep searches walk these
 * registries. The tests check that name clashes, self or cyclic registration and null controls
 * throw without changing any registry. Entries vanish whenever their control is deleted, in any
 * order of deletions. MoveControlTo moves owner, parent and registry entry together or leaves all
 * three as they were.
 */
#include "SceneTestClasses.hpp"

#include "platform/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velodra {
namespace {

using test::MessageOf;
using test::TTestControl;

// The given control becomes both owner and parent. SetParent must come before SetQualifiedName
// because the name is registered in the parent.
TTestControl* NewChild(TVelodraControl& AParent, const std::string& AQualifiedName) {
    auto* child = new TTestControl(&AParent);
    child->SetParent(&AParent);
    child->SetQualifiedName(AQualifiedName);
    return child;
}

TEST(ControlRegistry, QualifiedNamesRegisterInTheParentAndClashesChangeNothing) {
    TTestControl parent(nullptr);
    parent.SetQualifiedName("Model");
    TTestControl* a = NewChild(parent, "a");
    EXPECT_EQ(parent.Controls().TryGetValue("a"), a);
    EXPECT_EQ(parent.GetControlName(a), "a");

    TTestControl* b = NewChild(parent, "");
    // The clash message names the parent by its qualified name. The failed call leaves b unnamed
    // and the parent with one entry.
    EXPECT_EQ(MessageOf([&] { b->SetQualifiedName("a"); }), "control \"a\" already exists in Model");
    EXPECT_EQ(b->QualifiedName(), "");
    EXPECT_EQ(parent.Controls().Count(), 1);

    // A new name replaces the control's old entry; setting the same name again is harmless.
    a->SetQualifiedName("a2");
    a->SetQualifiedName("a2");
    EXPECT_EQ(parent.Controls().TryGetValue("a"), nullptr);
    EXPECT_EQ(parent.GetControlName(a), "a2");
    // "a" is free again after the rename, so b can take it.
    b->SetQualifiedName("a");
    EXPECT_EQ(parent.Controls().TryGetValue("a"), b);

    // Under a parent that is no engine control the name is only kept.
    TControl3D plain(nullptr);
    TTestControl loose(nullptr);
    loose.SetParent(&plain);
    loose.SetQualifiedName("loose");
    EXPECT_EQ(loose.QualifiedName(), "loose");
    loose.SetParent(nullptr);
}

TEST(ControlRegistry, AddAndRemoveByNameOrControlAndNoLoops) {
    TTestControl owner(nullptr);
    TTestControl* a = NewChild(owner, "a");
    // The same control now has two keys, "a" from its qualified name and "alias".
    owner.AddControl("alias", a);
    EXPECT_EQ(owner.GetControlName(a), "a"); // the first key
    // The message ends in "in " because owner has no qualified name.
    EXPECT_EQ(MessageOf([&] { owner.AddControl("alias", a); }), "control \"alias\" already exists in ");

    // A name with no entry is ignored without throwing.
    owner.RemoveControl(std::string("missing"));
    // Removing by control drops both of its keys.
    owner.RemoveControl(a);
    EXPECT_EQ(owner.Controls().Count(), 0);
    EXPECT_EQ(owner.GetControlName(a), "");

    // Deep searches walk the registries, so a control never ends up below itself.
    owner.AddControl("a", a);
    // Owner already reaches a through "a", so registering owner below a would form a loop.
    EXPECT_EQ(MessageOf([&] { a->AddControl("up", &owner); }),
              "control \"up\" cannot be registered in itself or below itself");
    EXPECT_EQ(MessageOf([&] { owner.AddControl("self", &owner); }),
              "control \"self\" cannot be registered in itself or below itself");
    EXPECT_EQ(MessageOf([&] { owner.AddControl("none", nullptr); }),
              "TVelodraControl.AddControl - no control given for \"none\"");
    // None of the failed calls added anything.
    EXPECT_EQ(a->Controls().Count(), 0);
    EXPECT_EQ(owner.Controls().Count(), 1);
}

// A control registered by its parent (through its qualified name) and by a second holder.
TEST(ControlRegistry, EntriesVanishWithTheirControlsWhateverTheDeletionOrder) {
    // Starting sorted, next_permutation visits all six deletion orders.
    std::array<int, 3> order{0, 1, 2};
    do {
        auto* holder = new TTestControl(nullptr);
        auto* parent = new TTestControl(nullptr);
        auto* child = new TTestControl(nullptr);
        child->SetParent(parent);
        child->SetQualifiedName("c");
        holder->AddControl("c", child);
        std::array<TTestControl*, 3> objects{holder, parent, child};

        // After each deletion, any surviving holder or parent must find the child exactly when the
        // child itself is still alive. The child is objects[2].
        for (const int victim : order) {
            delete objects[static_cast<std::size_t>(victim)];
            objects[static_cast<std::size_t>(victim)] = nullptr;
            const bool childAlive = objects[2] != nullptr;
            for (TTestControl* survivor : {objects[0], objects[1]}) {
                if (!survivor) continue;
                TControlSearchResult found;
                survivor->FindControlsByDeepSearch("c", &found);
                EXPECT_EQ(survivor->FindControlByDeepSearch("c"), childAlive ? objects[2] : nullptr);
                EXPECT_EQ(found.size(), childAlive ? 1u : 0u);
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ControlRegistry, LeavingAnOwnerOrAParentKeepsTheEntry) {
    TTestControl holder(nullptr), other(nullptr);
    TTestControl* child = NewChild(holder, "c");
    // The child changes both owner and parent, but the holder's entry stays until the child is
    // deleted.
    other.InsertComponent(child);
    child->SetParent(&other);
    EXPECT_EQ(holder.Controls().TryGetValue("c"), child);
    delete child;
    EXPECT_EQ(holder.Controls().Count(), 0);
}

// The root owns a, a owns a1, and a1 owns a2, while root holds a second entry for a1. The test
// passes when deleting the root frees the whole tree without failing.
TEST(ControlRegistry, DeletingATreeOfRegisteredControlsIsSafe) {
    auto* root = new TTestControl(nullptr);
    TTestControl* a = NewChild(*root, "a");
    TTestControl* a1 = NewChild(*a, "a1");
    root->AddControl("a1", a1);
    NewChild(*a1, "a2");
    delete root;
}

class ControlMoveTest : public testing::Test {
protected:
    ControlMoveTest() {
        Segment.SetQualifiedName("Segment");
        Target.SetQualifiedName("Target");
        Moved = NewChild(Segment, "c");
        // The component name differs from the qualified name "c", so a clash on each can be set up
        // separately.
        Moved->SetName("Moved");
    }
    void ExpectUnmoved() {
        EXPECT_EQ(Moved->Owner(), &Segment);
        EXPECT_EQ(Moved->Parent(), &Segment);
        EXPECT_EQ(Segment.Controls().TryGetValue("c"), Moved);
    }
    TTestControl Target{nullptr};
    TTestControl Segment{nullptr};
    TTestControl* Moved = nullptr;
};

TEST_F(ControlMoveTest, MovesOwnerParentAndRegistryEntry) {
    Segment.MoveControlTo(Moved, &Target);
    EXPECT_EQ(Moved->Owner(), &Target);
    EXPECT_EQ(Moved->Parent(), &Target);
    EXPECT_EQ(Target.Controls().TryGetValue("c"), Moved);
    EXPECT_EQ(Segment.Controls().Count(), 0);

    // Without an entry only owner and parent change.
    auto* unnamed = new TTestControl(&Segment);
    // A control with no registry entry moves without touching Target's registry, which keeps its
    // one entry.
    Segment.MoveControlTo(unnamed, &Target);
    EXPECT_EQ(unnamed->Owner(), &Target);
    EXPECT_EQ(Target.Controls().Count(), 1);
}

TEST_F(ControlMoveTest, AFailedMoveChangesNothing) {
    // taken holds "c" in Target, so the move fails on the registry key.
    TTestControl* taken = NewChild(Target, "c");
    EXPECT_EQ(MessageOf([&] { Segment.MoveControlTo(Moved, &Target); }), "control \"c\" already exists in Target");
    ExpectUnmoved();
    delete taken;

    // No registry clash this time, only a component name clash among Target's components.
    auto* sameName = new TTestControl(&Target);
    sameName->SetName("Moved"); // free among Target's components
    ASSERT_EQ(sameName->Name(), "Moved");
    EXPECT_THROW(Segment.MoveControlTo(Moved, &Target), EComponentError);
    ExpectUnmoved();

    // Moving a control into itself or into null also throws and leaves it in place.
    EXPECT_THROW(Segment.MoveControlTo(Moved, Moved), EComponentError);
    EXPECT_THROW(Segment.MoveControlTo(Moved, nullptr), Exception);
    ExpectUnmoved();
}

} // namespace
} // namespace velodra
