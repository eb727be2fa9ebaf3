#pragma once
// Rotation quaternion: X, Y, Z (imaginary part) then W. Identity (0, 0, 0, 1).
#include "platform/math/Matrix3D.hpp"

namespace velodra {

struct TQuaternion3D {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 1.0f;

    constexpr TQuaternion3D() = default;
    constexpr TQuaternion3D(float AX, float AY, float AZ, float AW) : X(AX), Y(AY), Z(AZ), W(AW) {}

    static constexpr TQuaternion3D Identity() { return {}; }
    // Right-handed rotation of AAngle radians about AAxis.
    static TQuaternion3D FromAxisAngle(const TPoint3D& AAxis, float AAngle);
    // The standard conversion of the rotation part of a (row-vector) matrix.
    static TQuaternion3D FromMatrix(const TMatrix3D& AMatrix);

    // Hamilton product. For row-vector matrices, Q1.ToMatrix() x Q2.ToMatrix() == (Q2 * Q1).ToMatrix().
    TQuaternion3D operator*(const TQuaternion3D& B) const;
    constexpr bool operator==(const TQuaternion3D&) const = default;

    float Length() const;
    TQuaternion3D Normalize() const;
    // Row-vector rotation matrix; the quaternion is normalised first.
    TMatrix3D ToMatrix() const;
    // Spherical interpolation along the shorter arc.
    static TQuaternion3D Slerp(const TQuaternion3D& A, const TQuaternion3D& B, float AT);
};

} // namespace velodra
