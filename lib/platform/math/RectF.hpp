/*
 * Defines a float rectangle with half-open edges. A rectangle is empty when its width or height is
 * not positive. Union ignores empty operands, while Intersect does no check and leaves an empty
 * result to be detected by IsEmpty.
 */
#pragma once
// A rectangle in float coordinates (2D controls, canvases); right and bottom are exclusive.
#include "platform/math/Points.hpp"

#include <algorithm>

namespace velodra {

struct TRectF {
    float Left = 0.0f;
    float Top = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;

    constexpr TRectF() = default;
    constexpr TRectF(float ALeft, float ATop, float ARight, float ABottom)
        : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}

    constexpr float Width() const { return Right - Left; }
    constexpr float Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // Points on the right or bottom edge are outside. For example, (0, 0, 10, 10) contains (0, 0)
    // but not (10, 5).
    constexpr bool Contains(const TPointF& P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    constexpr bool IntersectsWith(const TRectF& R) const {
        // Rectangles that only touch do not intersect. With (0, 0, 10, 10) and (10, 0, 20, 10),
        // the test R.Left < Right becomes 10 < 10, which is false.
        return !IsEmpty() && !R.IsEmpty() && Left < R.Right && R.Left < Right && Top < R.Bottom && R.Top < Bottom;
    }
    constexpr TRectF Offset(float DX, float DY) const { return {Left + DX, Top + DY, Right + DX, Bottom + DY}; }
    // The smallest rectangle holding both; an empty one counts for nothing.
    constexpr TRectF Union(const TRectF& R) const {
        if (R.IsEmpty()) return *this;
        if (IsEmpty()) return R;
        return {std::min(Left, R.Left), std::min(Top, R.Top), std::max(Right, R.Right), std::max(Bottom, R.Bottom)};
    }
    constexpr TRectF Intersect(const TRectF& R) const {
        // Disjoint inputs give an inverted rectangle, which IsEmpty reports as empty. For example,
        // (0, 0, 5, 5) and (10, 10, 20, 20) give (10, 10, 5, 5).
        return {std::max(Left, R.Left), std::max(Top, R.Top), std::min(Right, R.Right), std::min(Bottom, R.Bottom)};
    }
    constexpr bool operator==(const TRectF&) const = default;
};

} // namespace velodra
