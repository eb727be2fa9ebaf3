#pragma once
// How long before a deadline a sleeping thread asks to be woken, so that a short spin afterwards meets
// the deadline exactly. The scheduler wakes a sleeper late by a latency that grows with the
// machine's load; the margin follows the latency seen: up at once after a late wake, down slowly
// after punctual ones, and never outside [MinTicks, MaxTicks]. A small margin keeps the spin (a
// busy core) short on a quiet machine; the cap keeps a loaded machine from spinning through most
// of the interval.
#include "platform/sys/Stopwatch.hpp"

#include <algorithm>
#include <cstdint>

namespace velodra {

class TWakeMargin {
public:
    // Stopwatch ticks (100 ns).
    static constexpr std::int64_t MinTicks = TStopwatch::TicksPerMillisecond / 4;
    static constexpr std::int64_t MaxTicks = 2 * TStopwatch::TicksPerMillisecond;
    // Headroom over the lateness seen, for the next wake being later still.
    static constexpr std::int64_t HeadroomTicks = TStopwatch::TicksPerMillisecond / 4;
    // A punctual wake takes this fraction (1 / DecayDivisor) of the way down.
    static constexpr std::int64_t DecayDivisor = 16;

    // Starts cautious: nothing is known about the machine yet.
    std::int64_t Ticks() const { return FTicks; }

    // ALateTicks: how much later than asked the last sleep ended.
    void Observe(std::int64_t ALateTicks) {
        const std::int64_t wanted = std::max<std::int64_t>(ALateTicks, 0) + HeadroomTicks;
        // Rounded up, so that the margin reaches the wanted value instead of stalling just above it.
        const std::int64_t next =
            wanted >= FTicks ? wanted : FTicks - (FTicks - wanted + DecayDivisor - 1) / DecayDivisor;
        FTicks = std::clamp(next, MinTicks, MaxTicks);
    }

private:
    std::int64_t FTicks = MaxTicks;
};

} // namespace velodra
