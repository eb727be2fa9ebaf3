/*
 * Tests the smooth camera controller, a pivot object that turns, raises, zooms and shifts a camera
 * it parents. Mouse, wheel and direct calls add impulses. Each timer step then spends them against
 * a damping threshold, cuts them to a limit and moves the pivot or camera by the elapsed time.
 * Steps run inside the hooked viewport's update brackets and pass each value through the before
 * and after handlers. Most tests use the `SmoothCameraTest` fixture with a manual clock. A
 * parameterised suite checks that settings the step cannot use as they stand still leave the
 * motion finite and ending.
 */
#include "SmoothCameraTestSupport.hpp"

#include "platform/TestSupport.hpp"
#include "platform/UiTestSupport.hpp"
#include "platform/comp/Property.hpp"
#include "platform/ui/Timer.hpp"
#include "platform/ui/TimerQueue.hpp"

#include <cmath>
#include <limits>
#include <map>

namespace velodra {
namespace {

using test::SmoothCameraTest;
using test::TBracketViewport;
using TType = TVelodraSmoothCameraControlType;

// Used by the tests of numbers that are not finite.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Returns the property's current value rather than its metadata, and fails with a message naming
// any unknown property.
TValue PropertyOf(TObject& AObject, const char* AName) {
    const TPropertyInfo* info = AObject.ClassType().FindProperty(AName);
    if (!info) throw Exception(std::string("no property ") + AName);
    return info->GetValue(AObject);
}

TEST(SmoothCameraController, FreshControllerHasTheDefaults) {
    TVelodraSmoothCameraController controller(nullptr);
    const std::map<std::string, double> floats = {
        {"ImpulseLimitRotate", 75}, {"ImpulseLimitUpAndDown", 50}, {"ImpulseLimitZoom", 50},
        {"IntensityRotate", 15},    {"IntensityUpAndDown", 1},     {"IntensityZoom", 1},
        {"DampingRotate", 1.5},     {"DampingUpAndDown", 1.5},     {"DampingZoom", 1},
        {"LimitRotationMin", 0},    {"LimitRotationMax", 360},     {"LimitUpAndDownMin", -10},
        {"LimitUpAndDownMax", 10},  {"LimitZoomMin", -100},        {"LimitZoomMax", -1},
        {"ShiftImpulseLimit", 65},  {"ShiftDamping", 1.5},         {"ShiftIntensity", 0.5}};
    for (const auto& [name, value] : floats)
        EXPECT_EQ(PropertyOf(controller, name.c_str()).AsFloat(), value) << name;
    // 63 has its six low bits set. Interval is the tick length in milliseconds.
    EXPECT_EQ(PropertyOf(controller, "Types").AsInt64(), 63);
    EXPECT_EQ(PropertyOf(controller, "Interval").AsInt64(), 33);
    EXPECT_TRUE(PropertyOf(controller, "Enabled").AsType<bool>());
    EXPECT_FALSE(PropertyOf(controller, "ShowController").AsType<bool>());
    EXPECT_EQ(controller.Impulse, TPoint3D::Zero());
    EXPECT_EQ(controller.ShiftImpulse, TPoint3D::Zero());
    EXPECT_EQ(controller.Camera(), nullptr);
    EXPECT_EQ(controller.HookedViewport(), nullptr);
}

TEST(SmoothCameraController, PropertiesWriteTheirFieldsAsTheyAre) {
    TVelodraSmoothCameraController controller(nullptr);
    const TMetaClass& cls = controller.ClassType();
    cls.FindProperty("DampingZoom")->SetValue(controller, TValue(-4.0));
    cls.FindProperty("LimitRotationMax")->SetValue(controller, TValue(90.0));
    // 5 is binary 101, which sets RotateY and Zoom but not MoveY, as the checks below show.
    cls.FindProperty("Types")->SetValue(controller, TValue(std::int32_t{5}));
    cls.FindProperty("Interval")->SetValue(controller, TValue(std::int32_t{50}));
    EXPECT_EQ(controller.Damping.Z, -4.0f); // no range check: the step mends what it uses
    EXPECT_EQ(controller.LimitX.Y, 90.0f);
    EXPECT_TRUE(controller.Types.Contains(TType::scctRotateY));
    EXPECT_FALSE(controller.Types.Contains(TType::scctMoveY));
    EXPECT_TRUE(controller.Types.Contains(TType::scctZoom));
    EXPECT_EQ(controller.Interval(), 50u);
}

TEST(SmoothCameraController, SettingTheCameraParentsAndAimsIt) {
    struct {
        TPoint3D Position;
        TPoint3D Expected;
    } const cases[] = {{{0, 0, 0}, {0, -10, -25}}, {{1e-8f, 0, -1e-8f}, {0, -10, -25}}, {{1, 2, 3}, {1, 2, 3}}};
    for (const auto& c : cases) {
        TVelodraSmoothCameraController controller(nullptr);
        TCamera camera(nullptr);
        camera.Position().SetPoint(c.Position);
        controller.ClassType().FindProperty("Camera")->SetObject(controller, &camera);
        EXPECT_EQ(controller.Camera(), &camera);
        EXPECT_EQ(camera.Parent(), &controller);
        EXPECT_EQ(camera.Target(), &controller);
        EXPECT_EQ(camera.Position().Point(), c.Expected);
    }
}

TEST(SmoothCameraController, ImpulsesAddUp) {
    TVelodraSmoothCameraController controller(nullptr);
    // The Y impulse is stored negated: 4 becomes -4, and `AddYImpulse(4)` later takes it to -8.
    controller.AddImpulse({10, 4});
    EXPECT_EQ(controller.Impulse, TPoint3D(10, -4, 0));
    controller.AddYImpulse(4);
    controller.AddXImpulse(-3);
    controller.Zoom(2.5f);
    EXPECT_EQ(controller.Impulse, TPoint3D(7, -8, 2.5f));
    controller.Shift({1, 2, 3});
    controller.Shift({1, -2, 0});
    EXPECT_EQ(controller.ShiftImpulse, TPoint3D(2, 0, 3));
}

TEST_F(SmoothCameraTest, TheRotationThresholdIsTwiceTheDamping) {
    // The impulse of exactly 3 stays below the threshold, so three ticks leave it and the angle
    // unchanged.
    Controller.AddXImpulse(3.0f); // threshold 2 x 1.5 + 0.01
    Tick(3);
    EXPECT_EQ(Controller.Impulse.X, 3.0f);
    EXPECT_EQ(Controller.RotationAngle().Y(), 0.0f);
    // 3.02 passes the threshold, so the next tick spends part of the impulse and turns the pivot.
    Controller.AddXImpulse(0.02f);
    Tick();
    EXPECT_LT(Controller.Impulse.X, 3.0f);
    EXPECT_GT(Controller.RotationAngle().Y(), 0.0f);
}

TEST_F(SmoothCameraTest, AnImpulseAboveTheLimitIsCutFirst) {
    Controller.AddXImpulse(100.0f);
    Tick();
    // 100 is first cut to the limit 75. One step then subtracts damping times ln(75), about 1.5 ×
    // 4.317 = 6.48, leaving about 68.52.
    EXPECT_NEAR(Controller.Impulse.X, 75.0f - 1.5f * std::log(75.0f), 1e-4f);
}

// A drag of 100 px to the right turns the pivot by 16.235 degrees over 15 ticks (rotation impulse
// 100, cut to 75, intensity 15, damping 1.5, 33 ms a tick), and the camera orbits it.
TEST_F(SmoothCameraTest, DragToTheRightOrbitsTheCameraWithDecay) {
    TBracketViewport viewport(nullptr);
    Controller.SetHookedViewport(&viewport);
    viewport.MouseDown(TMouseButton::mbLeft, {TShiftStateFlag::ssLeft}, 10, 50);
    viewport.MouseMove({TShiftStateFlag::ssLeft}, 110, 50);
    viewport.MouseUp(TMouseButton::mbLeft, {}, 110, 50);
    // A 100 px move to the right becomes an X impulse of 100 and no Y impulse.
    EXPECT_EQ(Controller.Impulse, TPoint3D(100, 0, 0));

    std::vector<float> angles;
    Controller.OnAfterModify = [&](TObject*, TType AType, float& AValue) {
        if (AType == TType::scctRotateY) angles.push_back(AValue);
    };
    Tick(30);
    // Turning stops after 15 of the 30 ticks, once the remaining impulse of 1.663 is below the
    // threshold.
    ASSERT_EQ(angles.size(), 15u);
    EXPECT_NEAR(Controller.RotationAngle().Y(), 16.2353f, 1e-3f);
    // Each step turns by less than the one before, so the motion decays.
    for (std::size_t i = 2; i < angles.size(); ++i)
        EXPECT_LT(angles[i] - angles[i - 1], angles[i - 1] - angles[i - 2]);
    EXPECT_NEAR(Controller.Impulse.X, 1.6630f, 1e-3f);
    const TPoint3D eye = Camera->AbsolutePosition();
    // The camera keeps its distance of 5 from the pivot. Only the pivot turns, so the camera's
    // local position stays (0, 0, -5).
    EXPECT_NEAR(eye.Length(), 5.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(eye.X), 5.0f * std::sin(DegToRad(16.2353f)), 1e-3f);
    EXPECT_EQ(Camera->Position().Point(), TPoint3D(0, 0, -5));
}

// A wheel step of 120 without Shift zooms by 18: the camera at z = -5 ends at -4.5935 after 10
// ticks; with Shift the same step zooms by 240 (cut to 50).
TEST_F(SmoothCameraTest, WheelStepZoomsTowardsThePivot) {
    struct {
        TShiftState Shift;
        float Impulse;
        float Z;
    } const cases[] = {{{}, 18.0f, -4.5935f}, {{TShiftStateFlag::ssShift}, 240.0f, -4.0283f}};
    for (const auto& c : cases) {
        Camera->Position().SetPoint({0, 0, -5});
        Controller.Impulse = TPoint3D::Zero();
        bool handled = false;
        // The wheel event is marked handled, and the zoom impulse is 18 without Shift and 240 with
        // it.
        Controller.InternalMouseWheel(nullptr, c.Shift, 120, handled);
        EXPECT_TRUE(handled);
        EXPECT_NEAR(Controller.Impulse.Z, c.Impulse, 1e-4f);
        Tick(40);
        // With Shift, the step cuts 240 to the limit 50, so the camera ends closer to the pivot
        // than without Shift.
        EXPECT_NEAR(Camera->Position().Z(), c.Z, 1e-3f);
    }
}

TEST_F(SmoothCameraTest, MotionFollowsTheMeasuredTimeNotTheInterval) {
    Controller.Zoom(18.0f);
    // One tick 533 ms after the last moves the camera by 0.533 × sqrt(ln 18). That is about 0.533
    // × 1.70 = 0.91, taking z from -5 to about -4.09.
    Clock.Now += 533;
    Controller.DoTimer();
    EXPECT_NEAR(Camera->Position().Z(), -5.0f + 0.533f * std::sqrt(std::log(18.0f)), 1e-4f);
}

TEST_F(SmoothCameraTest, TypesLeaveOutTheirMotion) {
    Controller.Types.Exclude(TType::scctZoom);
    Controller.Types.Exclude(TType::scctShiftZ);
    Controller.Zoom(18.0f);
    Controller.AddYImpulse(-20.0f);
    Controller.Shift({0, 0, 30});
    Tick(5);
    // Excluded types keep their impulses untouched, and the camera's Z does not move.
    EXPECT_EQ(Controller.Impulse.Z, 18.0f);
    EXPECT_EQ(Controller.ShiftImpulse.Z, 30.0f);
    EXPECT_EQ(Camera->Position().Z(), -5.0f);
    // `AddYImpulse(-20)` is stored as +20, so Y rises.
    EXPECT_GT(Camera->Position().Y(), 0.0f); // up and down still runs
}

// A right drag upwards by 40 px shifts the pivot along the camera's view axis by 0.3194 in 10 ticks.
TEST_F(SmoothCameraTest, RightDragShiftsThePivotAlongTheCameraAxes) {
    Controller.InternalMouseDown(nullptr, TMouseButton::mbRight, {TShiftStateFlag::ssRight}, 50, 50);
    Controller.InternalMouseMove(nullptr, {TShiftStateFlag::ssRight}, 50, 10);
    // Moving up 40 px with the right button becomes a shift impulse of 40 along Z only.
    EXPECT_EQ(Controller.ShiftImpulse, TPoint3D(0, 0, 40));
    Tick(20);
    // The shift moves the pivot, not the camera, and only along Z.
    EXPECT_NEAR(Controller.Position().Z(), 0.3194f, 1e-3f);
    EXPECT_NEAR(Controller.Position().X(), 0.0f, 1e-6f);
    EXPECT_NEAR(Controller.Position().Y(), 0.0f, 1e-6f);
}

TEST_F(SmoothCameraTest, TickRunsInsideBothUpdateBrackets) {
    TBracketViewport viewport(nullptr);
    Controller.SetHookedViewport(&viewport);
    Controller.Zoom(18.0f);
    int steps = 0;
    // The handler runs while the viewport's bracket is open and the controller is updating.
    Controller.OnBeforeModify = [&](TObject* ASender, TType, float&) {
        ++steps;
        EXPECT_EQ(ASender, &Controller);
        EXPECT_EQ(viewport.Open, 1);
        EXPECT_TRUE(Controller.IsUpdating());
        Controller.DoTimer(); // a tick that starts during a tick returns at once
    };
    Tick();
    // The nested `DoTimer` added no step, and the bracket was closed once.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(viewport.Open, 0);
    EXPECT_EQ(viewport.Closed, 1);
    EXPECT_FALSE(Controller.IsUpdating());
}

TEST_F(SmoothCameraTest, HandlersMayChangeTheValueBeforeAndAfterTheStep) {
    Controller.Zoom(18.0f);
    Controller.OnBeforeModify = [](TObject*, TType, float& AValue) { AValue = -50.0f; };
    Tick();
    // The handler replaced the start value -50, so the step of 0.033 × sqrt(ln 18) is added to
    // -50.
    EXPECT_NEAR(Camera->Position().Z(), -50.0f + 0.033f * std::sqrt(std::log(18.0f)), 1e-4f);
    Controller.OnAfterModify = [](TObject*, TType, float& AValue) { AValue = 7.0f; }; // beyond the range
    Tick();
    // A value from the after handler is taken as it is, even outside the zoom range of [-100, -1].
    EXPECT_EQ(Camera->Position().Z(), 7.0f);
}

TEST_F(SmoothCameraTest, AnExceptionInATickClosesTheBracketsAndReachesTheCaller) {
    TBracketViewport viewport(nullptr);
    Controller.SetHookedViewport(&viewport);
    Controller.Zoom(18.0f);
    Controller.OnBeforeModify = [](TObject*, TType, float&) { throw Exception("handler failed"); };
    // The handler's exception reaches the caller with its message unchanged.
    EXPECT_EQ(test::MessageOf([&] { Tick(); }), "handler failed");
    EXPECT_EQ(viewport.Open, 0);
    EXPECT_FALSE(Controller.IsUpdating());
    Controller.OnBeforeModify = nullptr;
    // After the failure the controller still steps normally.
    Tick();
    EXPECT_NE(Camera->Position().Z(), -5.0f);
}

TEST_F(SmoothCameraTest, WithoutCameraATickDoesNothing) {
    TBracketViewport viewport(nullptr);
    Controller.SetHookedViewport(&viewport);
    // Deleting the camera clears the controller's reference to it.
    delete Camera;
    EXPECT_EQ(Controller.Camera(), nullptr);
    Controller.Zoom(18.0f);
    Tick();
    // With no camera, the tick neither opens a viewport bracket nor spends the impulse.
    EXPECT_EQ(viewport.Closed, 0);
    EXPECT_EQ(Controller.Impulse.Z, 18.0f);
}

TEST_F(SmoothCameraTest, EnablingRestartsTheStopwatchButLeavesARunningTimerAlone) {
    test::TManualClock timerClock;
    TVelodraSmoothCameraController controller(nullptr);
    controller.SetClock(Clock.Function());
    TCamera* camera = new TCamera(&controller);
    camera->Position().SetPoint({0, 0, -5});
    controller.SetCamera(camera);
    // The controller's first component is the timer that drives its ticks.
    TTimer* timer = dynamic_cast<TTimer*>(controller.Components(0));
    ASSERT_NE(timer, nullptr);
    timerClock.AdvanceMs(10);
    const double due = timer->DueTick();

    Clock.Now += 500; // idle time the next tick must not see
    // Enabling an enabled controller restarts its stopwatch, so the 500 idle ms do not count, and
    // leaves the timer's due time as it was.
    controller.SetEnabled(true);
    EXPECT_EQ(timer->DueTick(), due);
    controller.Zoom(18.0f);
    Clock.Now += 33;
    controller.DoTimer();
    // Only the 33 ms since enabling are used: -5 + 0.033 × sqrt(ln 18).
    EXPECT_NEAR(camera->Position().Z(), -5.0f + 0.033f * std::sqrt(std::log(18.0f)), 1e-4f);

    controller.SetEnabled(false);
    EXPECT_FALSE(controller.Enabled());
    EXPECT_FALSE(timer->Enabled());
}

// Not on the fixture: its controller's timer would run on the real clock, and whether it is due at the
// manual clock's time would depend on how long the machine has been up.
TEST(SmoothCameraController, TheTimerDrivesTheTicks) {
    test::TManualClock timerClock;
    TVelodraSmoothCameraController controller(nullptr);
    // The controller's clock counts whole milliseconds of the same manual clock that the timer
    // queue uses.
    controller.SetClock([&] { return static_cast<std::int64_t>(std::floor(timerClock.GetTick() * 1000.0)); });
    auto* camera = new TCamera(&controller);
    controller.SetCamera(camera);
    controller.Zoom(18.0f);
    const float before = camera->Position().Z();
    timerClock.AdvanceMs(33);
    // Exactly one timer is due after 33 ms. The error callback rethrows, so a failing tick fails
    // the test.
    EXPECT_EQ(
        TTimerQueue::FireDue(timerClock.GetTick(), [](std::exception_ptr AError) { std::rethrow_exception(AError); }),
        1);
    EXPECT_GT(camera->Position().Z(), before);
}

TEST_F(SmoothCameraTest, AnImpulseThatIsNoNumberDoesNotBlockLaterOnes) {
    // A NaN impulse is left for one tick.
    Controller.Impulse.Z = NaN;
    Tick();
    Controller.Zoom(18.0f);
    Tick();
    // The later zoom moves the camera exactly as a fresh 18 from z = -5 would.
    EXPECT_NEAR(Camera->Position().Z(), -5.0f + 0.033f * std::sqrt(std::log(18.0f)), 1e-4f);
}

// Settings the step cannot work with as they stand: with each of them the motion still ends, and
// neither the camera nor the pivot ever holds a number that is not finite.
struct TBadSetting {
    // The case name, which is also used for printing and for the test name.
    const char* Name;
    // Writes the bad settings onto the controller after the impulses are added.
    void (*Apply)(TVelodraSmoothCameraController& AController);
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TBadSetting& ASetting, std::ostream* AOut) { *AOut << ASetting.Name; }

class SmoothCameraBadSetting : public SmoothCameraTest, public testing::WithParamInterface<TBadSetting> {};

TEST_P(SmoothCameraBadSetting, MotionStaysFiniteAndEnds) {
    // Impulses on every axis and on the shift, so that each motion meets the bad setting.
    Controller.AddImpulse({60, 30});
    Controller.Zoom(50);
    Controller.Shift({40, -40, 40});
    GetParam().Apply(Controller);
    int steps = 0;
    Controller.OnAfterModify = [&](TObject*, TType, float&) { ++steps; };
    Tick(1000);
    // Fewer than 400 steps in 1000 ticks means the motion stopped.
    EXPECT_LT(steps, 400);
    const int stepsThen = steps;
    Tick(10);
    // Ten more ticks add no step, so the motion stays stopped.
    EXPECT_EQ(steps, stepsThen);
    for (const TPoint3D& p :
         {Camera->Position().Point(), Controller.Position().Point(), Controller.RotationAngle().Point()}) {
        EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SmoothCameraBadSetting,
                         testing::Values(TBadSetting{"DampingZero",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.Damping = {0, 0, 0};
                                                         c.ShiftDamping = 0;
                                                     }},
                                         TBadSetting{"DampingBelowOne",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.Damping = {0.5f, 0.5f, 0.5f};
                                                         c.ShiftDamping = 0.5f;
                                                     }},
                                         TBadSetting{"DampingNegative",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.Damping = {-2, -2, -2};
                                                         c.ShiftDamping = -2;
                                                     }},
                                         TBadSetting{"DampingNaN",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.Damping = {NaN, NaN, NaN};
                                                         c.ShiftDamping = NaN;
                                                     }},
                                         // Damping 10 throws an impulse of 50 to about -12.7 and back for ever.
                                         TBadSetting{"DampingLarge",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.Damping = {10, 10, 10};
                                                         c.ShiftDamping = 10;
                                                     }},
                                         TBadSetting{"LimitNegative",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.ImpulseLimit = {-75, -50, -50};
                                                         c.ShiftImpulseLimit = -65;
                                                     }},
                                         TBadSetting{"LimitBelowOne",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.ImpulseLimit = {0.5f, 0.5f, 0.5f};
                                                         c.ShiftImpulseLimit = 0.5f;
                                                     }},
                                         TBadSetting{"LimitNaN",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.ImpulseLimit = {NaN, NaN, NaN};
                                                         c.ShiftImpulseLimit = NaN;
                                                     }},
                                         TBadSetting{"ImpulseNaN",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.Impulse = {NaN, NaN, NaN};
                                                         c.ShiftImpulse = {NaN, NaN, NaN};
                                                     }},
                                         TBadSetting{"ImpulseInfinite",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.Impulse = {Inf, -Inf, Inf};
                                                         c.ShiftImpulse = {-Inf, Inf, Inf};
                                                     }},
                                         TBadSetting{"ImpulseAndLimitInfinite",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         // Only the rotation, up-and-down and zoom impulses
                                                         // and their limits are infinite. The shift keeps its
                                                         // finite values.
                                                         c.Impulse = {Inf, -Inf, Inf};
                                                         c.ImpulseLimit = {Inf, Inf, Inf};
                                                     }},
                                         TBadSetting{"IntensityNaN",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.Intensity = {NaN, NaN, NaN};
                                                         c.ShiftIntensity = NaN;
                                                     }},
                                         TBadSetting{"IntensityInfinite",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.Intensity = {Inf, -Inf, Inf};
                                                         c.ShiftIntensity = Inf;
                                                     }},
                                         TBadSetting{"LimitsTheWrongWayRound",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         // On each axis the minimum lies above the maximum.
                                                         c.LimitX = {360, 0};
                                                         c.LimitY = {10, -10};
                                                         c.LimitZ = {-1, -100};
                                                     }},
                                         TBadSetting{"LimitsNaN",
                                                     [](TVelodraSmoothCameraController& c) {
                                                         c.LimitX = {NaN, NaN};
                                                         c.LimitY = {NaN, NaN};
                                                         c.LimitZ = {NaN, NaN};
                                                     }}),
                         [](const testing::TestParamInfo<TBadSetting>& AInfo) {
                             // The generator names each instance after its case, such as
                             // Cases/SmoothCameraBadSetting.MotionStaysFiniteAndEnds/DampingZero.
                             return std::string(AInfo.param.Name);
                         });

} // namespace
} // namespace velodra
