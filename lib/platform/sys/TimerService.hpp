#pragma once
// The platform timer service: the time source of frame statistics and of the main-thread interval
// timers. GetTick is in seconds on a monotonic clock whose origin is arbitrary but fixed.
// Tests install a clock of their own to step time by hand.
namespace velodra {

class ITimerService {
public:
    virtual ~ITimerService() = default;
    virtual double GetTick() const = 0;
};

class TPlatformServices {
public:
    // The installed timer service; the monotonic clock unless another was installed. Never nullptr.
    static ITimerService* TimerService();
    // AService must outlive its installation; nullptr restores the monotonic clock.
    static void SetTimerService(ITimerService* AService);
};

} // namespace velodra
