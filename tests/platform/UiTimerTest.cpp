/*
 * Tests of TTimer and the application loop, driven by the hand-stepped clock that UiTest installs,
 * which starts at 1000 s. Each timer test advances Clock in milliseconds, then calls
 * app.ProcessMessages and counts handler calls. Timers are created with the application as their
 * owner. Exceptions from handlers and queued procedures go to app.OnException, and CollectMessages
 * turns them into a list of messages to compare.
 */
#include "UiTestSupport.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Log.hpp"
#include "platform/sys/Stopwatch.hpp"
#include "platform/ui/Application.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/Timer.hpp"
#include "platform/ui/TimerQueue.hpp"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

using namespace velodra;
using namespace velodra::test;

namespace {

// An exception handler that keeps the messages of what it is given.
TApplication::TExceptionEvent CollectMessages(std::vector<std::string>& AMessages) {
    // Rethrowing is how the message is reached; only std::exception-derived errors are recorded,
    // and the tests raise nothing else.
    return [&AMessages](std::exception_ptr AError) {
        try {
            std::rethrow_exception(AError);
        } catch (const std::exception& e) {
            AMessages.emplace_back(e.what());
        }
    };
}

using TimerTest = UiTest;

TEST_F(TimerTest, FiresOncePerPassWhenItsIntervalHasPassedAndCountsTheNextFromThen) {
    TApplication app;
    auto* timer = new TTimer(&app);
    timer->SetInterval(33);
    int ticks = 0;
    timer->SetOnTimer([&](TObject* sender) {
        EXPECT_EQ(sender, timer);
        ++ticks;
    });
    // 32 ms is one short of the 33 ms interval.
    Clock.AdvanceMs(32);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 0);
    Clock.AdvanceMs(1);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 1);
    // A loop held up for many intervals fires once, and the next interval starts there.
    Clock.AdvanceMs(500);
    app.ProcessMessages();
    // The second pass at the same time finds nothing due: the next tick counts from 1.533 s, not
    // from the missed deadlines, so 32 more ms fall short and 33 reach it.
    app.ProcessMessages();
    EXPECT_EQ(ticks, 2);
    Clock.AdvanceMs(32);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 2);
    Clock.AdvanceMs(1);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 3);
}

TEST_F(TimerTest, OnlyEnabledTimersWithIntervalAndHandlerRunAndEnablingStartsAFreshInterval) {
    TApplication app;
    auto* timer = new TTimer(&app);
    timer->SetInterval(10);
    Clock.AdvanceMs(20);
    // With no handler the timer does not run, even though 20 ms have passed.
    EXPECT_FALSE(timer->Running()) << "no handler";
    int ticks = 0;
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    app.ProcessMessages();
    EXPECT_EQ(ticks, 0) << "the interval starts when the handler is set";
    // While disabled, 50 ms pass without a tick.
    timer->SetEnabled(false);
    Clock.AdvanceMs(50);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 0);
    // Re-enabling counts from now, so the 50 ms spent disabled do not fire it.
    timer->SetEnabled(true);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 0) << "enabling starts a new interval";
    Clock.AdvanceMs(10);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 1);
    // An interval of zero stops the timer: 100 ms bring no tick.
    timer->SetInterval(0);
    Clock.AdvanceMs(100);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 1);
}

// All four timers are due in the same pass. The thrower's exception is reported and the pass goes
// on. The victim's count stays at zero only if the killer runs before it in that pass.
TEST_F(TimerTest, HandlersMayDeleteTimersAndThrowWithoutStoppingTheOthers) {
    TApplication app;
    std::vector<std::string> reported;
    app.OnException = CollectMessages(reported);
    auto* thrower = new TTimer(&app);
    auto* killer = new TTimer(&app);
    auto* victim = new TTimer(&app);
    auto* survivor = new TTimer(&app);
    int victimTicks = 0;
    int survivorTicks = 0;
    for (TTimer* t : {thrower, killer, victim, survivor}) t->SetInterval(10);
    thrower->SetOnTimer([](TObject*) { throw std::runtime_error("tick failed"); });
    killer->SetOnTimer([&](TObject*) {
        // On the second pass the killer fires again, and deleting the cleared pointer then does
        // nothing.
        delete victim;
        victim = nullptr;
    });
    victim->SetOnTimer([&](TObject*) { ++victimTicks; });
    survivor->SetOnTimer([&](TObject*) { ++survivorTicks; });
    Clock.AdvanceMs(10);
    app.ProcessMessages();
    EXPECT_EQ(victimTicks, 0);
    EXPECT_EQ(survivorTicks, 1);
    EXPECT_EQ(reported, std::vector<std::string>{"tick failed"});
    // The thrower keeps running.
    Clock.AdvanceMs(10);
    app.ProcessMessages();
    // A second report means the thrower fired on both passes.
    EXPECT_EQ(reported.size(), 2u);
}

// The handler deletes its own timer during the call. The next pass must not fire it again, and the
// application is left owning no components.
TEST_F(TimerTest, AOneShotTimerMayDeleteItselfInItsHandler) {
    TApplication app;
    auto* once = new TTimer(&app);
    once->SetInterval(5);
    int ticks = 0;
    once->SetOnTimer([&ticks, once](TObject*) {
        ++ticks;
        delete once;
    });
    Clock.AdvanceMs(5);
    app.ProcessMessages();
    Clock.AdvanceMs(5);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(app.ComponentCount(), 0);
}

TEST_F(TimerTest, AHandlerThatPumpsMessagesIsNotFiredAgainInside) {
    TApplication app;
    auto* timer = new TTimer(&app);
    timer->SetInterval(16);
    int depth = 0;
    int maxDepth = 0;
    int ticks = 0;
    // The nested ProcessMessages runs while the clock is still at the due time; one tick and a
    // depth of 1 show that it does not re-enter this handler.
    timer->SetOnTimer([&](TObject*) {
        ++ticks;
        maxDepth = std::max(maxDepth, ++depth);
        app.ProcessMessages();
        --depth;
    });
    Clock.AdvanceMs(16);
    app.ProcessMessages();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(maxDepth, 1);
}

// With both timers set at the same moment and the clock unmoved, the earliest due time is now +
// 0.020; disabling the fast one leaves now + 0.100.
TEST_F(TimerTest, TheNextDueTickIsTheEarliestRunningTimer) {
    TApplication app;
    EXPECT_FALSE(TTimerQueue::NextDueTick());
    auto* slow = new TTimer(&app);
    auto* fast = new TTimer(&app);
    slow->SetInterval(100);
    fast->SetInterval(20);
    slow->SetOnTimer([](TObject*) {});
    fast->SetOnTimer([](TObject*) {});
    ASSERT_TRUE(TTimerQueue::NextDueTick());
    EXPECT_DOUBLE_EQ(*TTimerQueue::NextDueTick(), Clock.GetTick() + 0.020);
    fast->SetEnabled(false);
    EXPECT_DOUBLE_EQ(*TTimerQueue::NextDueTick(), Clock.GetTick() + 0.100);
}

// As a plain TEST it has no UiTest fixture, so the real timer service answers. It is checked
// against two stopwatch readings converted to seconds, and must never go backwards over 1000
// calls.
TEST(TimerService, GetTickIsMonotonicSecondsOfTheStopwatchClock) {
    ITimerService* service = TPlatformServices::TimerService();
    ASSERT_NE(service, nullptr);
    const double before = static_cast<double>(TStopwatch::GetTimeStamp()) / TStopwatch::TicksPerSecond;
    const double tick = service->GetTick();
    const double after = static_cast<double>(TStopwatch::GetTimeStamp()) / TStopwatch::TicksPerSecond;
    EXPECT_GE(tick, before);
    EXPECT_LE(tick, after);
    double previous = tick;
    for (int i = 0; i < 1000; ++i) {
        const double now = service->GetTick();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

using ApplicationLoopTest = UiTest;

TEST_F(ApplicationLoopTest, RunsProceduresPostedFromOtherThreadsAndReportsTheirExceptions) {
    TApplication app;
    app.Initialize();
    std::vector<std::string> reported;
    app.OnException = CollectMessages(reported);
    // ran is atomic because it is shared with the procedure the worker posts.
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        TMainThread::Queue([] { throw Exception("queued work failed"); });
        TMainThread::Synchronize([&] { ran = true; });
    });
    // The loop pumps for up to 200 passes of 0.05 s, until the synchronised procedure has run;
    // only then is the worker joined.
    for (int i = 0; i < 200 && !ran; ++i) app.HandleMessage(0.05);
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(reported, std::vector<std::string>{"queued work failed"});
}

TEST_F(ApplicationLoopTest, RunEndsWhenTheMainFormClosesFromATimer) {
    TApplication app;
    TForm* form = app.CreateForm<TForm>([](TComponent* owner) { return new TForm(owner, true); });
    auto* timer = new TTimer(&app);
    timer->SetInterval(1);
    int ticks = 0;
    // Each tick advances the clock 1 ms, so the 1 ms interval is due again on the next pass. The
    // third tick closes the form, and Run returns.
    timer->SetOnTimer([&](TObject*) {
        if (++ticks == 3) form->Close();
        Clock.AdvanceMs(1);
    });
    // The first tick needs 1 ms to have passed before Run starts.
    Clock.AdvanceMs(1);
    app.Run();
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(app.MainForm(), form);
}

// An EAbort is handled without a log line, while other exceptions log as "[Exception] message".
TEST_F(ApplicationLoopTest, TheDefaultHandlerLogsExceptionsAndKeepsAbortSilent) {
    TApplication app;
    TLogCapture log;
    app.HandleException(std::make_exception_ptr(EAbort("quiet")));
    app.HandleException(std::make_exception_ptr(Exception("loud")));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"[Exception] loud"});
}

} // namespace
