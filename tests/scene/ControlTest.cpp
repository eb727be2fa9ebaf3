/*
 * Checks the core behaviour of TVelodraControl. Deep searches look up a control by name or by
 * definition through the registries, and a collecting search also matches referenced names. A
 * taken component name is swapped for a generated one. DestroyComponentsButIgnoreClass deletes
 * selectively, and bounding boxes come in local and absolute form. Controls are told of each new
 * parent and do not draw their children. Duplicate builds its copies through a scene duplicator
 * installed process-wide and rebuilds each copy's registry from the copied controls.
 */
#include "SceneTestClasses.hpp"

#include "defs/TransformDef.hpp"
#include "platform/TestSupport.hpp"
#include "platform/core/Log.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace velodra {
namespace {

using test::MessageOf;
using test::TTestControl;
using test::TTestTransform;

TTestControl* NewChild(TVelodraControl& AParent, const std::string& AQualifiedName) {
    auto* child = new TTestControl(&AParent);
    child->SetParent(&AParent);
    child->SetQualifiedName(AQualifiedName);
    return child;
}

TEST(VelodraControl, ConstructionDefaults) {
    TTestControl control(nullptr);
    EXPECT_TRUE(control.FrustumCullingCheck());
    EXPECT_TRUE(control.Opaque());
    EXPECT_TRUE(control.HitTest());
    // Unlike a plain control, a transform is opaque but does not take part in hit testing.
    TTestTransform transform(nullptr);
    EXPECT_TRUE(transform.Opaque());
    EXPECT_FALSE(transform.HitTest());
}

// Model
//   A (def DefA)          B                      C "Shared"
//     A1 "Shared"           B1 "Shared"
//                           B2 "Leaf", referenced as "Shared"
class ControlSearchTest : public testing::Test {
protected:
    // A1, B1 and C share the qualified name "Shared" under different parents, and B2 answers to
    // "Shared" only through Referenced.
    ControlSearchTest() {
        Model.SetQualifiedName("Model");
        Model.Def = &ModelDef;
        A = NewChild(Model, "A");
        A->Def = &DefA;
        A1 = NewChild(*A, "Shared");
        B = NewChild(Model, "B");
        B1 = NewChild(*B, "Shared");
        B1->Def = &DefB1;
        B2 = NewChild(*B, "Leaf");
        B2->Referenced = "Shared";
        C = NewChild(Model, "Shared");
    }
    TTransformDef ModelDef, DefA, DefB1, Unused;
    TTestControl Model{nullptr};
    TTestControl *A, *A1, *B, *B1, *B2, *C;
};

TEST_F(ControlSearchTest, ADirectHitWinsThenEachRegisteredControlSearchesInTurn) {
    // C is in Model's own registry, so it wins over A1 and B1, which sit one level down.
    EXPECT_EQ(Model.FindControlByDeepSearch("Shared"), C);
    EXPECT_EQ(B->FindControlByDeepSearch("Shared"), B1);
    EXPECT_EQ(Model.FindControlByDeepSearch("Leaf"), B2);
    // A control's own qualified name is not in its own registry, so Model cannot find itself by
    // name. Searching by definition does find the control itself.
    EXPECT_EQ(Model.FindControlByDeepSearch("Model"), nullptr);
    EXPECT_EQ(Model.FindControlByDeepSearch(""), nullptr);

    EXPECT_EQ(Model.FindControlByDefDeepSearch(nullptr), nullptr);
    EXPECT_EQ(Model.FindControlByDefDeepSearch(&ModelDef), &Model);
    EXPECT_EQ(Model.FindControlByDefDeepSearch(&DefA), A);
    EXPECT_EQ(Model.FindControlByDefDeepSearch(&DefB1), B1);
    EXPECT_EQ(Model.FindControlByDefDeepSearch(&Unused), nullptr);
}

TEST_F(ControlSearchTest, CollectingFindsKeysAndReferencedNamesEverywhere) {
    TControlSearchResult found;
    Model.FindControlsByDeepSearch("Shared", &found);
    // The flag is true only for B2, which matched through its referenced name. Matches come in the
    // order A1, B1, B2, C.
    EXPECT_EQ(found, (TControlSearchResult{{A1, false}, {B1, false}, {B2, true}, {C, false}}));

    EXPECT_EQ(MessageOf([&] { Model.FindControlsByDeepSearch("Shared", nullptr); }), "result list not assigned");
    // The empty name returns before the list is checked, so the null list does not throw here.
    Model.FindControlsByDeepSearch("", nullptr); // an empty name finds nothing and needs no list
}

TEST(VelodraControlNames, ATakenNameIsReplacedByAClassNameAndGuid) {
    // The generated name is the class name without its leading T, an underscore and 32 hexadecimal
    // digits.
    const std::regex generated("TestControl_[0-9a-f]{32}");
    TTestControl owner(nullptr);
    auto* first = new TTestControl(&owner);
    auto* second = new TTestControl(&owner);
    first->SetName("Mesh1");
    second->SetName("Mesh1");
    EXPECT_EQ(first->Name(), "Mesh1");
    EXPECT_TRUE(std::regex_match(second->Name(), generated)) << second->Name();
    second->SetName("Mesh2");
    EXPECT_EQ(second->Name(), "Mesh2");
    // A control may take its own name again in other letter case.
    first->SetName("MESH1"); // its own name in other letters
    EXPECT_EQ(first->Name(), "MESH1");

    // Names of the application's global components are taken too.
    TTestControl global(nullptr);
    global.SetName("Scene1");
    auto* third = new TTestControl(&owner);
    third->SetName("Scene1");
    EXPECT_TRUE(std::regex_match(third->Name(), generated)) << third->Name();

    // An invalid name throws, and the control keeps its generated name.
    EXPECT_THROW(third->SetName("not a name"), EComponentError);
    EXPECT_TRUE(std::regex_match(third->Name(), generated));
}

TEST(VelodraControl, DestroyComponentsButIgnoreClassKeepsTheGivenClassesInOrder) {
    // Deletes the component it was given when it is deleted itself.
    struct TDeletesAnother : TComponent {
        using TComponent::TComponent;
        // Destroying this component frees another component of the same owner, so the destroy loop
        // must cope with the owner's list shrinking during a deletion.
        ~TDeletesAnother() override { delete Other; }
        TComponent* Other = nullptr;
    };
    TTestControl owner(nullptr);
    auto* kept1 = new TTestTransform(&owner);
    auto* other = new TTestControl(&owner);
    new TComponent(&owner);
    auto* kept2 = new TTestTransform(&owner);
    (new TDeletesAnother(&owner))->Other = other;

    // Only TVelodraTransform subclasses survive (the two TTestTransforms), and they stay in their
    // original order.
    owner.DestroyComponentsButIgnoreClass({&TVelodraTransform::StaticClass()});
    EXPECT_EQ(owner.ComponentList(), (std::vector<TComponent*>{kept1, kept2}));
    // Both survivors derive from TComponent, so this call keeps both. An empty class list then
    // removes everything.
    owner.DestroyComponentsButIgnoreClass({&TComponent::StaticClass()});
    EXPECT_EQ(owner.ComponentCount(), 2);
    owner.DestroyComponentsButIgnoreClass({});
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(VelodraControl, BoundingBoxesAreTheOwnBoxAndThatBoxPlacedOnce) {
    TTestControl parent(nullptr), child(nullptr);
    child.SetParent(&parent);
    // The parent sits at x = 10. The child's sizes 2, 4 and 6 give half-extents 1, 2 and 3, so the
    // absolute box spans x from 9 to 11 and keeps y and z as they are.
    parent.Position().SetPoint({10, 0, 0});
    child.SetWidth(2);
    child.SetHeight(4);
    child.SetDepth(6);
    EXPECT_EQ(child.GetBoundingBox(), TBoundingBox(-1, -2, -3, 1, 2, 3));
    EXPECT_EQ(child.GetAbsoluteBoundingBox(), TBoundingBox(9, -2, -3, 11, 2, 3));
    child.SetParent(nullptr);
}

TEST(VelodraControl, TellsOfEachNewParentAndNeverDrawsItsChildren) {
    TTestControl a(nullptr), b(nullptr), child(nullptr);
    child.SetParent(&a);
    b.AddObject(&child);
    child.SetParent(nullptr);
    // SetParent, AddObject and detaching each report the new parent, including null.
    EXPECT_EQ(child.ParentsSeen, (std::vector<TSceneObject*>{&a, &b, nullptr}));

    child.SetParent(&a);
    // Rendering a draws a only, so its child's counter stays at 0.
    a.RenderInternal();
    EXPECT_EQ(a.Renders, 1);
    EXPECT_EQ(child.Renders, 0);
    child.SetParent(nullptr);
}

// Restores the scene duplicator that was installed before.
class TDuplicatorInstalled {
public:
    // SetSceneDuplicator returns the duplicator it replaces. The destructor puts that one back, so
    // the installation lasts only for the object's scope.
    explicit TDuplicatorInstalled(TSceneDuplicator ADuplicator)
        : FPrevious(TVelodraControl::SetSceneDuplicator(std::move(ADuplicator))) {}
    ~TDuplicatorInstalled() { TVelodraControl::SetSceneDuplicator(std::move(FPrevious)); }

private:
    TSceneDuplicator FPrevious;
};

TEST(VelodraControlDuplicate, CopiesRebuildTheirRegistriesFromTheCopiesOfTheRegisteredControls) {
    TTestControl model(nullptr);
    model.SetQualifiedName("Model");
    TTestControl* a = NewChild(model, "a");
    TTestControl* a1 = NewChild(*a, "a1");
    // The grandchild a1 is also registered directly in model under "deep".
    model.AddControl("deep", a1);
    TTestControl outsider(nullptr);
    // The outsider is not part of model's tree, so the copy has nothing to map this entry to.
    model.AddControl("outside", &outsider);

    EXPECT_EQ(MessageOf([&] { model.Duplicate(nullptr, true); }),
              "TVelodraControl.Duplicate - proxy objects are not supported");
    {
        // With an empty duplicator installed for this block only, Duplicate refuses to copy.
        TDuplicatorInstalled none{TSceneDuplicator()};
        EXPECT_EQ(MessageOf([&] { model.Duplicate(nullptr, false); }),
                  "TVelodraControl.Duplicate - no scene duplicator installed");
    }

    TDuplicatorInstalled duplicator(&test::DuplicateScene);
    TLogCapture log;
    TComponent owner(nullptr);
    // The copy is owned by owner, and its entries point at copied controls, never at the
    // originals. The "outside" entry is dropped with a warning.
    auto* copy = dynamic_cast<TTestControl*>(model.Duplicate(&owner, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Owner(), &owner);
    auto* copyA = copy->Controls().TryGetValue("a");
    ASSERT_NE(copyA, nullptr);
    EXPECT_NE(copyA, a);
    EXPECT_EQ(copyA->Owner(), copy);
    auto* copyA1 = copyA->Controls().TryGetValue("a1");
    ASSERT_NE(copyA1, nullptr);
    EXPECT_NE(copyA1, a1);
    EXPECT_EQ(copy->Controls().TryGetValue("deep"), copyA1);
    EXPECT_EQ(copy->Controls().TryGetValue("outside"), nullptr);
    EXPECT_TRUE(log.Contains("<WARNING> TVelodraControl.DoDuplicate - cannot find duplicated control outside"));
}

} // namespace
} // namespace velodra
