/*
 * Implements the rotation quaternion: it is built from an axis and angle or from the rotation part
 * of a row-vector matrix, combined by the Hamilton product, turned back into a matrix and
 * interpolated by Slerp. Normalize is the shared step. FromMatrix and Slerp return unit
 * quaternions, and ToMatrix normalises its input first, so a caller may pass a quaternion that has
 * drifted from unit length. A zero-length quaternion becomes the identity rather than dividing by
 * zero.
 */
#include "platform/math/Quaternion3D.hpp"

#include <cmath>

namespace velodra {

// Uses the half-angle form. For example, axis (0, 0, 2) and angle Pi give the axis (0, 0, 1) and s
// = sin(Pi/2) = 1, so the result is (0, 0, 1, cos(Pi/2) = 0).
TQuaternion3D TQuaternion3D::FromAxisAngle(const TPoint3D& AAxis, float AAngle) {
    const TPoint3D a = AAxis.Normalize();
    const float s = std::sin(AAngle * 0.5f);
    return {a.X * s, a.Y * s, a.Z * s, std::cos(AAngle * 0.5f)};
}

TQuaternion3D TQuaternion3D::FromMatrix(const TMatrix3D& R) {
    // Written on the row-vector matrix: R(i, j) is the column-form element (j, i).
    const float trace = R(0, 0) + R(1, 1) + R(2, 2);
    TQuaternion3D q;
    // The branch is chosen so that the square root, which later becomes a divisor, stays large:
    // the trace when it is positive, otherwise the largest diagonal element. For the identity
    // matrix the trace is 3, so s = 0.5 / 2 = 0.25, W = 0.25 / 0.25 = 1, and X, Y and Z are 0.
    if (trace > 0.0f) {
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        q.W = 0.25f / s;
        q.X = (R(1, 2) - R(2, 1)) * s;
        q.Y = (R(2, 0) - R(0, 2)) * s;
        q.Z = (R(0, 1) - R(1, 0)) * s;
    } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + R(0, 0) - R(1, 1) - R(2, 2));
        q.W = (R(1, 2) - R(2, 1)) / s;
        q.X = 0.25f * s;
        q.Y = (R(1, 0) + R(0, 1)) / s;
        q.Z = (R(2, 0) + R(0, 2)) / s;
    } else if (R(1, 1) > R(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + R(1, 1) - R(0, 0) - R(2, 2));
        q.W = (R(2, 0) - R(0, 2)) / s;
        q.X = (R(1, 0) + R(0, 1)) / s;
        q.Y = 0.25f * s;
        q.Z = (R(2, 1) + R(1, 2)) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + R(2, 2) - R(0, 0) - R(1, 1));
        q.W = (R(0, 1) - R(1, 0)) / s;
        q.X = (R(2, 0) + R(0, 2)) / s;
        q.Y = (R(2, 1) + R(1, 2)) / s;
        q.Z = 0.25f * s;
    }
    return q.Normalize();
}

TQuaternion3D TQuaternion3D::operator*(const TQuaternion3D& B) const {
    return {W * B.X + X * B.W + Y * B.Z - Z * B.Y, W * B.Y - X * B.Z + Y * B.W + Z * B.X,
            W * B.Z + X * B.Y - Y * B.X + Z * B.W, W * B.W - X * B.X - Y * B.Y - Z * B.Z};
}

float TQuaternion3D::Length() const {
    const double x = X, y = Y, z = Z, w = W;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z + w * w));
}

TQuaternion3D TQuaternion3D::Normalize() const {
    const float len = Length();
    // A zero length cannot be divided by, so the identity rotation is returned instead.
    if (len <= 0.0f) return Identity();
    return {X / len, Y / len, Z / len, W / len};
}

TMatrix3D TQuaternion3D::ToMatrix() const {
    const TQuaternion3D q = Normalize();
    const float xx = q.X * q.X, yy = q.Y * q.Y, zz = q.Z * q.Z;
    const float xy = q.X * q.Y, xz = q.X * q.Z, yz = q.Y * q.Z;
    const float wx = q.W * q.X, wy = q.W * q.Y, wz = q.W * q.Z;
    return TMatrix3D(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0,
                     2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0,
                     2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0,
                     0, 0, 0, 1);
}

TQuaternion3D TQuaternion3D::Slerp(const TQuaternion3D& A, const TQuaternion3D& B, float AT) {
    TQuaternion3D b = B;
    float cosom = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
    // q and -q give the same rotation. Flipping B so that the dot product is non-negative makes
    // the interpolation take the shorter arc.
    if (cosom < 0.0f) {
        cosom = -cosom;
        b = {-B.X, -B.Y, -B.Z, -B.W};
    }
    float s0 = 1.0f - AT, s1 = AT;
    // When the two are nearly equal, sin(omega) is close to 0. The code then keeps the linear
    // weights 1 - AT and AT, and the final Normalize brings the result back to unit length. For
    // example, omega = Pi/2 and AT = 0.5 give s0 = s1 = sin(Pi/4) / 1, about 0.707.
    if (1.0f - cosom > 1e-6f) {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        s0 = std::sin((1.0f - AT) * omega) / sinom;
        s1 = std::sin(AT * omega) / sinom;
    }
    return TQuaternion3D(s0 * A.X + s1 * b.X, s0 * A.Y + s1 * b.Y, s0 * A.Z + s1 * b.Z, s0 * A.W + s1 * b.W)
        .Normalize();
}

} // namespace velodra
