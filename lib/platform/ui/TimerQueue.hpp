#pragma once
// The main thread's list of interval timers (TTimer registers itself). The message loop asks it
// when the next timer is due and fires the due ones. Main thread only.
#include <exception>
#include <functional>
#include <optional>

namespace velodra {

class TTimer;

class TTimerQueue {
public:
    static void Add(TTimer* ATimer);
    static void Remove(TTimer* ATimer);

    // The earliest due tick of the running timers; none when no timer runs.
    static std::optional<double> NextDueTick();
    // Fires every running timer due at ANow, in creation order. A timer deleted or stopped by an
    // earlier handler is skipped; an exception from a handler goes to AOnError and the others still
    // fire. Returns the number fired.
    static int FireDue(double ANow, const std::function<void(std::exception_ptr)>& AOnError);
};

} // namespace velodra
