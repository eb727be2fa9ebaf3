/*
 * Checks the global animation timer that steps every running animation. Tests start named or
 * recording animations under the fixture's root, move the fake clock and step the timer by hand or
 * through an application's message loop. They cover the step order and the registration list when
 * animations stop, are deleted or start during a step. They also cover the frame-rate clamp and
 * its interval, forced steps that are refused when they come too soon, errors thrown by handlers,
 * refused releases, and a step that must not allocate.
 */
#include "AllocationCount.hpp"
#include "AnimationTestSupport.hpp"

#include "platform/core/Log.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/TimerQueue.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velodra;
using namespace velodra::test;

namespace {

using TimerOrder = std::vector<std::string>;

// Names itself into a shared list on each process step.
TRecordingAnimation* NamedAnimation(TTestRoot& ARoot, const char* AName, TimerOrder& AOrder) {
    // Ten seconds long, so none of these animations ends within the tests' few steps. OnProcess
    // appends the sender's name to a list it captures by reference, so that list must outlive
    // every step of the animation.
    auto* animation = new TRecordingAnimation(&ARoot);
    animation->SetParent(&ARoot);
    animation->SetName(AName);
    animation->SetDuration(10.0);
    animation->OnProcess = [&AOrder](TObject* ASender) { AOrder.push_back(static_cast<TComponent*>(ASender)->Name()); };
    return animation;
}

using AnimationTimerTest = AnimationTest;

// The step order follows the order of Start (C, A, B), not the order of creation. Stopping and
// restarting A moves it to the end of the list. The stopped B keeps 0.01 from the single step it
// got.
TEST_F(AnimationTimerTest, StepsInRegistrationOrderAndOnlyWhatRuns) {
    TimerOrder order;
    auto* a = NamedAnimation(Root, "A", order);
    auto* b = NamedAnimation(Root, "B", order);
    auto* c = NamedAnimation(Root, "C", order);
    EXPECT_FALSE(TAnimationTimer::Exists()) << "created with the first start";
    c->Start();
    a->Start();
    b->Start();
    order.clear();
    StepMs(10);
    EXPECT_EQ(order, (TimerOrder{"C", "A", "B"}));
    a->Stop();
    a->Start();
    EXPECT_EQ(TAnimationTimer::Global().Animations(), (std::vector<TAnimation*>{c, b, a})) << "a restart joins at the end";
    b->Stop();
    order.clear();
    StepMs(10);
    EXPECT_EQ(order, (TimerOrder{"C", "A"}));
    EXPECT_NEAR(b->CurrentTime(), 0.01, 1e-9) << "a stopped animation is not stepped";
}

TEST_F(AnimationTimerTest, AnimationsThatStopOrDeleteOthersDuringAStep) {
    TimerOrder order;
    auto* first = NamedAnimation(Root, "First", order);
    auto* second = NamedAnimation(Root, "Second", order);
    auto* third = NamedAnimation(Root, "Third", order);
    auto* fourth = NamedAnimation(Root, "Fourth", order);
    for (auto* animation : {first, second, third, fourth}) animation->Start();
    // Second stops the first (stepped already), deletes the third (not yet) and starts a new one.
    TRecordingAnimation* late = nullptr;
    // In one step, First has already been processed when it is stopped, and it drops from the
    // list. Third has not been reached yet when it is deleted, and it is skipped. Late is recorded
    // between Second and Fourth, and the running step does not visit it again. On the next step
    // only Fourth and Late record, and Late's 0.01 counts from its start.
    second->OnProcess = [&](TObject*) {
        order.push_back("Second");
        first->Stop();
        delete third;
        third = nullptr;
        late = NamedAnimation(Root, "Late", order);
        late->Start();
    };
    order.clear();
    StepMs(10);
    EXPECT_EQ(order, (TimerOrder{"First", "Second", "Late", "Fourth"})) << "Late is processed by its own start";
    EXPECT_EQ(TAnimationTimer::Global().Animations(), (std::vector<TAnimation*>{second, fourth, late}));
    second->OnProcess = nullptr;
    order.clear();
    StepMs(10);
    EXPECT_EQ(order, (TimerOrder{"Fourth", "Late"}));
    EXPECT_NEAR(late->CurrentTime(), 0.01, 1e-9) << "counted from its start";
}

// The timer queue has a due tick only while an animation runs. At 5 ms the 10 ms interval has not
// passed, so no tick comes. At 250 ms one tick carries the whole 0.25 s. At 1.25 s the animation
// ends and no tick stays due.
TEST_F(AnimationTimerTest, TheMessageLoopStepsAtTheTimerRateAndOnlyWhileAnimationsRun) {
    TApplication app;
    auto* animation = NewAnimation();
    EXPECT_FALSE(TTimerQueue::NextDueTick().has_value());
    animation->Start();
    ASSERT_TRUE(TTimerQueue::NextDueTick().has_value());
    Clock.AdvanceMs(5);
    app.ProcessMessages();
    EXPECT_EQ(animation->TickCount(), 0) << "the 10 ms interval has not passed";
    Clock.AdvanceMs(245);
    app.ProcessMessages();
    EXPECT_EQ(animation->TickCount(), 1);
    EXPECT_EQ(animation->CurrentTime(), 0.25) << "a step passes the time elapsed, however long";
    Clock.AdvanceMs(1000);
    app.ProcessMessages();
    EXPECT_FALSE(animation->Running());
    EXPECT_FALSE(TTimerQueue::NextDueTick().has_value()) << "no step is due without running animations";
}

// Rates above 100 are clamped to 100, and 0 or negative rates to 5. The intervals come from the
// table (60 gives 10 ms, 30 gives 30 ms, 5 gives 200 ms). A running timer takes the new 30 ms
// interval at once: 29 ms brings no tick, 31 ms brings one. The test ends by restoring the
// fixture's 60.
TEST_F(AnimationTimerTest, FrameRateIsClampedAndSetsTheInterval) {
    const struct {
        int Rate;
        int Clamped;
        std::uint32_t IntervalMs;
    } cases[] = {{60, 60, 10}, {100, 100, 10}, {250, 100, 10}, {30, 30, 30}, {5, 5, 200}, {0, 5, 200}, {-7, 5, 200}};
    for (const auto& c : cases) {
        TAnimationTimer::SetFrameRate(c.Rate);
        EXPECT_EQ(TAnimationTimer::FrameRate(), c.Clamped) << c.Rate;
        EXPECT_EQ(TAnimationTimer::Interval(), c.IntervalMs) << c.Rate;
    }
    // A live timer follows.
    TApplication app;
    auto* animation = NewAnimation();
    animation->Start();
    TAnimationTimer::SetFrameRate(30);
    Clock.AdvanceMs(29);
    app.ProcessMessages();
    EXPECT_EQ(animation->TickCount(), 0);
    Clock.AdvanceMs(2);
    app.ProcessMessages();
    EXPECT_EQ(animation->TickCount(), 1);
    TAnimationTimer::SetFrameRate(60);
}

// With a minimum gap of 0.1 s, a forced step right after another is refused, and so is one 60 ms
// later. After 41 more ms (101 since the last forced step) it runs and passes 0.101, bringing the
// clock from 0.03 to 0.131. A regular 20 ms step then adds 0.02, giving 0.151.
TEST_F(AnimationTimerTest, ForceStepRunsAStepUnlessTooSoon) {
    EXPECT_TRUE(TAnimation::ForceStep(0.1)) << "nothing was ever started";
    EXPECT_FALSE(TAnimationTimer::Exists()) << "and no timer is made for it";
    auto* animation = NewAnimation();
    animation->Start();
    Clock.AdvanceMs(30);
    EXPECT_TRUE(TAnimation::ForceStep(0.1));
    EXPECT_NEAR(animation->CurrentTime(), 0.03, 1e-9);
    EXPECT_FALSE(TAnimation::ForceStep(0.1)) << "no time since the previous forced step";
    Clock.AdvanceMs(60);
    EXPECT_FALSE(TAnimation::ForceStep(0.1));
    EXPECT_EQ(animation->TickCount(), 1);
    Clock.AdvanceMs(41);
    EXPECT_TRUE(TAnimation::ForceStep(0.1));
    EXPECT_NEAR(animation->CurrentTime(), 0.131, 1e-9) << "the step passes the time since the previous step";
    // A regular step counts from the forced one.
    StepMs(20);
    EXPECT_NEAR(animation->CurrentTime(), 0.151, 1e-9);
}

// First and Second still register although their Start throws. During the step both throw. The
// step rethrows the first error and logs the second, yet it still moves all three to 0.25.
// Afterwards a Step called from inside a step is ignored, and the next regular step moves Third to
// 0.5.
TEST_F(AnimationTimerTest, AHandlerThatThrowsDoesNotStopTheOthers) {
    auto* first = NewAnimation();
    auto* second = NewAnimation();
    auto* third = NewAnimation();
    first->OnProcess = [](TObject*) { throw std::runtime_error("first failed"); };
    second->OnProcess = [](TObject*) { throw std::runtime_error("second failed"); };
    third->Start();
    EXPECT_THROW(first->Start(), std::runtime_error) << "its start processes it";
    EXPECT_THROW(second->Start(), std::runtime_error);
    TLogCapture log;
    try {
        StepMs(250);
        ADD_FAILURE() << "the step raises the first error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first failed");
    }
    EXPECT_TRUE(log.Contains("<ERROR> animation step: second failed"));
    EXPECT_EQ(third->CurrentTime(), 0.25);
    EXPECT_EQ(first->CurrentTime(), 0.25);
    EXPECT_EQ(second->CurrentTime(), 0.25);
    // A step from inside a step does nothing; the timer stays usable.
    first->OnProcess = [](TObject*) { TAnimationTimer::Global().Step(); };
    second->OnProcess = nullptr;
    StepMs(250);
    EXPECT_EQ(third->CurrentTime(), 0.5);
}

// Release throws, with the count in its message, while one animation is registered. After that
// animation is deleted, Release succeeds and the timer no longer exists.
TEST_F(AnimationTimerTest, ReleaseIsRefusedWhileAnimationsRun) {
    auto* animation = NewAnimation();
    animation->Start();
    EXPECT_EQ(MessageOf([] { TAnimationTimer::Release(); }),
              "the animation timer cannot be released while 1 animations are registered or while it steps");
    delete animation;
    TAnimationTimer::Release();
    EXPECT_FALSE(TAnimationTimer::Exists());
}

// Eight animations of 100 s each, with their event lists reserved ahead. Counting starts only
// after the first step, and the next two steps must record zero allocations on this thread.
TEST_F(AnimationTimerTest, ARunningStepAllocatesNothing) {
    if (!AllocationCountAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    std::vector<TRecordingAnimation*> animations;
    for (int i = 0; i < 8; ++i) {
        animations.push_back(NewAnimation(100.0));
        animations.back()->Start();
    }
    // The records of the recording animation allocate; a bare process step does not.
    for (auto* animation : animations) animation->Events.reserve(16);
    StepMs(10); // the first step sizes the step list
    TAllocationCount allocations;
    ASSERT_TRUE(allocations.Installed());
    StepMs(10);
    StepMs(10);
    EXPECT_EQ(allocations.Count(), 0);
}

} // namespace
