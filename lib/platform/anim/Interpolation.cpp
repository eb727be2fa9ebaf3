/*
 * Turns a normalized time into an eased one. EaseIn gives each curve's ease-in shape on [0, 1],
 * and InterpolateValue mirrors that shape for Out and joins two halves of it for InOut.
 */
#include "platform/anim/Interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velodra {

namespace {

double BounceOut(double t) {
    // The curve is four parabolas with factor 2.75 squared. The first reaches 1 at t = 1 / 2.75,
    // and each later one dips to 0.75, 0.9375 and 0.984375 at its centre and returns to 1 at both
    // of its ends.
    constexpr double k = 7.5625;
    if (t < 1.0 / 2.75) return k * t * t;
    if (t < 2.0 / 2.75) {
        t -= 1.5 / 2.75;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return k * t * t + 0.984375;
}

// The ease-in form of each curve over [0, 1]; Out and InOut are built from it.
double EaseIn(double t, TInterpolationType AInterpolation) {
    constexpr double pi = std::numbers::pi;
    switch (AInterpolation) {
    case TInterpolationType::Linear: return t;
    case TInterpolationType::Quadratic: return t * t;
    case TInterpolationType::Cubic: return t * t * t;
    case TInterpolationType::Quartic: return t * t * t * t;
    case TInterpolationType::Quintic: return t * t * t * t * t;
    case TInterpolationType::Sinusoidal: return 1.0 - std::cos(t * pi / 2.0);
    // The cut at 0 is there because 2^(-10) is not 0, and it makes the curve start exactly at 0.
    case TInterpolationType::Exponential: return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0));
    case TInterpolationType::Circular: return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
    case TInterpolationType::Elastic: {
        // Period 0.3 of the time, amplitude 1.
        if (t <= 0.0 || t >= 1.0) return t;
        return -std::pow(2.0, 10.0 * (t - 1.0)) * std::sin((t - 1.075) * 2.0 * pi / 0.3);
    }
    case TInterpolationType::Back: {
        constexpr double s = 1.70158; // a 10 % overshoot
        return t * t * ((s + 1.0) * t - s);
    }
    case TInterpolationType::Bounce: return 1.0 - BounceOut(1.0 - t);
    }
    return t;
}

} // namespace

double InterpolateValue(double ATime, TInterpolationType AInterpolation, TAnimationType AType) {
    // This check comes before the clamp so that Linear passes times outside [0, 1] through
    // unchanged.
    if (AInterpolation == TInterpolationType::Linear) return ATime;
    const double t = std::clamp(ATime, 0.0, 1.0);
    switch (AType) {
    case TAnimationType::In: return EaseIn(t, AInterpolation);
    case TAnimationType::Out: return 1.0 - EaseIn(1.0 - t, AInterpolation);
    case TAnimationType::InOut:
        // Each half runs the curve at double speed and half height. Quadratic at t = 0.25 gives
        // EaseIn(0.5) / 2 = 0.125, and at t = 0.75 gives 1 - 0.125 = 0.875.
        return t < 0.5 ? EaseIn(2.0 * t, AInterpolation) / 2.0 : 1.0 - EaseIn(2.0 - 2.0 * t, AInterpolation) / 2.0;
    }
    return t;
}

} // namespace velodra
