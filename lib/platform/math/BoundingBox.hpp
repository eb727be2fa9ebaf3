#pragma once
// Axis-aligned box: Left, Top, Near are the minimum x, y, z; Right, Bottom, Far the maximum.
#include "platform/math/Matrix3D.hpp"

#include <span>

namespace velodra {

struct TBoundingBox {
    float Left = 0.0f;
    float Top = 0.0f;
    float Near = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;
    float Far = 0.0f;

    constexpr TBoundingBox() = default;
    constexpr TBoundingBox(float ALeft, float ATop, float ANear, float ARight, float ABottom, float AFar)
        : Left(ALeft), Top(ATop), Near(ANear), Right(ARight), Bottom(ABottom), Far(AFar) {}
    constexpr TBoundingBox(const TPoint3D& AMin, const TPoint3D& AMax)
        : Left(AMin.X), Top(AMin.Y), Near(AMin.Z), Right(AMax.X), Bottom(AMax.Y), Far(AMax.Z) {}
    // The smallest box around the points; the zero box for none.
    static TBoundingBox FromPoints(std::span<const TPoint3D> APoints);

    constexpr TPoint3D MinCorner() const { return {Left, Top, Near}; }
    constexpr TPoint3D MaxCorner() const { return {Right, Bottom, Far}; }
    TPoint3D CenterPoint() const { return (MinCorner() + MaxCorner()) * 0.5f; }
    constexpr float Width() const { return Right - Left; }
    constexpr float Height() const { return Bottom - Top; }
    constexpr float Depth() const { return Far - Near; }

    // Empty when on some axis the maximum is below the minimum or equal to it within 0.0001.
    bool IsEmpty() const;
    // Each minimum not greater than its maximum.
    TBoundingBox Normalize() const;
    TBoundingBox Union(const TBoundingBox& B) const;
    // The axis-aligned box around the eight transformed corners.
    TBoundingBox Transform(const TMatrix3D& AMatrix) const;
    bool Contains(const TPoint3D& P) const;

    constexpr bool operator==(const TBoundingBox&) const = default;
};

} // namespace velodra
