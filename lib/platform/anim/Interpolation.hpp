#pragma once
// The easing curves an animation can run its normalized time through, and the kinds of blending a
// key of a key-frame animation names. The ordinals are stored in documents.
#include <cstdint>

namespace velodra {

enum class TInterpolationType : std::uint8_t {
    Linear = 0,
    Quadratic = 1,
    Cubic = 2,
    Quartic = 3,
    Quintic = 4,
    Sinusoidal = 5,
    Exponential = 6,
    Circular = 7,
    Elastic = 8,
    Back = 9,
    Bounce = 10
};
constexpr int InterpolationTypeCount = 11;

// Which end of the curve eases: the start (In), the end (Out) or both (InOut).
enum class TAnimationType : std::uint8_t { In, Out, InOut };

// The eased value of ATime (0 at the start, 1 at the end); every curve meets 0 and 1 there. Linear
// returns ATime as it is, also outside [0, 1] (a driver that runs an animation past its duration
// sees that its keys end); the other curves take ATime clamped to [0, 1]. Elastic and Back
// overshoot on their way, as they are meant to.
double InterpolateValue(double ATime, TInterpolationType AInterpolation, TAnimationType AType);

} // namespace velodra
