/*
 * Tests a headless TForm as host of a 2D control tree. It covers layout on resize, dirty-rectangle
 * painting onto a bitmap canvas, mouse routing with capture, hit testing, wheel and key dispatch,
 * closing and freeing. TProbe counts its Resize and Paint calls. The fixture's Place creates
 * controls owned by the form, so resetting Form frees them. Input is fed through the form's
 * Handle* methods in client coordinates, and RecordMouse fills a vector with the kind, shift
 * state, position and wheel delta each control receives.
 */
#include "UiTestSupport.hpp"

#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/Form.hpp"

#include <memory>

using namespace velodra;
using namespace velodra::test;

namespace {

using S = TShiftStateFlag;

// A control that counts its resizes and paints.
class TProbe : public TControl {
public:
    using TControl::TControl;
    int Resizes = 0;
    int Paints = 0;

protected:
    void Resize() override {
        TControl::Resize();
        ++Resizes;
    }
    void Paint() override { ++Paints; }
};

class FormTest : public UiTest {
protected:
    // A control of class C owned by the form, at ABounds in AParent.
    template <class C> C* Place(TControl* AParent, float AX, float AY, float AWidth, float AHeight) {
        // Owned by the form, so no test deletes what it places unless it means to.
        auto* control = new C(Form.get());
        control->SetBounds(AX, AY, AWidth, AHeight);
        control->SetParent(AParent);
        return control;
    }
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr, true);
};

TEST_F(FormTest, AHeadlessFormHasNoWindowAndABitmapCanvasOfItsClientSize) {
    EXPECT_TRUE(Form->IsHeadless());
    EXPECT_EQ(Form->Handle(), nullptr);
    // A headless form starts at 640 × 480. SetClientSize resizes the bitmap behind the canvas.
    EXPECT_EQ(Form->ClientWidth(), 640);
    EXPECT_EQ(Form->ClientHeight(), 480);
    auto* canvas = dynamic_cast<TBitmapCanvas*>(&Form->Canvas());
    ASSERT_NE(canvas, nullptr);
    Form->SetClientSize(200, 100);
    EXPECT_EQ(canvas->Bitmap().Width(), 200);
    EXPECT_EQ(canvas->Bitmap().Height(), 100);
}

TEST_F(FormTest, ClientAlignedControlsFollowTheirParentsSizeDownTheTree) {
    auto* outer = new TProbe(Form.get());
    outer->SetAlign(TAlignLayout::Client);
    outer->SetParent(Form.get());
    auto* inner = new TProbe(Form.get());
    inner->SetAlign(TAlignLayout::Client);
    inner->SetParent(outer);
    auto* fixed = Place<TProbe>(outer, 5, 5, 10, 10);
    // Both client-aligned controls fill the form's 640 × 480. fixed keeps its bounds of 10 × 10 at
    // (5, 5).
    EXPECT_EQ(inner->BoundsRect(), TRectF(0, 0, 640, 480));
    const int innerResizes = inner->Resizes;
    const int fixedResizes = fixed->Resizes;
    // Shrinking to 300 × 200 resizes outer and inner exactly once each, and leaves fixed alone.
    Form->HandleResize(300, 200, 300, 200);
    EXPECT_EQ(outer->BoundsRect(), TRectF(0, 0, 300, 200));
    EXPECT_EQ(inner->BoundsRect(), TRectF(0, 0, 300, 200));
    EXPECT_EQ(inner->Resizes, innerResizes + 1);
    EXPECT_EQ(fixed->BoundsRect(), TRectF(5, 5, 15, 15));
    EXPECT_EQ(fixed->Resizes, fixedResizes);
    // The same size again is no resize.
    Form->HandleResize(300, 200, 300, 200);
    EXPECT_EQ(inner->Resizes, innerResizes + 1);
}

TEST_F(FormTest, RepaintMarksTheControlsAreaAndOnePaintPassPresentsEverythingOnce) {
    auto* panel = Place<TProbe>(Form.get(), 10, 20, 30, 40);
    auto* child = Place<TProbe>(panel, 5, 5, 10, 10);
    // The first pass paints the initial dirty area. After it nothing is dirty, so a second pass
    // returns false.
    ASSERT_TRUE(Form->PaintRects());
    EXPECT_FALSE(Form->NeedsPaint());
    EXPECT_FALSE(Form->PaintRects()) << "nothing dirty, nothing painted";
    child->Repaint();
    // The child at (5, 5) inside the panel at (10, 20) covers (15, 25)-(25, 35) on the form.
    EXPECT_EQ(Form->UpdateRect(), TRectF(15, 25, 25, 35)) << "absolute area of the child";
    const int presents = Form->Canvas().PresentCount();
    const int paints = child->Paints;
    // One pass presents the canvas once and paints the child once.
    ASSERT_TRUE(Form->PaintRects());
    EXPECT_EQ(Form->Canvas().PresentCount(), presents + 1);
    EXPECT_EQ(child->Paints, paints + 1);
    child->SetVisible(false);
    Form->PaintRects();
    EXPECT_EQ(child->Paints, paints + 1) << "an invisible control does not paint";
}

TEST_F(FormTest, DragsStayWithTheCapturingControlWithButtonsAndModifiersInTheShiftState) {
    auto* viewport = Place<TControl>(Form.get(), 100, 50, 200, 100);
    viewport->SetAutoCapture(true);
    auto* other = Place<TControl>(Form.get(), 0, 0, 50, 50);
    std::vector<TMouseRecord> seen;
    std::vector<TMouseRecord> otherSeen;
    RecordMouse(*viewport, seen);
    RecordMouse(*other, otherSeen);

    // The press at (110, 60) hits the viewport at (100, 50), giving local (10, 10). The pressed
    // button joins the shift state as ssLeft.
    Form->HandleMouseDown(TMouseButton::mbLeft, {S::ssShift}, 110, 60);
    EXPECT_EQ(Form->Captured(), viewport);
    // While captured, the move at x = 20 still goes to the viewport, at 20 - 100 = -80.
    Form->HandleMouseMove({S::ssShift}, 20, 20); // over the other control, but captured
    // After the release the shift state holds no button, and capture ends.
    Form->HandleMouseUp(TMouseButton::mbLeft, {}, 20, 20);
    EXPECT_EQ(Form->Captured(), nullptr);
    Form->HandleMouseMove({}, 20, 20);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Kind, "down");
    EXPECT_EQ(seen[0].Shift, (TShiftState{S::ssShift, S::ssLeft}));
    EXPECT_FLOAT_EQ(seen[0].X, 10.0f);
    EXPECT_FLOAT_EQ(seen[0].Y, 10.0f);
    EXPECT_EQ(seen[1].Kind, "move");
    EXPECT_EQ(seen[1].Shift, (TShiftState{S::ssShift, S::ssLeft}));
    EXPECT_FLOAT_EQ(seen[1].X, -80.0f) << "local coordinates, outside the control while captured";
    EXPECT_EQ(seen[2].Kind, "up");
    EXPECT_EQ(seen[2].Shift, TShiftState{});
    ASSERT_EQ(otherSeen.size(), 1u) << "after the release the mouse goes to the control under it";
    EXPECT_EQ(otherSeen[0].Kind, "move");
}

TEST_F(FormTest, WithoutAutoCaptureMovesGoToTheControlUnderTheCursor) {
    auto* left = Place<TControl>(Form.get(), 0, 0, 100, 100);
    auto* right = Place<TControl>(Form.get(), 100, 0, 100, 100);
    std::vector<TMouseRecord> leftSeen;
    std::vector<TMouseRecord> rightSeen;
    RecordMouse(*left, leftSeen);
    RecordMouse(*right, rightSeen);
    // With no capture, the move goes to the right control at local x = 150 - 100 = 50. The right
    // button is still held, so its state is ssRight.
    Form->HandleMouseDown(TMouseButton::mbRight, {}, 50, 50);
    Form->HandleMouseMove({}, 150, 50);
    ASSERT_EQ(leftSeen.size(), 1u);
    ASSERT_EQ(rightSeen.size(), 1u);
    EXPECT_EQ(rightSeen[0].Shift, TShiftState{S::ssRight});
    EXPECT_FLOAT_EQ(rightSeen[0].X, 50.0f);
}

TEST_F(FormTest, TheTopmostHitTestingControlGetsTheClickAndHiddenOnesDoNot) {
    auto* below = Place<TControl>(Form.get(), 0, 0, 100, 100);
    auto* above = Place<TControl>(Form.get(), 0, 0, 100, 100);
    // The control placed later lies above. A control with hit testing off or hidden is passed
    // over. With nothing else at the point the form itself is returned, and outside the form the
    // result is null.
    EXPECT_EQ(Form->ControlAtPoint({10, 10}), above);
    above->SetHitTest(false);
    EXPECT_EQ(Form->ControlAtPoint({10, 10}), below);
    below->SetVisible(false);
    EXPECT_EQ(Form->ControlAtPoint({10, 10}), Form.get());
    EXPECT_EQ(Form->ControlAtPoint({-1, 10}), nullptr);
}

TEST_F(FormTest, WheelStepsGoToTheControlUnderTheCursorAndUpToItsParentsUntilHandled) {
    auto* panel = Place<TControl>(Form.get(), 0, 0, 100, 100);
    auto* inner = Place<TControl>(panel, 0, 0, 50, 50);
    int innerDelta = 0;
    std::vector<TMouseRecord> panelSeen;
    RecordMouse(*panel, panelSeen);
    // The handler never sets the handled flag, so the steps continue up to the panel. Two steps of
    // -2 × WheelDeltaPerStep come to -240.
    inner->OnMouseWheel = [&](TObject*, TShiftState, int delta, bool&) { innerDelta += delta; };
    Form->HandleMouseMove({}, 10, 10);
    Form->HandleMouseWheel({S::ssShift}, -2 * WheelDeltaPerStep);
    EXPECT_EQ(innerDelta, -240);
    ASSERT_EQ(panelSeen.size(), 1u) << "not handled by the inner control";
    EXPECT_EQ(panelSeen[0].WheelDelta, -240);
    EXPECT_EQ(panelSeen[0].Shift, TShiftState{S::ssShift});
}

TEST_F(FormTest, DeletingTheCapturingControlMidDragSendsTheRestToTheForm) {
    auto* viewport = Place<TControl>(Form.get(), 0, 0, 100, 100);
    viewport->SetAutoCapture(true);
    Form->HandleMouseDown(TMouseButton::mbLeft, {}, 10, 10);
    // Deleting the captured control clears capture. The rest of the drag then reaches the form,
    // which counts one move.
    delete viewport;
    EXPECT_EQ(Form->Captured(), nullptr);
    int formMoves = 0;
    Form->OnMouseMove = [&](TObject*, TShiftState, float, float) { ++formMoves; };
    Form->HandleMouseMove({}, 20, 20);
    Form->HandleMouseUp(TMouseButton::mbLeft, {}, 20, 20);
    EXPECT_EQ(formMoves, 1);
}

TEST_F(FormTest, KeysReachTheControlUnderTheCursor) {
    auto* panel = Place<TControl>(Form.get(), 0, 0, 100, 100);
    std::vector<int> keys;
    panel->OnKeyDown = [&](TObject*, int& key, char32_t&, TShiftState) { keys.push_back(key); };
    panel->OnKeyUp = [&](TObject*, int& key, char32_t&, TShiftState) { keys.push_back(-key); };
    // Keys go to the control under the last mouse position: the press is recorded as 65 and the
    // release as -65.
    Form->HandleMouseMove({}, 10, 10);
    Form->HandleKey(65, U'a', true, {});
    Form->HandleKey(65, 0, false, {});
    EXPECT_EQ(keys, (std::vector<int>{65, -65}));
}

TEST_F(FormTest, CloseRaisesOnCloseOnceAndFreeingTheFormFreesItsControls) {
    int closes = 0;
    Form->OnClose = [&](TObject*) { ++closes; };
    Form->Close();
    // A second Close raises no second OnClose.
    Form->Close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Form->Closed());
    auto* owned = new TControl(Form.get());
    owned->SetParent(Form.get());
    Form.reset(); // must not touch the freed controls (sanitizer build)
}

TEST_F(FormTest, OpacityMultipliesDownTheTreeAndVisibilityCountsParents) {
    auto* panel = new TControl(Form.get());
    panel->SetParent(Form.get());
    auto* inner = new TControl(Form.get());
    inner->SetParent(panel);
    panel->SetOpacity(0.5f);
    // 2.0 is clamped to 1, so the absolute opacity is 0.5 × 1. Hiding the panel makes inner not
    // ParentedVisible, while it still finds its form and canvas through the tree.
    inner->SetOpacity(2.0f);
    EXPECT_FLOAT_EQ(inner->Opacity(), 1.0f);
    EXPECT_FLOAT_EQ(inner->AbsoluteOpacity(), 0.5f);
    panel->SetVisible(false);
    EXPECT_FALSE(inner->ParentedVisible());
    EXPECT_EQ(inner->Form(), Form.get());
    EXPECT_EQ(inner->Canvas(), &Form->Canvas());
}

} // namespace
