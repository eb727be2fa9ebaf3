#pragma once
// A monotonic stopwatch with time stamps in 100-ns ticks. Whole milliseconds are what frame timers
// and controllers count in; the ticks keep sub-millisecond rates measurable.
#include <cstdint>

namespace velodra {

class TStopwatch {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;

    // A stopwatch that runs from now.
    static TStopwatch StartNew();
    // The current monotonic time in 100-ns ticks (the origin is arbitrary but fixed for the process).
    static std::int64_t GetTimeStamp();

    void Start();
    void Stop();
    // Stops and clears the elapsed time.
    void Reset();
    // Clears the elapsed time and runs on.
    void Restart();
    bool IsRunning() const { return FRunning; }

    std::int64_t ElapsedTicks() const;
    // Whole milliseconds, rounded down.
    std::int64_t ElapsedMilliseconds() const { return ElapsedTicks() / TicksPerMillisecond; }
    double ElapsedSeconds() const { return static_cast<double>(ElapsedTicks()) / TicksPerSecond; }

private:
    std::int64_t FElapsed = 0;
    std::int64_t FStartStamp = 0;
    bool FRunning = false;
};

} // namespace velodra
