/*
 * Converts Euler angles in degrees to a rotation matrix or a quaternion and back. A table maps
 * each rotation order to an arrangement of the x, y, z components, and both directions look it up
 * first, so a bad order raises before any arithmetic. The quaternion goes through the matrix both
 * ways.
 */
#include "scene/EulerAngles.hpp"

#include "platform/core/Exceptions.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace velodra {

namespace {

// For each rotation order: which of (x, y, z) becomes (p1, p2, p3) of the matrix builder.
constexpr std::array<std::array<int, 3>, 6> OrderArrangement = {{
    {0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1},
}};

// For example, order 2 gives {2, 0, 1}, so p1 is z, p2 is x and p3 is y.
const std::array<int, 3>& Arrangement(int AOrder) {
    if (AOrder < 0 || AOrder >= static_cast<int>(OrderArrangement.size())) {
        throw Exception("unknown or spheric rotation is not supported");
    }
    return OrderArrangement[static_cast<std::size_t>(AOrder)];
}

double Component(const TPoint3D& P, int AIndex) { return AIndex == 0 ? P.X : (AIndex == 1 ? P.Y : P.Z); }

void SetComponent(TPoint3D& P, int AIndex, float AValue) { (AIndex == 0 ? P.X : (AIndex == 1 ? P.Y : P.Z)) = AValue; }

// Degrees into [0, 360), then radians.
float PositiveRadians(double ADegrees) {
    // floor keeps negative angles positive: -90 gives -90 - 360 x (-1) = 270 degrees, about 4.712
    // radians.
    const double wrapped = ADegrees - 360.0 * std::floor(ADegrees / 360.0);
    return static_cast<float>(wrapped * std::numbers::pi / 180.0);
}

// Degrees into [-180, 180].
double WrapDegrees(double ADegrees) {
    // Rounding the number of turns brings the angle near zero: 190 gives 190 - 360 = -170; the two
    // checks guard a result just outside the range.
    double a = ADegrees - 360.0 * std::nearbyint(ADegrees / 360.0);
    if (a > 180.0) a -= 360.0;
    else if (a < -180.0) a += 360.0;
    return a;
}

struct TAngleTriple {
    double T1, T2, T3;
    double SumOfSquares() const { return T1 * T1 + T2 * T2 + T3 * T3; }
};

TAngleTriple TripleFromMatrix(const TMatrix3D& R) {
    const double r13 = R.m13();
    // Rounding can push |R13| a hair past 1; asin would then give NaN, so such values count as +-1.
    if (r13 <= -1.0) return {0.0, std::numbers::pi / 2, std::atan2(R.m21(), R.m31())};
    if (r13 >= 1.0) return {0.0, -std::numbers::pi / 2, std::atan2(-R.m21(), -R.m31())};
    // Dividing by cos(theta) carries its sign into atan2, so each theta gets the quadrant that
    // matches it.
    const auto solution = [&R](double ATheta) {
        const double c = std::cos(ATheta);
        return TAngleTriple{ATheta, std::atan2(R.m23() / c, R.m33() / c), std::atan2(R.m12() / c, R.m11() / c)};
    };
    const double theta1 = -std::asin(r13);
    const TAngleTriple first = solution(theta1);
    // pi - theta1 has the same sine, so both triples give R; the one whose angles lie nearer zero
    // is kept.
    const TAngleTriple second = solution(std::numbers::pi - theta1);
    return first.SumOfSquares() < second.SumOfSquares() ? first : second;
}

} // namespace

TMatrix3D EulerAnglesToRotationMatrix(const TPoint3D& ADegrees, int AOrder) {
    const std::array<int, 3>& arrangement = Arrangement(AOrder);
    const float p1 = PositiveRadians(Component(ADegrees, arrangement[0]));
    const float p2 = PositiveRadians(Component(ADegrees, arrangement[1]));
    const float p3 = PositiveRadians(Component(ADegrees, arrangement[2]));
    return TMatrix3D::CreateRotationY(p3) * TMatrix3D::CreateRotationX(p2) * TMatrix3D::CreateRotationZ(-p1);
}

TQuaternion3D EulerAnglesToQuaternion(const TPoint3D& ADegrees, int AOrder) {
    return TQuaternion3D::FromMatrix(EulerAnglesToRotationMatrix(ADegrees, AOrder));
}

TPoint3D QuaternionToEulerAngles(const TQuaternion3D& AQuaternion, int AOrder) {
    const std::array<int, 3>& arrangement = Arrangement(AOrder);
    // The arrangement puts t1, t2, t3 back into the components that supplied p1, p2, p3.
    const TAngleTriple t = TripleFromMatrix(AQuaternion.ToMatrix());
    const double toDegrees = 180.0 / std::numbers::pi;
    TPoint3D result;
    SetComponent(result, arrangement[0], static_cast<float>(WrapDegrees(t.T1 * toDegrees)));
    SetComponent(result, arrangement[1], static_cast<float>(WrapDegrees(t.T2 * toDegrees)));
    SetComponent(result, arrangement[2], static_cast<float>(WrapDegrees(t.T3 * toDegrees)));
    return result;
}

} // namespace velodra
