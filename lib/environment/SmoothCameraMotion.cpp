/*
 * Carries out one impulse step; EffectiveDamping, ImpulseDue and SpendImpulse mend settings they
 * cannot use at the point of use, and two small helpers give a value's sign and bring angles into
 * [0, 360).
 */
#include "environment/SmoothCameraMotion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace velodra {

namespace {

constexpr float MinDamping = 1.0f;
constexpr float MaxDamping = 7.0f;
constexpr float Unbounded = std::numeric_limits<float>::infinity();

// Gives zero for both zero and NaN, so such an impulse spends nothing and moves nothing.
float Sign(float AValue) { return AValue > 0.0f ? 1.0f : (AValue < 0.0f ? -1.0f : 0.0f); }

// Takes the remainder after truncating toward zero, then adds 360 when it is negative: -30 gives
// 330 and 725 gives 5.
float WrapDegrees(float AValue) {
    float r = AValue - 360.0f * std::trunc(AValue / 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r;
}

} // namespace

float EffectiveDamping(float ADamping) {
    if (std::isnan(ADamping)) return MinDamping;
    return std::clamp(ADamping, MinDamping, MaxDamping);
}

bool ImpulseDue(float& AImpulse, float AThreshold) {
    if (std::isnan(AImpulse)) AImpulse = 0.0f;
    return std::fabs(AImpulse) >= AThreshold;
}

float SpendImpulse(float& AImpulse, const TImpulseMotion& AMotion, float ACurrent) {
    const float limit = std::isnan(AMotion.Limit) ? Unbounded : std::fabs(AMotion.Limit);
    const float damping = EffectiveDamping(AMotion.Damping);
    const float factor = std::isfinite(AMotion.Factor) ? AMotion.Factor : 0.0f;
    float lower = std::isnan(AMotion.Min) ? -Unbounded : AMotion.Min;
    float upper = std::isnan(AMotion.Max) ? Unbounded : AMotion.Max;
    if (lower > upper) std::swap(lower, upper);

    const float s = Sign(AImpulse);
    if (std::fabs(AImpulse) > limit) AImpulse = s * limit;
    float spent = 0.0f;
    if (std::isfinite(AImpulse)) spent = s * std::max(std::log(std::fabs(AImpulse)), 0.0f) * damping;
    else AImpulse = 0.0f;
    AImpulse -= spent;

    // With an impulse of 20 and a damping of 1.5, ln 20 x 1.5 ≈ 4.49 is spent and 15.51 remains;
    // an intensity of 15 over a 0.033 s tick gives K ≈ 0.5, so the value moves by 0.5 x sqrt 4.49
    // ≈ 1.05.
    float result = s * factor * std::sqrt(std::fabs(spent)) + ACurrent;
    if (!std::isfinite(result)) result = std::isfinite(ACurrent) ? ACurrent : 0.0f;
    if (AMotion.Wrap) result = WrapDegrees(result);
    return result < lower ? lower : (result > upper ? upper : result);
}

} // namespace velodra
