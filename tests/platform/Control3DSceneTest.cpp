/*
 * Checks how TControl3D objects find their IViewport3D through the scene tree, and how they
 * render. TFakeViewport is a scene object that also implements the viewport interface: it counts
 * NeedRender calls and records the class of each object its remove hook sees. TDrawn logs its
 * Render and RenderChildren calls into a shared vector. The tests attach controls under the
 * viewport and change them inside and outside BeginUpdate/EndUpdate brackets. They also delete
 * parts of the tree and check repaint counts, render order, opacity clamping and global bounds.
 */
#include "platform/scene/Control3D.hpp"
#include "platform/scene/Viewport3D.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace velodra {
namespace {

// A viewport that counts repaint requests and notes what its removal hook saw.
class TFakeViewport : public TSceneObject, public IViewport3D {
public:
    using TSceneObject::TSceneObject;
    // Removes children from the last index down while the derived object still exists. That way
    // this class's own DoRemoveObject override still runs for each of them.
    ~TFakeViewport() override {
        while (ChildrenCount() > 0) RemoveObject(ChildrenCount() - 1);
    }
    // With no context, controls under this viewport report a null GetContext.
    TContext3D* GetContext() const override { return nullptr; }
    void NeedRender() override { ++Renders; }

    int Renders = 0;
    std::vector<std::string> RemovedClasses;

protected:
    // The recorded class name shows what dynamic type the object still had when it was removed.
    void DoRemoveObject(TSceneObject* AObject) override {
        TSceneObject::DoRemoveObject(AObject);
        RemovedClasses.push_back(AObject->ClassName());
    }
};

// Notes its drawing in a shared log.
class TDrawn : public TControl3D {
public:
    TDrawn(TComponent* AOwner, std::string ATag, std::vector<std::string>* ALog)
        : TControl3D(AOwner), FTag(std::move(ATag)), FLog(ALog) {}

protected:
    void Render() override { FLog->push_back("render " + FTag); }
    // Logs first, then lets the base class draw the visible children in turn.
    void RenderChildren() override {
        FLog->push_back("children " + FTag);
        TControl3D::RenderChildren();
    }

private:
    std::string FTag;
    std::vector<std::string>* FLog;
};

TEST(Control3DScene, TheViewportLinkFollowsTheTreeAndRepaintsWaitForTheUpdateBracket) {
    TFakeViewport viewport(nullptr);
    TControl3D parent(nullptr), child(nullptr);
    child.SetParent(&parent);
    // The child has a parent but no viewport above it yet. Attaching the parent to the viewport
    // links both controls.
    EXPECT_EQ(child.Viewport(), nullptr);
    parent.SetParent(&viewport);
    EXPECT_EQ(parent.Viewport(), &viewport);
    EXPECT_EQ(child.Viewport(), &viewport);

    // Reset because the attachments above may already have asked for repaints.
    viewport.Renders = 0;
    child.Position().SetX(1);
    EXPECT_EQ(viewport.Renders, 1);

    // While the parent's bracket is open, the child's changes and its own inner bracket trigger no
    // repaint. Only the outermost EndUpdate repaints, once.
    parent.BeginUpdate();
    child.Position().SetX(2);
    child.SetOpacity(0.5f);
    child.BeginUpdate();
    child.RotationAngle().SetY(10);
    child.EndUpdate();
    EXPECT_TRUE(child.IsUpdating());
    EXPECT_EQ(viewport.Renders, 1);
    parent.EndUpdate();
    EXPECT_EQ(viewport.Renders, 2); // one repaint for the whole bracket
    parent.EndUpdate();             // unbalanced: ignored
    EXPECT_FALSE(child.IsUpdating());

    // Detaching drops the viewport link and asks the viewport for one more repaint.
    child.SetParent(nullptr);
    EXPECT_EQ(child.Viewport(), nullptr);
    EXPECT_EQ(viewport.Renders, 3); // the viewport lost something it showed
    EXPECT_EQ(child.GetContext(), nullptr);
}

TEST(Control3DScene, ADeletedControlLeavesItsParentAsA3DControl) {
    TFakeViewport viewport(nullptr);
    auto* control = new TControl3D(nullptr);
    auto* orphan = new TControl3D(nullptr);
    control->SetParent(&viewport);
    orphan->SetParent(control);
    // The viewport saw the removal while the object was still a TControl3D. The unowned orphan is
    // detached, not deleted, and loses its viewport.
    delete control;
    EXPECT_EQ(viewport.RemovedClasses, (std::vector<std::string>{"TControl3D"}));
    EXPECT_EQ(orphan->Parent(), nullptr);
    EXPECT_EQ(orphan->Viewport(), nullptr);

    // A viewport that goes first lets go of its children.
    auto* shortLived = new TFakeViewport(nullptr);
    // The viewport's destructor removes orphan, which is unowned, so the test deletes it by hand.
    orphan->SetParent(shortLived);
    delete shortLived;
    EXPECT_EQ(orphan->Viewport(), nullptr);
    delete orphan;
}

TEST(Control3DScene, RenderSequenceDrawsTheControlThenItsVisibleChildren) {
    std::vector<std::string> log;
    TDrawn root(nullptr, "root", &log);
    auto* a = new TDrawn(&root, "a", &log);
    auto* hidden = new TDrawn(&root, "hidden", &log);
    auto* b = new TDrawn(&root, "b", &log);
    // root owns the three controls and is also their parent. RenderingList holds only the visible
    // children, in child order.
    a->SetParent(&root);
    hidden->SetParent(&root);
    b->SetParent(&root);
    hidden->SetVisible(false);
    EXPECT_EQ(root.RenderingList(), (std::vector<TControl3D*>{a, b}));
    root.OnRender = [&log](TObject* ASender, TContext3D* AContext) {
        log.push_back(std::string("event ") + (ASender ? ASender->ClassName() : "-") + (AContext ? " ctx" : ""));
    };

    // Each control renders itself, then OnRender fires with the control as sender and a null
    // context because there is no viewport, then its children render recursively.
    root.RenderInternal();
    EXPECT_EQ(log, (std::vector<std::string>{"render root", "event TControl3D", "children root", "render a",
                                             "children a", "render b", "children b"}));
    root.ClearRenderingList();
    EXPECT_TRUE(root.RenderingList().empty());
}

TEST(Control3DScene, OpacityIsClampedAndMultipliedDownTheTree) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // SetOpacity clamps to [0, 1] and turns NaN into 0. A failing case prints the input value.
    const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {nan, 0.0f}};
    for (const auto& [value, expected] : cases) {
        TControl3D control(nullptr);
        control.SetOpacity(value);
        EXPECT_EQ(control.Opacity(), expected) << value;
    }

    TControl3D parent(nullptr), child(nullptr);
    child.SetParent(&parent);
    parent.SetOpacity(0.5f);
    child.SetOpacity(0.5f);
    // AbsoluteOpacity multiplies down the tree: 0.5 × 0.5 = 0.25. Alone, the child keeps its own
    // 0.5.
    EXPECT_FLOAT_EQ(child.AbsoluteOpacity(), 0.25f);
    child.SetParent(nullptr);
    EXPECT_FLOAT_EQ(child.AbsoluteOpacity(), 0.5f);
}

TEST(Control3DScene, GlobalBoundsAreTheSizedBoxTransformedByTheAbsoluteMatrix) {
    TControl3D parent(nullptr), child(nullptr);
    child.SetParent(&parent);
    parent.Position().SetPoint({10, 0, 0});
    child.SetWidth(2);
    child.SetHeight(4);
    child.SetDepth(6);
    // Local bounds are centred on the origin with half the sizes: 2, 4, 6 gives ±1, ±2, ±3. The
    // parent's move of 10 along x shifts x to 9..11.
    EXPECT_EQ(child.GetLocalBounds(), TBoundingBox(-1, -2, -3, 1, 2, 3));
    EXPECT_EQ(child.GetGlobalBounds(), TBoundingBox(9, -2, -3, 11, 2, 3));
    // A 90-degree turn about Z swaps the box's extents, so width becomes 4 and height becomes 2.
    child.RotationAngle().SetZ(90);
    const TBoundingBox turned = child.GetGlobalBounds();
    EXPECT_NEAR(turned.Width(), 4.0f, 1e-5f);
    EXPECT_NEAR(turned.Height(), 2.0f, 1e-5f);
}

} // namespace
} // namespace velodra
