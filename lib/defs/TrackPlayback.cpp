#include "defs/TrackPlayback.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

float TrackNormalizedTime(const TCustomInterpolatorDef& ATrack, double ATime) {
    const double duration = ATrack.Duration;
    if (!(duration > 0.0) || !std::isfinite(duration) || !(ATime > 0.0)) return 0.0f;
    const double time = ATrack.Loop ? std::fmod(ATime, duration) : std::min(ATime, duration);
    return static_cast<float>(time / duration);
}

bool FindPlaybackKeys(const TCustomInterpolatorDef& ATrack, float ANormalizedTime, std::int32_t& AStart,
                      float& AFactor) {
    std::int32_t stop = 0;
    if (!ATrack.FindKeys(ANormalizedTime, AStart, stop)) return false;
    const float a = ATrack.KeyTime(AStart);
    const float span = ATrack.KeyTime(stop) - a;
    if (span == 0.0f) return false;
    AFactor = (ANormalizedTime - a) / span;
    return true;
}

namespace {

// The spherical blend's weights for the cosine AD between the two values.
TVector3D SphericalBlendWith(float AD, const TVector3D& A, const TVector3D& B, float AFactor) {
    float d = AD;
    float sign = 1.0f;
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    d = std::min(d, 1.0f);
    const float omega = std::acos(d);
    const float sine = std::sin(omega);
    float ka = 1.0f - AFactor;
    float kb = AFactor;
    if (sine > 0.001f) {
        ka = std::sin((1.0f - AFactor) * omega) * sign / sine;
        kb = std::sin(AFactor * omega) / sine;
    }
    return {ka * A.X + kb * B.X, ka * A.Y + kb * B.Y, ka * A.Z + kb * B.Z, ka * A.W + kb * B.W};
}

} // namespace

TVector3D SphericalPlaybackBlend(const TVector3D& A, const TVector3D& B, float AFactor) {
    return SphericalBlendWith(A.ToPoint3D().DotProduct(B.ToPoint3D()), A, B, AFactor);
}

TPoint3D PlaybackBlend(const TPoint3D& A, const TPoint3D& B, float AFactor) { return A + (B - A) * AFactor; }

TVector3D PlaybackBlend(const TVector3D& A, const TVector3D& B, float AFactor) {
    return SphericalPlaybackBlend(A, B, AFactor);
}

TQuaternion3D PlaybackBlend(const TQuaternion3D& A, const TQuaternion3D& B, float AFactor) {
    const TQuaternion3D a = TQuaternion3D::FromMatrix(A.ToMatrix());
    const TQuaternion3D b = TQuaternion3D::FromMatrix(B.ToMatrix());
    // q and -q are one rotation, and the conversion from the matrix picks either: b is taken in a's
    // hemisphere. The blend measures the angle by the dot of the point parts (x, y, z over w); where
    // that dot is negative it would negate a and send the blend the long way round (an arm across
    // the chest and over the head), so there the whole quaternions' angle is taken instead.
    float whole = a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W;
    const float turn = whole < 0.0f ? -1.0f : 1.0f;
    whole *= turn;
    const TVector3D va{a.X, a.Y, a.Z, a.W}, vb{b.X * turn, b.Y * turn, b.Z * turn, b.W * turn};
    const float points = va.ToPoint3D().DotProduct(vb.ToPoint3D());
    const TVector3D v = SphericalBlendWith(points >= 0.0f ? points : whole, va, vb, AFactor);
    return {v.X, v.Y, v.Z, v.W};
}

TMatrix3D PlaybackBlend(const TMatrix3D& A, const TMatrix3D& B, float AFactor) {
    TMatrix3D m;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) m(row, col) = A(row, col) + (B(row, col) - A(row, col)) * AFactor;
    }
    return m;
}

namespace {

// Element by element over A's length; elements B lacks keep A's value. AResult's storage is reused.
template <class T>
void BlendArrayInto(const std::vector<T>& A, const std::vector<T>& B, float AFactor, std::vector<T>& AResult) {
    AResult.assign(A.begin(), A.end());
    const std::size_t common = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < common; ++i) AResult[i] = A[i] + (B[i] - A[i]) * AFactor;
}

} // namespace

std::vector<TPoint3D> PlaybackBlend(const std::vector<TPoint3D>& A, const std::vector<TPoint3D>& B, float AFactor) {
    std::vector<TPoint3D> result;
    BlendArrayInto(A, B, AFactor, result);
    return result;
}

void PlaybackBlendInto(const std::vector<TPoint3D>& A, const std::vector<TPoint3D>& B, float AFactor,
                       std::vector<TPoint3D>& AResult) {
    BlendArrayInto(A, B, AFactor, AResult);
}

std::vector<float> PlaybackBlend(const std::vector<float>& A, const std::vector<float>& B, float AFactor) {
    std::vector<float> result;
    BlendArrayInto(A, B, AFactor, result);
    return result;
}

void PlaybackBlendInto(const std::vector<float>& A, const std::vector<float>& B, float AFactor,
                       std::vector<float>& AResult) {
    BlendArrayInto(A, B, AFactor, AResult);
}

} // namespace velodra
