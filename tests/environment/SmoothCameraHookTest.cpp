/*
 * Tests how the smooth camera controller takes over a viewport's mouse events. Hooking routes
 * down, move, up and wheel through the controller and then on to the handlers the viewport already
 * had. Unhooking, hooking another viewport or destroying the controller hands those handlers back,
 * and deleting the viewport makes the controller forget it. The fixture installs handlers that
 * record each event in Seen, so a test sees which events still reached them, while
 * Controller.Impulse shows which reached the controller. A parameterised suite checks how held
 * buttons and Shift choose between Impulse and ShiftImpulse during a drag.
 */
#include "SmoothCameraTestSupport.hpp"

#include <string>
#include <vector>

namespace velodra {
namespace {

using test::SmoothCameraTest;
using test::TBracketViewport;

// A viewport whose own handlers note each event they receive.
class SmoothCameraHook : public SmoothCameraTest {
protected:
    // These handlers exist before any test hooks the viewport, so hooking has to save and chain
    // them rather than overwrite them.
    SmoothCameraHook() {
        Viewport.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, float, float) { Seen.push_back("down"); };
        Viewport.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, float, float) { Seen.push_back("up"); };
        Viewport.OnMouseMove = [this](TObject*, TShiftState, float, float) { Seen.push_back("move"); };
        Viewport.OnMouseWheel = [this](TObject*, TShiftState, int, bool&) { Seen.push_back("wheel"); };
    }
    // One event of each kind through the viewport's events.
    void SendAll(TControl& AViewport) {
        // MouseWheel takes its handled flag by reference, so it needs a variable rather than a
        // literal.
        bool handled = false;
        // The button goes down before the move, which makes the 4-pixel move a left drag; the move
        // and wheel values give the X 4 and Z 18 that the first test expects in Impulse.
        AViewport.MouseDown(TMouseButton::mbLeft, {TShiftStateFlag::ssLeft}, 0, 0);
        AViewport.MouseMove({TShiftStateFlag::ssLeft}, 4, 0);
        AViewport.MouseUp(TMouseButton::mbLeft, {}, 4, 0);
        AViewport.MouseWheel({}, 120, handled);
    }

    std::vector<std::string> Seen;
    TBracketViewport Viewport{nullptr};
};

TEST_F(SmoothCameraHook, HookedEventsReachTheControllerAndThenTheViewportsHandlers) {
    Controller.SetHookedViewport(&Viewport);
    EXPECT_EQ(Controller.HookedViewport(), &Viewport);
    SendAll(Viewport);
    // The viewport's own handlers still get every event, in the order sent, after the controller
    // has seen it.
    EXPECT_EQ(Seen, (std::vector<std::string>{"down", "move", "up", "wheel"}));
    // X 4 comes from the 4-pixel left drag and Z 18 from the wheel delta of 120; Y stays 0 because
    // the drag was horizontal.
    EXPECT_EQ(Controller.Impulse, TPoint3D(4, 0, 18));
    // After the MouseUp, the controller's MouseMove reads false.
    EXPECT_FALSE(Controller.MouseMove());
}

// A handler assigned while hooked replaces the controller's; unhooking must keep it rather than
// restore the saved recording handler. So "move" is missing from Seen while down, up and wheel are
// restored, and the controller gets nothing.
TEST_F(SmoothCameraHook, UnhookingLeavesAHandlerInstalledAfterTheHook) {
    Controller.SetHookedViewport(&Viewport);
    int othersMoves = 0;
    Viewport.OnMouseMove = [&](TObject*, TShiftState, float, float) { ++othersMoves; };
    Controller.SetHookedViewport(nullptr);
    SendAll(Viewport);
    EXPECT_EQ(othersMoves, 1);
    EXPECT_EQ(Seen, (std::vector<std::string>{"down", "up", "wheel"}));
    EXPECT_EQ(Controller.Impulse, TPoint3D::Zero());
}

// A TControl without the viewport interface is refused outright: the earlier hook stays in place
// and the plain control's handlers stay empty.
TEST_F(SmoothCameraHook, AControlThatIsNoViewportIsIgnored) {
    Controller.SetHookedViewport(&Viewport);
    TControl plain(nullptr);
    Controller.SetHookedViewport(&plain);
    EXPECT_EQ(Controller.HookedViewport(), &Viewport);
    // Empty means the controller never installed a handler on the refused control.
    EXPECT_FALSE(plain.OnMouseDown);
    SendAll(Viewport);
    EXPECT_EQ(Controller.Impulse.X, 4.0f);
}

// Hooking the same viewport twice must not save the controller's own handlers as the originals.
// Otherwise unhooking would put the controller's handlers back, and Seen would not get all four
// events.
TEST_F(SmoothCameraHook, SettingTheSameViewportAgainKeepsTheHandlersItSaved) {
    Controller.SetHookedViewport(&Viewport);
    Controller.SetHookedViewport(&Viewport);
    Controller.SetHookedViewport(nullptr);
    SendAll(Viewport);
    EXPECT_EQ(Seen.size(), 4u);
    EXPECT_EQ(Controller.Impulse, TPoint3D::Zero());
}

// Hooking a second viewport restores the first one's handlers (four events seen, no impulse), and
// only the second then drives the controller.
TEST_F(SmoothCameraHook, AnotherViewportUnhooksThePreviousOne) {
    TBracketViewport second(nullptr);
    Controller.SetHookedViewport(&Viewport);
    Controller.SetHookedViewport(&second);
    SendAll(Viewport);
    EXPECT_EQ(Seen.size(), 4u);
    EXPECT_EQ(Controller.Impulse, TPoint3D::Zero());
    SendAll(second);
    EXPECT_EQ(Controller.Impulse.X, 4.0f);
}

// The controller's destructor unhooks, so the handlers it saved are back in place once it leaves
// scope.
TEST_F(SmoothCameraHook, DestroyingTheControllerGivesTheHandlersBack) {
    {
        TVelodraSmoothCameraController other(nullptr);
        other.SetHookedViewport(&Viewport);
    }
    SendAll(Viewport);
    EXPECT_EQ(Seen.size(), 4u);
}

// Zoom(18) leaves work for the next tick. Since the controller has forgotten the deleted viewport,
// that tick opens no update bracket on freed memory, yet it still moves the camera away from Z =
// -5.
TEST_F(SmoothCameraHook, ADeletedViewportIsForgotten) {
    auto* viewport = new TBracketViewport(nullptr);
    Controller.SetHookedViewport(viewport);
    Controller.Zoom(18.0f);
    delete viewport;
    EXPECT_EQ(Controller.HookedViewport(), nullptr);
    Tick(); // no bracket on the deleted viewport
    EXPECT_NE(Camera->Position().Z(), -5.0f);
}

// OnBeforeModify runs inside the tick, between BeginUpdate and EndUpdate. It deletes the viewport
// there, so the controller must notice and skip the closing EndUpdate.
TEST_F(SmoothCameraHook, AViewportDeletedDuringATickGetsNoClosingBracket) {
    auto* viewport = new TBracketViewport(nullptr);
    Controller.SetHookedViewport(viewport);
    Controller.Zoom(18.0f);
    Controller.OnBeforeModify = [&](TObject*, TVelodraSmoothCameraControlType, float&) {
        delete viewport;
        viewport = nullptr;
    };
    Tick();
    EXPECT_EQ(viewport, nullptr);
    EXPECT_EQ(Controller.HookedViewport(), nullptr);
}

// One drag: held buttons and modifiers, and the Impulse and ShiftImpulse the drag should leave.
struct TDragCase {
    const char* Name;
    TShiftState Shift;
    TPoint3D Impulse;
    TPoint3D ShiftImpulse;
};

// Gives each case its Name in gtest's failure output.
void PrintTo(const TDragCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class SmoothCameraDrag : public SmoothCameraTest, public testing::WithParamInterface<TDragCase> {};

// A drag by (10, 20) from (5, 5) after the button went down.
TEST_P(SmoothCameraDrag, ButtonsAndShiftChooseTheMotion) {
    const TDragCase& c = GetParam();
    // Down at (5, 5), then move to (15, 25), is a delta of (10, 20). Left adds (10, -20, 0) to
    // Impulse, with Y flipped. Right with Shift adds (10, 20, 0) to ShiftImpulse, and right alone
    // adds (10, 0, -20). Middle adds nothing.
    Controller.InternalMouseDown(nullptr, TMouseButton::mbLeft, c.Shift, 5, 5);
    Controller.InternalMouseMove(nullptr, c.Shift, 15, 25);
    EXPECT_EQ(Controller.Impulse, c.Impulse);
    EXPECT_EQ(Controller.ShiftImpulse, c.ShiftImpulse);
    // The last mouse position follows the move in every case, whatever the buttons did.
    EXPECT_EQ(Controller.LastMousePos(), TPointF(15, 25));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmoothCameraDrag,
    testing::Values(TDragCase{"Left", {TShiftStateFlag::ssLeft}, {10, -20, 0}, {0, 0, 0}},
                    TDragCase{"BothButtonsTurnLikeLeft",
                              {TShiftStateFlag::ssLeft, TShiftStateFlag::ssRight},
                              {10, -20, 0},
                              {0, 0, 0}},
                    TDragCase{"RightWithShiftMovesUpAndSideways",
                              {TShiftStateFlag::ssRight, TShiftStateFlag::ssShift},
                              {0, 0, 0},
                              {10, 20, 0}},
                    TDragCase{"RightMovesSidewaysAndAlongTheView", {TShiftStateFlag::ssRight}, {0, 0, 0}, {10, 0, -20}},
                    TDragCase{"MiddleDoesNothing", {TShiftStateFlag::ssMiddle}, {0, 0, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<TDragCase>& AInfo) { return std::string(AInfo.param.Name); });

// Without a button down, a move only updates LastMousePos. After the press and release at (50,
// 40), the 40-pixel move still adds no impulse.
TEST_F(SmoothCameraTest, MovesWithoutAButtonDownOnlyFollowTheMouse) {
    Controller.InternalMouseMove(nullptr, {TShiftStateFlag::ssLeft}, 40, 40);
    EXPECT_EQ(Controller.Impulse, TPoint3D::Zero());
    EXPECT_EQ(Controller.LastMousePos(), TPointF(40, 40));
    Controller.InternalMouseDown(nullptr, TMouseButton::mbLeft, {TShiftStateFlag::ssLeft}, 50, 40);
    Controller.InternalMouseUp(nullptr, TMouseButton::mbLeft, {}, 50, 40);
    Controller.InternalMouseMove(nullptr, {TShiftStateFlag::ssLeft}, 90, 40);
    EXPECT_EQ(Controller.Impulse, TPoint3D::Zero());
}

} // namespace
} // namespace velodra
