/*
 * Implements the stopwatch by adding closed run intervals to FElapsed, plus the open interval
 * since FStartStamp while running. Time comes from steady_clock, converted to 100-ns ticks.
 */
#include "platform/sys/Stopwatch.hpp"

#include <chrono>

namespace velodra {

TStopwatch TStopwatch::StartNew() {
    TStopwatch watch;
    watch.Start();
    return watch;
}

std::int64_t TStopwatch::GetTimeStamp() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, TicksPerSecond>>;
    // duration_cast truncates: 1,234,567 ns becomes 12,345 ticks.
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TStopwatch::Start() {
    // Starting an already running watch keeps its original start stamp, so no time is lost.
    if (FRunning) return;
    FStartStamp = GetTimeStamp();
    FRunning = true;
}

void TStopwatch::Stop() {
    if (!FRunning) return;
    FElapsed += GetTimeStamp() - FStartStamp;
    FRunning = false;
}

void TStopwatch::Reset() {
    FElapsed = 0;
    FRunning = false;
}

void TStopwatch::Restart() {
    FElapsed = 0;
    FStartStamp = GetTimeStamp();
    FRunning = true;
}

std::int64_t TStopwatch::ElapsedTicks() const {
    return FRunning ? FElapsed + (GetTimeStamp() - FStartStamp) : FElapsed;
}

} // namespace velodra
