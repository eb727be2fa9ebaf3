#include "platform/ui/Timer.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/sys/TimerService.hpp"
#include "platform/ui/TimerQueue.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TTimer, "Platform.Types")

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { TTimerQueue::Add(this); }

TTimer::~TTimer() { TTimerQueue::Remove(this); }

void TTimer::SetInterval(std::uint32_t AValue) {
    if (AValue == FInterval) return;
    FInterval = AValue;
    Restart();
}

void TTimer::SetEnabled(bool AValue) {
    if (AValue == FEnabled) return;
    FEnabled = AValue;
    Restart();
}

void TTimer::SetOnTimer(TNotifyEvent AHandler) {
    const bool wasRunning = Running();
    FOnTimer = std::move(AHandler);
    if (!wasRunning) Restart();
}

void TTimer::Fire(double ANow) {
    // The next interval is set before the handler runs: a handler that pumps messages itself must
    // not see this timer due again.
    FDueTick = ANow + FInterval / 1000.0;
    // A copy: the handler may delete this timer, and with it FOnTimer.
    const TNotifyEvent handler = FOnTimer;
    if (handler) handler(this);
}

void TTimer::Restart() { FDueTick = TPlatformServices::TimerService()->GetTick() + FInterval / 1000.0; }

} // namespace velodra
