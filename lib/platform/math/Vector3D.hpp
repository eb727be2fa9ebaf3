#pragma once
// Homogeneous 4-component vector.
#include "platform/math/Points.hpp"

#include <cmath>

namespace velodra {

struct TVector3D {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 0.0f;

    constexpr TVector3D() = default;
    constexpr TVector3D(float AX, float AY, float AZ, float AW = 1.0f) : X(AX), Y(AY), Z(AZ), W(AW) {}
    // A point promoted to a vector has W = 1.
    constexpr explicit TVector3D(const TPoint3D& P) : X(P.X), Y(P.Y), Z(P.Z), W(1.0f) {}

    // Back to a point: divided by W unless W is within 0.0001 of 0.
    TPoint3D ToPoint3D() const {
        if (std::fabs(W) <= 0.0001f) return {X, Y, Z};
        return {X / W, Y / W, Z / W};
    }

    constexpr bool operator==(const TVector3D&) const = default;
};

} // namespace velodra
