#pragma once
// 2D and 3D points of the framework: 32-bit float components, and integer 2D points.
#include <cmath>

namespace velodra {

// Two integers: pixel sizes and positions.
struct TPoint {
    int X = 0;
    int Y = 0;
    constexpr bool operator==(const TPoint&) const = default;
};

// Two floats: texture coordinates (u, v) and 2D points.
struct TPointF {
    float X = 0.0f;
    float Y = 0.0f;

    constexpr TPointF() = default;
    constexpr TPointF(float AX, float AY) : X(AX), Y(AY) {}

    constexpr TPointF operator+(const TPointF& B) const { return {X + B.X, Y + B.Y}; }
    constexpr TPointF operator-(const TPointF& B) const { return {X - B.X, Y - B.Y}; }
    constexpr TPointF operator*(float S) const { return {X * S, Y * S}; }
    constexpr bool operator==(const TPointF&) const = default;
};

// Three floats: positions, scales, sizes and Euler angles (degrees).
struct TPoint3D {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    constexpr TPoint3D() = default;
    constexpr TPoint3D(float AX, float AY, float AZ) : X(AX), Y(AY), Z(AZ) {}

    static constexpr TPoint3D Zero() { return {0.0f, 0.0f, 0.0f}; }

    constexpr TPoint3D operator+(const TPoint3D& B) const { return {X + B.X, Y + B.Y, Z + B.Z}; }
    constexpr TPoint3D operator-(const TPoint3D& B) const { return {X - B.X, Y - B.Y, Z - B.Z}; }
    constexpr TPoint3D operator-() const { return {-X, -Y, -Z}; }
    constexpr TPoint3D operator*(float S) const { return {X * S, Y * S, Z * S}; }
    constexpr TPoint3D operator/(float S) const { return {X / S, Y / S, Z / S}; }
    TPoint3D& operator+=(const TPoint3D& B) { X += B.X; Y += B.Y; Z += B.Z; return *this; }
    TPoint3D& operator-=(const TPoint3D& B) { X -= B.X; Y -= B.Y; Z -= B.Z; return *this; }
    constexpr bool operator==(const TPoint3D&) const = default;

    constexpr float DotProduct(const TPoint3D& B) const { return X * B.X + Y * B.Y + Z * B.Z; }
    constexpr TPoint3D CrossProduct(const TPoint3D& B) const {
        return {Y * B.Z - Z * B.Y, Z * B.X - X * B.Z, X * B.Y - Y * B.X};
    }
    // Summed in double: squares of very small or very large components would leave float's range.
    float Length() const {
        const double x = X, y = Y, z = Z;
        return static_cast<float>(std::sqrt(x * x + y * y + z * z));
    }
    float Distance(const TPoint3D& B) const { return (*this - B).Length(); }
    // Unit vector in the same direction; a zero vector stays zero.
    TPoint3D Normalize() const {
        const float len = Length();
        return len > 0.0f ? *this / len : *this;
    }
    bool IsZero(float AEpsilon = 0.0f) const {
        return std::fabs(X) <= AEpsilon && std::fabs(Y) <= AEpsilon && std::fabs(Z) <= AEpsilon;
    }
};

// True when every component of A and B differs by at most AEpsilon.
inline bool SamePoint(const TPoint3D& A, const TPoint3D& B, float AEpsilon) {
    return std::fabs(A.X - B.X) <= AEpsilon && std::fabs(A.Y - B.Y) <= AEpsilon && std::fabs(A.Z - B.Z) <= AEpsilon;
}

constexpr float Pi = 3.14159265358979323846f;
constexpr float DegToRad(float ADegrees) { return ADegrees * (Pi / 180.0f); }
constexpr float RadToDeg(float ARadians) { return ARadians * (180.0f / Pi); }

} // namespace velodra
