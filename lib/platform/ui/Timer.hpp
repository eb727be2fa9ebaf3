#pragma once
// TTimer: an interval timer that fires on the main thread. The message loop (and ProcessMessages)
// runs OnTimer of every enabled timer whose interval has passed; the next interval counts from the
// moment it fired, so a loop that was held up fires once, not once per missed interval. A timer
// only runs while it is enabled, has a positive interval and an OnTimer handler.
#include "platform/comp/Component.hpp"
#include "platform/comp/Events.hpp"

#include <cstdint>

namespace velodra {

class TTimer : public TComponent {
    VELODRA_CLASS(TTimer, TComponent)
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    // Milliseconds; 1000 by default. Changing it starts a new interval from now.
    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t AValue);
    // True by default. Enabling starts a new interval from now.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);

    // Assigning a handler to an enabled timer starts its interval.
    void SetOnTimer(TNotifyEvent AHandler);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }

    // Whether the timer takes part in the loop (enabled, interval and handler set).
    bool Running() const { return FEnabled && FInterval > 0 && FOnTimer; }
    // The timer-service tick (seconds) at which it fires next; meaningful while Running.
    double DueTick() const { return FDueTick; }

    // Runs OnTimer now; the next interval counts from ANow. The message loop calls it.
    void Fire(double ANow);

private:
    void Restart();

    std::uint32_t FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
    double FDueTick = 0.0;
};

} // namespace velodra
