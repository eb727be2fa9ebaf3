// The frame timer: a real thread at a fixed rate handing its tick to the main thread.
#include "utils/Timer.hpp"
#include "platform/sys/MainThread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>

namespace velodra::test {

namespace {

using namespace std::chrono_literals;

// Drains the main-thread queue for ADuration.
void Pump(std::chrono::milliseconds ADuration) {
    const auto end = std::chrono::steady_clock::now() + ADuration;
    while (std::chrono::steady_clock::now() < end) TMainThread::CheckSynchronize(1ms);
}

using TClock = std::chrono::steady_clock;

std::int64_t MillisecondsSince(TClock::time_point AStart) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - AStart).count();
}

struct TimerTest : ::testing::Test {
    void SetUp() override {
        TMainThread::SetId(std::this_thread::get_id());
        TMainThread::CheckSynchronize();
    }
    void TearDown() override {
        TMainThread::SetExceptionHandler(nullptr);
        TMainThread::CheckSynchronize();
    }
};

} // namespace

TEST_F(TimerTest, TicksOnTheMainThreadAtItsRate) {
    TVelodraTimer timer;
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_FALSE(timer.Active()) << "created suspended";
    std::atomic<int> ticks{0};
    std::atomic<bool> offMainThread{false};
    timer.SetInterval(16);
    timer.SetOnTimer([&](TVelodraTimer*) {
        ++ticks;
        if (!TMainThread::IsCurrent()) offMainThread = true;
    });
    timer.SetActive(true);
    EXPECT_TRUE(timer.Active());
    Pump(2300ms);
    EXPECT_FALSE(offMainThread);
    // About 62 per second; the tolerance is wide because the machine is shared.
    EXPECT_GT(timer.FPS(), 30.0f);
    EXPECT_LT(timer.FPS(), 70.0f);
    EXPECT_GT(ticks.load(), 60);
}

TEST_F(TimerTest, CountsIntervalsWithoutAnEventAndStopsWhenDeactivated) {
    TVelodraTimer timer;
    timer.SetInterval(10);
    timer.SetActive(true);
    std::this_thread::sleep_for(1200ms);
    EXPECT_GT(timer.FPS(), 0.0f);

    std::atomic<int> ticks{0};
    timer.SetMode(TVelodraTimerMode::Enqueued);
    timer.SetOnTimer([&](TVelodraTimer*) { ++ticks; });
    Pump(100ms);
    EXPECT_GT(ticks.load(), 0);
    timer.SetActive(false);
    EXPECT_FALSE(timer.Active());
    Pump(50ms); // lets the thread park and the last queued events run
    const int stopped = ticks.load();
    Pump(100ms);
    EXPECT_EQ(ticks.load(), stopped);
}

TEST_F(TimerTest, DestroyingATimerBlockedOnTheMainThreadDoesNotHang) {
    std::atomic<int> ticks{0};
    {
        TVelodraTimer timer;
        timer.SetInterval(1);
        timer.SetOnTimer([&](TVelodraTimer*) { ++ticks; });
        timer.SetActive(true);
        // Nobody drains the queue: the thread waits in Synchronize until the destructor lets it go.
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_EQ(ticks.load(), 0) << "a timer being destroyed fires no more events";
}

// The thread sleeps through most of an interval; whatever ends or changes the interval must not
// wait for that sleep. With the default interval of a second, each of these would otherwise take
// most of a second.
TEST_F(TimerTest, StoppingOrShorteningTheIntervalWakesASleepingTimer) {
    std::atomic<int> ticks{0};
    auto timer = std::make_unique<TVelodraTimer>();
    timer->SetMode(TVelodraTimerMode::Enqueued);
    timer->SetOnTimer([&](TVelodraTimer*) { ++ticks; });
    timer->SetActive(true);
    Pump(50ms);
    EXPECT_EQ(ticks.load(), 0) << "the first event comes a whole interval after the start";

    // More than 10 ms have run out already: with the new interval the event is due at once.
    const auto changed = TClock::now();
    timer->SetInterval(10);
    while (ticks.load() == 0 && MillisecondsSince(changed) < 2000) TMainThread::CheckSynchronize(1ms);
    EXPECT_LT(MillisecondsSince(changed), 500) << "the new interval waited for the old one";

    timer->SetInterval(1000);
    Pump(50ms);
    const auto stopping = TClock::now();
    timer->Terminate();
    timer->WaitFor();
    EXPECT_LT(MillisecondsSince(stopping), 500) << "Terminate waited for the sleep to end";

    timer = std::make_unique<TVelodraTimer>();
    timer->SetActive(true);
    Pump(50ms);
    const auto destroying = TClock::now();
    timer.reset();
    EXPECT_LT(MillisecondsSince(destroying), 500) << "destroying waited for the sleep to end";
}

TEST_F(TimerTest, AnEventThatThrowsIsReportedAndTheTimerRunsOn) {
    std::atomic<int> reported{0};
    TMainThread::SetExceptionHandler([&](std::exception_ptr) { ++reported; });
    std::atomic<int> ticks{0};
    TVelodraTimer timer;
    timer.SetInterval(5);
    timer.SetOnTimer([&](TVelodraTimer*) {
        ++ticks;
        throw std::runtime_error("tick failed");
    });
    timer.SetActive(true);
    Pump(200ms);
    EXPECT_GT(ticks.load(), 3);
    EXPECT_GT(reported.load(), 2);
    EXPECT_TRUE(timer.Active());
}

} // namespace velodra::test
