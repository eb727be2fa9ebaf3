#pragma once
// TVelodraTimer: a thread that fires an event at a fixed interval in milliseconds and measures how
// often it fired per second. The event always runs on the main thread: synchronously (the timer
// waits for it, so a slow main thread slows the timer down) or queued (events may pile up). The
// interval is measured from the moment the previous event was handed over, so the time the main
// thread spends on a synchronous event is not added on top of it. The deadline is polled on a
// stopwatch, yielding between polls, which keeps the interval accurate to well under a millisecond;
// polling the whole interval would keep a core busy, so the thread sleeps until shortly before the
// deadline (TWakeMargin) and polls only the rest. Stopping, suspending or a new interval wake the
// sleep at once. An exception escaping the event goes to the main thread's exception handler and
// the timer keeps running.
#include "platform/sys/Stopwatch.hpp"
#include "platform/sys/Thread.hpp"
#include "utils/WakeMargin.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace velodra {

enum class TVelodraTimerMode : std::uint8_t { Synchronized = 0, Enqueued = 1 };

class TVelodraTimer;
using TOnTimerEvent = std::function<void(TVelodraTimer* ASender)>;

class TVelodraTimer : public TThread {
public:
    // Suspended, interval 1000 ms, priority one step above normal.
    TVelodraTimer();
    // Stops the thread and waits for it.
    ~TVelodraTimer() override;

    TVelodraTimerMode Mode() const { return FMode.load(); }
    void SetMode(TVelodraTimerMode AMode);
    int Interval() const { return FInterval.load(); }
    // Milliseconds between events; values below 1 count as 1.
    void SetInterval(int AInterval);
    void SetOnTimer(TOnTimerEvent AEvent);
    bool HasOnTimer() const;
    // Started and not suspended.
    bool Active() const { return Started() && !Suspended(); }
    void SetActive(bool AValue);
    // Events per second over the last complete measuring second.
    float FPS() const { return FLastFPS.load(); }

protected:
    void Execute() override;
    void TerminatedSet() override { WakeEarly(); }

private:
    void FireOnMainThread();
    // Sleeps while the next deadline is further away than the wake margin, else yields once.
    void WaitForNextPoll();
    // Ends a sleep of WaitForNextPoll now (or the next one, if the thread is not asleep yet).
    void WakeEarly();

    mutable std::recursive_mutex FLock;
    std::atomic<TVelodraTimerMode> FMode{TVelodraTimerMode::Synchronized};
    std::atomic<int> FInterval{1000};
    TStopwatch FCadencer;
    std::int64_t FFrameCount = 0;
    std::atomic<float> FLastFPS{0.0f};
    TOnTimerEvent FOnTimer;
    // Queued events that run after the timer is gone find this expired and do nothing.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    std::mutex FSleepLock;
    std::condition_variable FSleepWake;
    bool FWakeRequested = false;
    TWakeMargin FWakeMargin;
};

} // namespace velodra
