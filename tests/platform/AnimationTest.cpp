/*
 * Drives recording animations under the fixture's root through a hand-stepped clock and checks
 * what they were asked to do. Each test makes animations with NewAnimation, sets their options,
 * starts them and advances time with StepMs. It then compares the recorded "first" and two-decimal
 * normalized-time events, the finish count and the running state with what is expected. Several
 * tests delete an animation and then require the global timer's list to be empty, so a deleted or
 * finished animation must leave that list. The last test checks the free interpolation function on
 * its own, without a timer.
 */
#include "AnimationTestSupport.hpp"

#include "platform/comp/PropertyPath.hpp"
#include "platform/scene/Control3D.hpp"
#include "platform/ui/Control.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace velodra;
using namespace velodra::test;

namespace {

using Events = std::vector<std::string>;

// One timeline scenario: the four options set before Start, the millisecond steps run after it,
// the events the recording animation should then hold, and whether it still runs once the steps
// are done.
struct TTimelineCase {
    const char* Name;
    double Delay;
    bool Loop;
    bool AutoReverse;
    bool Inverse;
    std::vector<double> StepsMs;
    Events Expected; // what the animation of one second was asked to do, from Start on
    bool RunningAtEnd;
};

// One second long; steps are exact binary fractions of a second, so "exactly at the end" is exact.
const std::vector<TTimelineCase>& TimelineCases() {
    // Worked case, "loop stepping past the end": Start records 0.00, 750 ms gives 0.75, 500 ms
    // reaches 1.25 but shows 0.00 (the overshoot is dropped on the wrap), and 250 ms gives 0.25.
    // In the "plain" case the fourth step adds no event, because the animation stopped at 1.00.
    static const std::vector<TTimelineCase> cases = {
        {"plain", 0, false, false, false, {250, 500, 250, 250}, {"first", "0.00", "0.25", "0.75", "1.00"}, false},
        {"plain past the end stops at the end", 0, false, false, false, {750, 500, 250},
         {"first", "0.00", "0.75", "1.00"}, false},
        {"loop landing exactly on the end shows it, the next step wraps to 0", 0, true, false, false,
         {500, 500, 250, 250}, {"first", "0.00", "0.50", "1.00", "0.00", "0.25"}, true},
        {"loop stepping past the end wraps to 0", 0, true, false, false, {750, 500, 250},
         {"first", "0.00", "0.75", "0.00", "0.25"}, true},
        {"auto-reverse turns once at the end and ends at the start", 0, false, true, false, {500, 750, 250, 1000, 250},
         {"first", "0.00", "0.50", "1.00", "0.75", "0.00"}, false},
        {"auto-reverse with loop turns at both ends", 0, true, true, false, {750, 500, 500, 750, 250},
         {"first", "0.00", "0.75", "1.00", "0.50", "0.00", "0.25"}, true},
        {"inverse runs from the end to 0", 0, false, false, true, {250, 750, 250}, {"first", "1.00", "0.75", "0.00"}, false},
        {"inverse loop shows 0 when landing on it, then wraps to the end", 0, true, false, true, {500, 500, 250, 250},
         {"first", "1.00", "0.50", "0.00", "1.00", "0.75"}, true},
        {"inverse with auto-reverse comes back to the end", 0, false, true, true, {500, 750, 500, 500, 250},
         {"first", "1.00", "0.50", "0.00", "0.50", "1.00"}, false},
        {"a delay holds everything back; the step that ends it goes on with the rest", 0.5, false, false, false,
         {250, 500, 250}, {"first", "0.25", "0.50"}, true},
        {"a delay ending exactly on a step starts at 0", 0.5, false, false, false, {500, 250}, {"first", "0.00", "0.25"}, true},
        {"a delay before an inverse animation", 0.25, false, false, true, {500}, {"first", "0.75"}, true},
    };
    return cases;
}

// Each case uses a fresh animation and deletes it at the end. A running case expects no finish and
// an ended one exactly one, and after the delete no animation may remain registered with the
// timer.
TEST_F(AnimationTest, TimelinesOfDurationLoopAutoReverseInverseAndDelay) {
    for (const TTimelineCase& c : TimelineCases()) {
        SCOPED_TRACE(c.Name);
        auto* animation = NewAnimation();
        animation->SetDelay(c.Delay);
        animation->SetLoop(c.Loop);
        animation->SetAutoReverse(c.AutoReverse);
        animation->SetInverse(c.Inverse);
        animation->Start();
        for (double ms : c.StepsMs) StepMs(ms);
        EXPECT_EQ(animation->Events, c.Expected);
        EXPECT_EQ(animation->Running(), c.RunningAtEnd);
        EXPECT_EQ(animation->Finishes, c.RunningAtEnd ? 0 : 1);
        EXPECT_TRUE(animation->Inverse() == c.Inverse) << "the turns of auto-reverse leave Inverse alone";
        delete animation;
        EXPECT_TRUE(TAnimationTimer::Global().Animations().empty());
    }
}

// Two seconds long with half a second of delay: 250 ms leaves 0.25 of delay. The next 750 ms uses
// that 0.25 and puts the other 0.5 on the clock, so the normalized time is 0.5 / 2 = 0.25 after
// two ticks. The ticks spent in the delay count too.
TEST_F(AnimationTest, StateIsWhatTheStepsMadeOfIt) {
    auto* animation = NewAnimation(2.0);
    animation->SetDelay(0.5);
    animation->Start();
    EXPECT_TRUE(animation->Running());
    EXPECT_EQ(animation->DelayTime(), 0.5);
    EXPECT_EQ(animation->NormalizedTime(), 0.0f) << "a pending delay";
    StepMs(250);
    EXPECT_EQ(animation->DelayTime(), 0.25);
    StepMs(750);
    EXPECT_EQ(animation->DelayTime(), 0.0);
    EXPECT_EQ(animation->CurrentTime(), 0.5);
    EXPECT_EQ(animation->NormalizedTime(), 0.25f);
    EXPECT_EQ(animation->TickCount(), 2);
    // A driver may set the clock of an animation itself.
    animation->SetCurrentTime(1.5);
    EXPECT_EQ(animation->NormalizedTime(), 0.75f);
    // Quadratic at clock 1.0 of 2.0: the linear 0.5 becomes 0.5 squared, 0.25, the same value the
    // interpolation table gives for quadratic In at 0.5.
    animation->SetInterpolation(TInterpolationType::Quadratic);
    animation->SetCurrentTime(1.0);
    EXPECT_EQ(animation->NormalizedTime(), 0.25f);
    // Nothing to interpolate over: 0.
    animation->SetDuration(0.0);
    EXPECT_EQ(animation->NormalizedTime(), 0.0f);
}

// Only a change of Enabled acts. True twice keeps the clock at 0.25. After the animation ends by
// itself, Enabled is still true, so true again does nothing. False and then true restarts it from
// 0. The two finishes are the natural end and the one from disabling.
TEST_F(AnimationTest, EnabledStartsAndStopsAndTheSameValueChangesNothing) {
    auto* animation = NewAnimation();
    animation->SetEnabled(true);
    EXPECT_TRUE(animation->Running());
    StepMs(250);
    animation->SetEnabled(true);
    EXPECT_EQ(animation->CurrentTime(), 0.25) << "enabling an enabled animation does not restart it";
    StepMs(1000);
    EXPECT_FALSE(animation->Running());
    EXPECT_TRUE(animation->Enabled()) << "ending by itself leaves Enabled as it was";
    animation->SetEnabled(true);
    EXPECT_FALSE(animation->Running()) << "so enabling it again does nothing";
    animation->SetEnabled(false);
    animation->SetEnabled(true);
    EXPECT_TRUE(animation->Running());
    EXPECT_EQ(animation->CurrentTime(), 0.0);
    animation->SetEnabled(false);
    EXPECT_FALSE(animation->Running());
    EXPECT_EQ(animation->Finishes, 2);
}

// A start asked for while csLoading is set waits until Loaded runs, and csReading refuses it
// outright. With csDesigning the animation never starts, even after Loaded, and not even a first
// frame is recorded.
TEST_F(AnimationTest, EnabledWhileLoadingWaitsForLoadedAndDesigningNeverStarts) {
    auto* loading = NewAnimation();
    loading->SetComponentStateFlag(TComponentStateFlag::csLoading, true);
    // Enabled is written through the property system here, the way a loader writes it, not through
    // the setter.
    SetPropertyValue(*loading, "Enabled", TValue(true));
    EXPECT_TRUE(loading->Enabled());
    EXPECT_FALSE(loading->Running());
    loading->Loaded();
    EXPECT_TRUE(loading->Running());

    auto* reading = NewAnimation();
    reading->SetComponentStateFlag(TComponentStateFlag::csReading, true);
    reading->SetEnabled(true);
    EXPECT_FALSE(reading->Running());

    auto* designed = NewAnimation();
    designed->SetComponentStateFlag(TComponentStateFlag::csDesigning, true);
    designed->SetEnabled(true);
    designed->Loaded();
    EXPECT_FALSE(designed->Running());
    EXPECT_TRUE(designed->Events.empty());
}

// Each pass hides both controls before Start, whichever of them is the parent, so the refused
// start must record nothing and fire no finish. Once both are visible again, the same Start
// records the first frame and 0.00.
TEST_F(AnimationTest, StartUnderAParentControlThatIsNotVisibleDoesNothing) {
    auto* control3D = new TControl3D(&Root);
    control3D->SetParent(&Root);
    auto* control2D = new TControl(&Root);
    control2D->SetParent(&Root);
    for (TSceneObject* parent : std::vector<TSceneObject*>{control3D, control2D}) {
        SCOPED_TRACE(parent->ClassName());
        auto* animation = NewAnimation();
        animation->SetParent(parent);
        control3D->SetVisible(false);
        control2D->SetVisible(false);
        animation->Start();
        EXPECT_FALSE(animation->Running());
        EXPECT_TRUE(animation->Events.empty());
        EXPECT_EQ(animation->Finishes, 0);
        control3D->SetVisible(true);
        control2D->SetVisible(true);
        animation->Start();
        EXPECT_TRUE(animation->Running());
        EXPECT_EQ(animation->Events, (Events{"first", "0.00"}));
    }
}

// Without a root above it, or with a duration of zero or less, Start goes straight to the end:
// 1.00, or 0.00 when inverse. It finishes once and does not run even though Loop is set.
TEST_F(AnimationTest, WithoutRootOrWithoutLengthStartShowsTheEndOnceAndFinishes) {
    struct TCase {
        const char* Name;
        bool InsideRoot;
        double Duration;
        bool Inverse;
        Events Expected;
    } cases[] = {
        {"no root", false, 1.0, false, {"first", "1.00"}},
        {"no root, inverse", false, 1.0, true, {"first", "0.00"}},
        {"no length", true, 0.0, false, {"first", "1.00"}},
        {"negative length, inverse", true, -1.0, true, {"first", "0.00"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* animation = NewAnimation(c.Duration);
        if (!c.InsideRoot) animation->SetParent(nullptr);
        animation->SetInverse(c.Inverse);
        animation->SetLoop(true);
        animation->Start();
        EXPECT_EQ(animation->Events, c.Expected);
        EXPECT_FALSE(animation->Running());
        EXPECT_EQ(animation->Finishes, 1);
        // The timer may not exist at all here, since none of these starts leaves an animation to
        // register; if it does exist, its list must be empty.
        EXPECT_TRUE(!TAnimationTimer::Exists() || TAnimationTimer::Global().Animations().empty());
        delete animation;
    }
}

// Stop keeps the clock at 0.25 and ignores later steps, and a second Stop neither processes nor
// finishes again. StopAtEnd on an auto-reversing animation at 0.25 first processes the end, 1.00,
// then finishes and leaves the timer's list empty.
TEST_F(AnimationTest, StopFreezesWhereItIsAndStopAtEndShowsTheEndFirst) {
    auto* frozen = NewAnimation();
    frozen->SetLoop(true);
    frozen->Start();
    StepMs(250);
    frozen->Stop();
    EXPECT_FALSE(frozen->Running());
    EXPECT_EQ(frozen->CurrentTime(), 0.25);
    StepMs(250);
    frozen->Stop();
    EXPECT_EQ(frozen->Events, (Events{"first", "0.00", "0.25"})) << "nothing is processed after Stop";
    EXPECT_EQ(frozen->Finishes, 1) << "OnFinish once, also when stopped twice";

    auto* ended = NewAnimation();
    ended->SetAutoReverse(true);
    ended->Start();
    StepMs(250);
    ended->StopAtEnd();
    EXPECT_EQ(ended->Events, (Events{"first", "0.00", "0.25", "1.00"}));
    EXPECT_FALSE(ended->Running());
    EXPECT_EQ(ended->Finishes, 1);
    EXPECT_TRUE(TAnimationTimer::Global().Animations().empty());
}

TEST_F(AnimationTest, FinishFiresOnceWhateverTheHandlersDo) {
    // OnProcess stops the animation on the step at which it ends by itself.
    auto* stopper = NewAnimation();
    int finishes = 0;
    // Stop is called from inside the step that reaches the end by itself. The handler's own
    // counter and Finishes both stay at 1, and the later 250 ms step changes neither.
    stopper->OnProcess = [&](TObject*) {
        if (stopper->CurrentTime() >= 1.0) stopper->Stop();
    };
    stopper->OnFinish = [&](TObject*) { ++finishes; };
    stopper->Start();
    StepMs(1000);
    StepMs(250);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(stopper->Finishes, 1);

    // OnFinish starts it over: it runs again, on the timer, and finishes once per run.
    auto* again = NewAnimation();
    // Start from inside OnFinish begins a second run on the timer: after 1000 ms it runs again,
    // and 500 ms later it reads 0.5. The condition on Finishes allows only this one restart, so at
    // 2000 ms the animation stops with two finishes.
    again->OnFinish = [&](TObject*) {
        if (again->Finishes < 2) again->Start();
    };
    again->Start();
    StepMs(1000);
    EXPECT_TRUE(again->Running());
    StepMs(500);
    EXPECT_EQ(again->NormalizedTime(), 0.5f);
    StepMs(500);
    EXPECT_FALSE(again->Running());
    EXPECT_EQ(again->Finishes, 2);
}

// The 500 ms spent paused add nothing and record no event. After resuming, 250 ms moves the clock
// from 0.25 to 0.5.
TEST_F(AnimationTest, PauseHoldsTheTimeAndResumingGoesOnFromThere) {
    auto* animation = NewAnimation();
    animation->Start();
    StepMs(250);
    animation->SetPause(true);
    StepMs(500);
    EXPECT_EQ(animation->CurrentTime(), 0.25);
    animation->SetPause(false);
    StepMs(250);
    EXPECT_EQ(animation->CurrentTime(), 0.5) << "the paused time does not count";
    EXPECT_EQ(animation->Events, (Events{"first", "0.00", "0.25", "0.50"}));
}

// ProcessTick is called directly, once with a step of -5 and once with a NaN step. Both leave the
// clock at 0 and the animation running.
TEST_F(AnimationTest, ANegativeStepCountsAsNone) {
    auto* animation = NewAnimation();
    animation->Start();
    animation->ProcessTick(0.0, -5.0);
    animation->ProcessTick(0.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(animation->CurrentTime(), 0.0);
    EXPECT_TRUE(animation->Running());
}

// Start on another thread throws; MessageOf hands back its text. Nothing is recorded, the
// animation does not run, and the global timer is never created.
TEST_F(AnimationTest, StartOffTheMainThreadIsRefused) {
    auto* animation = NewAnimation();
    std::string message;
    std::thread([&] { message = MessageOf([&] { animation->Start(); }); }).join();
    EXPECT_EQ(message, "animations start on the main thread only");
    EXPECT_FALSE(animation->Running());
    EXPECT_TRUE(animation->Events.empty());
    EXPECT_FALSE(TAnimationTimer::Exists());
}

// Interpolation ordinal 2 reads back as Cubic. AnimationType 3 is rejected with a message and the
// type stays In.
TEST_F(AnimationTest, PropertiesAreRegistered) {
    auto* animation = NewAnimation();
    SetPropertyValue(*animation, "Duration", TValue(3.0));
    SetPropertyValue(*animation, "Loop", TValue(true));
    SetPropertyValue(*animation, "Interpolation", TValue(std::int32_t{2}));
    SetPropertyValue(*animation, "Trigger", TValue("IsMouseOver=true"));
    EXPECT_EQ(animation->Duration(), 3.0);
    EXPECT_TRUE(animation->Loop());
    EXPECT_EQ(animation->Interpolation(), TInterpolationType::Cubic);
    EXPECT_EQ(animation->Trigger, "IsMouseOver=true");
    EXPECT_EQ(MessageOf([&] { SetPropertyValue(*animation, "AnimationType", TValue(std::int32_t{3})); }),
              "3 is not a valid animation type");
    EXPECT_EQ(animation->AnimationType(), TAnimationType::In);
}

// Spot checks of each curve. Quadratic InOut gives 2 · 0.25² = 0.125 at 0.25 and 0.875 at 0.75.
// Linear passes 1.5 through unchanged, while quadratic In clamps it to 1. Back In dips below 0 at
// 0.5, and Elastic Out rises above 1 at 0.15.
TEST(AnimationInterpolation, CurvesMeetTheEndsAndEaseWhereTheyShould) {
    struct TCase {
        TInterpolationType Interpolation;
        TAnimationType Type;
        double Time;
        double Expected;
    } cases[] = {
        {TInterpolationType::Linear, TAnimationType::InOut, 0.3, 0.3},
        {TInterpolationType::Linear, TAnimationType::In, 1.5, 1.5}, // past the end stays past it
        {TInterpolationType::Quadratic, TAnimationType::In, 0.5, 0.25},
        {TInterpolationType::Quadratic, TAnimationType::Out, 0.5, 0.75},
        {TInterpolationType::Quadratic, TAnimationType::InOut, 0.25, 0.125},
        {TInterpolationType::Quadratic, TAnimationType::InOut, 0.75, 0.875},
        {TInterpolationType::Cubic, TAnimationType::In, 0.5, 0.125},
        {TInterpolationType::Quadratic, TAnimationType::In, 1.5, 1.0}, // the curves end at their ends
        {TInterpolationType::Quartic, TAnimationType::In, 0.5, 0.0625},
        {TInterpolationType::Quintic, TAnimationType::In, 0.5, 0.03125},
        {TInterpolationType::Sinusoidal, TAnimationType::In, 0.5, 1.0 - std::sqrt(0.5)},
        {TInterpolationType::Exponential, TAnimationType::In, 0.5, 0.03125},
        {TInterpolationType::Circular, TAnimationType::In, 0.5, 1.0 - std::sqrt(0.75)},
        {TInterpolationType::Back, TAnimationType::In, 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)}, // dips below 0
        {TInterpolationType::Elastic, TAnimationType::Out, 0.15, 1.0 + std::pow(2.0, -1.5)},   // rises above 1
        {TInterpolationType::Bounce, TAnimationType::Out, 0.5, 0.765625},
    };
    for (const TCase& c : cases) {
        EXPECT_NEAR(InterpolateValue(c.Time, c.Interpolation, c.Type), c.Expected, 1e-12)
            << static_cast<int>(c.Interpolation) << "/" << static_cast<int>(c.Type) << " at " << c.Time;
    }
    // Every ordinal below InterpolationTypeCount, in all three animation types, must map 0 to 0
    // and 1 to 1 within 1e-12.
    for (int ordinal = 0; ordinal < InterpolationTypeCount; ++ordinal) {
        const auto interpolation = static_cast<TInterpolationType>(ordinal);
        for (auto type : {TAnimationType::In, TAnimationType::Out, TAnimationType::InOut}) {
            EXPECT_NEAR(InterpolateValue(0.0, interpolation, type), 0.0, 1e-12) << ordinal;
            EXPECT_NEAR(InterpolateValue(1.0, interpolation, type), 1.0, 1e-12) << ordinal;
        }
    }
}

} // namespace
