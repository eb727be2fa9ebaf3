/*
 * Provides the timer service: a fallback clock that converts stopwatch ticks to seconds, and an
 * atomic pointer to an installed replacement. TimerService returns whichever is current.
 */
#include "platform/sys/TimerService.hpp"

#include "platform/sys/Stopwatch.hpp"

#include <atomic>

namespace velodra {

namespace {

class TMonotonicTimerService final : public ITimerService {
public:
    double GetTick() const override {
        // For example, 25,000,000 ticks gives 2.5 seconds.
        return static_cast<double>(TStopwatch::GetTimeStamp()) / TStopwatch::TicksPerSecond;
    }
};

TMonotonicTimerService& MonotonicService() {
    static TMonotonicTimerService service;
    return service;
}

std::atomic<ITimerService*>& Installed() {
    static std::atomic<ITimerService*> installed{nullptr};
    return installed;
}

} // namespace

ITimerService* TPlatformServices::TimerService() {
    // A single load makes the null check and the returned pointer agree, even when SetTimerService
    // races with this call.
    ITimerService* service = Installed().load();
    return service ? service : &MonotonicService();
}

void TPlatformServices::SetTimerService(ITimerService* AService) { Installed().store(AService); }

} // namespace velodra
