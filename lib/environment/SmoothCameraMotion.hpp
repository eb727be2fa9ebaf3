#pragma once
// The impulse step of the smooth camera controller: each tick spends part of an impulse component
// and moves one value (an angle, a coordinate) by an amount that shrinks with the impulse, so the
// camera glides on after the mouse stops and slows down smoothly.
//
// The settings are taken as they are for every sane value. Values that would make a step produce
// a NaN or never end are brought into range here, where they are used, so that the controller's
// properties still read back what was written.
namespace velodra {

// One motion of one tick.
struct TImpulseMotion {
    float Limit = 0.0f;   // largest magnitude of the impulse
    float Damping = 1.0f; // decay factor
    float Factor = 0.0f;  // speed: intensity x seconds since the last tick
    float Min = 0.0f;     // range of the result
    float Max = 0.0f;
    bool Wrap = false; // angles: the result is brought into [0, 360) before the range applies
};

// The damping a step uses: ADamping within [1, 7]. Each step takes ln|I| x D off the impulse, and
// steps run while |I| >= D + 0.01. Below 1 that threshold lies under the impulse's resting point 1,
// so the impulse creeps towards 1 and the steps never end (at 0 or below it never shrinks at all).
// Above e^2 (about 7.39) one step can throw the impulse past zero by more than the threshold, and
// it swings between two values for ever. NaN counts as 1.
float EffectiveDamping(float ADamping);

// Whether a step runs for AImpulse with AThreshold. A NaN impulse is dropped (set to 0) first:
// nothing added to it would ever make it a number again, so it would block the motion for good.
bool ImpulseDue(float& AImpulse, float AThreshold);

// Spends part of AImpulse (changed in place) and returns the value ACurrent moves to:
//   s := sign(I); |I| > L: I := s x L; E := s x ln|I| x D; I := I - E;
//   R := s x K x sqrt|E| + C; wrapped into [0, 360) with AMotion.Wrap; clamped to [Min, Max].
// Mended inputs: a negative limit counts by its magnitude and a NaN limit as none; an impulse that
// is still infinite after the limit (no finite limit) is dropped; a logarithm below 0 (a limit
// below 1) counts as 0, since it would grow the impulse instead of spending it; a factor that is
// not finite moves nothing; a NaN bound of the range counts as no bound, and Min > Max are taken
// the other way round. A result that is not finite keeps ACurrent (0 when that is not finite
// either), so no setting gives a NaN position.
float SpendImpulse(float& AImpulse, const TImpulseMotion& AMotion, float ACurrent);

} // namespace velodra
