#pragma once
// How a track is played back: the clock of a key animation and the blend of two key values. The
// runtime key animations and the frame cache play tracks alike, so that cached frames show what
// live playback shows. Every kind blends linearly in time, whatever interpolation a key carries.
#include "defs/Interpolators.hpp"

#include <vector>

namespace velodra {

// The normalized time (0..1) of a track ATime seconds after the start: a looping track restarts at
// 0 when it reaches its Duration, another one stays at the end; 0 for a Duration that is not
// positive.
float TrackNormalizedTime(const TCustomInterpolatorDef& ATrack, double ATime);

// The key pair for ANormalizedTime (the first i with key i <= t <= key i + 1) and the fraction of
// the way between them. False, and nothing to write, before the first key, after the last, with
// fewer than two keys, or when the pair's times are equal.
bool FindPlaybackKeys(const TCustomInterpolatorDef& ATrack, float ANormalizedTime, std::int32_t& AStart,
                      float& AFactor);

// Spherical blend of two four-component vectors by the dot product of their point parts (x, y, z
// divided by w unless w is within 0.0001 of 0): for a negative dot d := -d and a's weight is
// negated; d is clamped to 1; w = arccos d; weights sin((1 - f) w) / sin w and sin(f w) / sin w
// when sin w > 0.001, else 1 - f and f (no sign). All four components are blended.
TVector3D SphericalPlaybackBlend(const TVector3D& A, const TVector3D& B, float AFactor);

TPoint3D PlaybackBlend(const TPoint3D& A, const TPoint3D& B, float AFactor);
TVector3D PlaybackBlend(const TVector3D& A, const TVector3D& B, float AFactor);
// Both keys normalised through their rotation matrices, B taken in A's hemisphere, then the
// spherical blend; where the dot of the point parts is negative (which would send it the long way
// round) the whole quaternions' dot measures the angle instead. Always the short arc.
TQuaternion3D PlaybackBlend(const TQuaternion3D& A, const TQuaternion3D& B, float AFactor);
// Element by element.
TMatrix3D PlaybackBlend(const TMatrix3D& A, const TMatrix3D& B, float AFactor);
// Point by point over A's length; points B lacks keep A's value.
std::vector<TPoint3D> PlaybackBlend(const std::vector<TPoint3D>& A, const std::vector<TPoint3D>& B, float AFactor);
// The same into AResult, whose storage is reused (no allocation once it has A's size).
void PlaybackBlendInto(const std::vector<TPoint3D>& A, const std::vector<TPoint3D>& B, float AFactor,
                       std::vector<TPoint3D>& AResult);

// Weight by weight over A's length; weights B lacks keep A's value.
std::vector<float> PlaybackBlend(const std::vector<float>& A, const std::vector<float>& B, float AFactor);
void PlaybackBlendInto(const std::vector<float>& A, const std::vector<float>& B, float AFactor,
                       std::vector<float>& AResult);

// The track's value at ANormalizedTime; false when nothing is to be written.
template <class T> bool PlaybackValue(const TInterpolatorDef<T>& ATrack, float ANormalizedTime, T& AValue) {
    std::int32_t start = 0;
    float factor = 0.0f;
    if (!FindPlaybackKeys(ATrack, ANormalizedTime, start, factor)) return false;
    AValue = PlaybackBlend(ATrack.Keys[start]->Value, ATrack.Keys[start + 1]->Value, factor);
    return true;
}

} // namespace velodra
