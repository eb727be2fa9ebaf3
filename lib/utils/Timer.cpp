/*
 * Runs the timer thread and the setters that other threads call. Settings are held in atomics or
 * under FLock, while FSleepLock, FSleepWake and FWakeRequested let WakeEarly end the sleep in
 * WaitForNextPoll. Each pass of Execute waits out any suspension and fires once FCadencer has
 * reached the interval. It then updates FLastFPS about once a second and sleeps or yields until
 * the next poll.
 */
#include "utils/Timer.hpp"

#include "platform/core/Exceptions.hpp"

#include <chrono>
#include <exception>

namespace velodra {

TVelodraTimer::TVelodraTimer() : TThread(true) {
    SetPriority(TThreadPriority::tpHigher);
    FCadencer = TStopwatch();
}

TVelodraTimer::~TVelodraTimer() {
    TerminateAndWait();
    // Reset only after the thread has stopped, so events still queued on the main thread find
    // their weak pointer expired and skip FireOnMainThread.
    FAlive.reset();
}

void TVelodraTimer::SetMode(TVelodraTimerMode AMode) {
    std::lock_guard lock(FLock);
    FMode = AMode;
}

void TVelodraTimer::SetInterval(int AInterval) {
    std::lock_guard lock(FLock);
    // For example, 0 or -5 both become 1.
    FInterval = AInterval < 1 ? 1 : AInterval;
    WakeEarly(); // a sleep timed for the old interval could overrun a shorter new one
}

void TVelodraTimer::SetOnTimer(TOnTimerEvent AEvent) {
    std::lock_guard lock(FLock);
    FOnTimer = std::move(AEvent);
}

bool TVelodraTimer::HasOnTimer() const {
    std::lock_guard lock(FLock);
    return static_cast<bool>(FOnTimer);
}

void TVelodraTimer::SetActive(bool AValue) {
    std::lock_guard lock(FLock);
    if (AValue)
        Resume();
    else
        Suspend();
    WakeEarly(); // a suspended timer parks now instead of at the end of its sleep
}

void TVelodraTimer::WakeEarly() {
    {
        std::lock_guard lock(FSleepLock);
        FWakeRequested = true;
    }
    FSleepWake.notify_all();
}

void TVelodraTimer::WaitForNextPoll() {
    // For example, with an interval of 16 ms, 12 ms elapsed and a 2 ms margin, 4 ms remain: the
    // thread sleeps 2 ms and the following polls cover the rest.
    const std::int64_t remaining = FInterval.load() * TStopwatch::TicksPerMillisecond - FCadencer.ElapsedTicks();
    const std::int64_t sleep = remaining - FWakeMargin.Ticks();
    if (sleep <= 0) {
        Yield();
        return;
    }
    const std::int64_t wakeAt = TStopwatch::GetTimeStamp() + sleep;
    std::unique_lock lock(FSleepLock);
    const bool woken =
        FSleepWake.wait_for(lock, std::chrono::duration<std::int64_t, std::ratio<1, TStopwatch::TicksPerSecond>>(sleep),
                            [this] { return FWakeRequested || Terminated() || Suspended(); });
    // Cleared whatever ended the wait, so one request cuts short at most one sleep.
    FWakeRequested = false;
    // Only a sleep that ran its full length says how late the scheduler wakes us.
    if (!woken) FWakeMargin.Observe(TStopwatch::GetTimeStamp() - wakeAt);
}

void TVelodraTimer::FireOnMainThread() {
    if (Terminated()) return;
    TOnTimerEvent event;
    {
        std::lock_guard lock(FLock);
        // Copied under the lock and called outside it, so SetOnTimer on another thread does not
        // replace the function while it runs.
        event = FOnTimer;
    }
    if (!event) return;
    try {
        event(this);
    } catch (...) {
        // Reported by the main thread's drain; the timer thread must not inherit it.
        TMainThread::Queue([error = std::current_exception()] { std::rethrow_exception(error); });
    }
}

void TVelodraTimer::Execute() {
    FFrameCount = 0;
    FCadencer.Restart();
    std::int64_t windowStart = TStopwatch::GetTimeStamp();
    while (!Terminated()) {
        WaitWhileSuspended();
        if (Terminated()) break;
        if (FCadencer.ElapsedMilliseconds() >= FInterval.load()) {
            ++FFrameCount;
            FCadencer.Restart();
            if (HasOnTimer()) {
                try {
                    if (FMode.load() == TVelodraTimerMode::Synchronized)
                        Synchronize([this] { FireOnMainThread(); });
                    else
                        Queue([this, alive = std::weak_ptr<int>(FAlive)] {
                            if (!alive.expired()) FireOnMainThread();
                        });
                } catch (const EAbort&) {
                    // The main thread dropped the event (shutting down).
                }
            }
        }
        const std::int64_t now = TStopwatch::GetTimeStamp();
        const double elapsedMs = static_cast<double>(now - windowStart) / TStopwatch::TicksPerMillisecond;
        // For example, 60 events over 1000.5 ms give about 59.97; a window with no events keeps
        // the previous value.
        if (elapsedMs > 999.0) {
            if (FFrameCount > 0) FLastFPS = static_cast<float>(static_cast<double>(FFrameCount) / (elapsedMs / 1000.0));
            FFrameCount = 0;
            windowStart = now;
        }
        WaitForNextPoll();
    }
}

} // namespace velodra
