/*
 * Holds the registered timers in a static vector in registration order, each at most once.
 * NextDueTick takes the smallest DueTick among running timers. FireDue works from a copy of the
 * list and fires the timers whose DueTick is at or before ANow.
 */
#include "platform/ui/TimerQueue.hpp"

#include "platform/ui/Timer.hpp"

#include <algorithm>
#include <vector>

namespace velodra {

namespace {

std::vector<TTimer*>& Timers() {
    static std::vector<TTimer*> timers;
    return timers;
}

bool Contains(const TTimer* ATimer) {
    const auto& timers = Timers();
    return std::find(timers.begin(), timers.end(), ATimer) != timers.end();
}

} // namespace

void TTimerQueue::Add(TTimer* ATimer) {
    if (!Contains(ATimer)) Timers().push_back(ATimer);
}

void TTimerQueue::Remove(TTimer* ATimer) { std::erase(Timers(), ATimer); }

std::optional<double> TTimerQueue::NextDueTick() {
    std::optional<double> next;
    for (const TTimer* timer : Timers()) {
        if (timer->Running() && (!next || timer->DueTick() < *next)) next = timer->DueTick();
    }
    return next;
}

int TTimerQueue::FireDue(double ANow, const std::function<void(std::exception_ptr)>& AOnError) {
    // Handlers may create, delete or stop timers: walk a copy and check each one is still there.
    const std::vector<TTimer*> snapshot = Timers();
    int fired = 0;
    for (TTimer* timer : snapshot) {
        // A timer added by a handler is not in the copy and waits for the next pass. A timer
        // removed meanwhile fails Contains.
        if (!Contains(timer) || !timer->Running() || timer->DueTick() > ANow) continue;
        ++fired;
        try {
            timer->Fire(ANow);
        } catch (...) {
            // The error callback is optional; without it the exception is dropped and the loop
            // goes on.
            if (AOnError) AOnError(std::current_exception());
        }
    }
    return fired;
}

} // namespace velodra
