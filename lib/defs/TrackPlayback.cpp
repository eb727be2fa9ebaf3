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

TVector3D SphericalPlaybackBlend(const TVector3D& A, const TVector3D& B, float AFactor) {
    const TPoint3D pa = A.ToPoint3D();
    const TPoint3D pb = B.ToPoint3D();
    float d = pa.DotProduct(pb);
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

TPoint3D PlaybackBlend(const TPoint3D& A, const TPoint3D& B, float AFactor) { return A + (B - A) * AFactor; }

TVector3D PlaybackBlend(const TVector3D& A, const TVector3D& B, float AFactor) {
    return SphericalPlaybackBlend(A, B, AFactor);
}

TQuaternion3D PlaybackBlend(const TQuaternion3D& A, const TQuaternion3D& B, float AFactor) {
    const TQuaternion3D a = TQuaternion3D::FromMatrix(A.ToMatrix());
    const TQuaternion3D b = TQuaternion3D::FromMatrix(B.ToMatrix());
    const TVector3D v = SphericalPlaybackBlend({a.X, a.Y, a.Z, a.W}, {b.X, b.Y, b.Z, b.W}, AFactor);
    return {v.X, v.Y, v.Z, v.W};
}

TMatrix3D PlaybackBlend(const TMatrix3D& A, const TMatrix3D& B, float AFactor) {
    TMatrix3D m;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) m(row, col) = A(row, col) + (B(row, col) - A(row, col)) * AFactor;
    }
    return m;
}

std::vector<TPoint3D> PlaybackBlend(const std::vector<TPoint3D>& A, const std::vector<TPoint3D>& B, float AFactor) {
    std::vector<TPoint3D> result;
    PlaybackBlendInto(A, B, AFactor, result);
    return result;
}

void PlaybackBlendInto(const std::vector<TPoint3D>& A, const std::vector<TPoint3D>& B, float AFactor,
                       std::vector<TPoint3D>& AResult) {
    AResult.assign(A.begin(), A.end());
    const std::size_t common = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < common; ++i) AResult[i] = A[i] + (B[i] - A[i]) * AFactor;
}

} // namespace velodra
