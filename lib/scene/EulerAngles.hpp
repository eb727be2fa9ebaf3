#pragma once
// The engine's two conversions between Euler angles (degrees) and rotations. They are not inverses
// of each other: (0, 0, 30) turns into a rotation that reads back as (30, 0, 0), and (30, 0, 0) reads
// back as (0, 0, -30).
//
// Angles to rotation: each angle is brought into [0, 360) and the matrix is
//     B(p1, p2, p3) = Ry(p3) x Rx(p2) x Rz(-p1)        (row-vector rotation matrices)
// with (p1, p2, p3) taken from (x, y, z) in the rotation order's arrangement:
//     0: (x, y, z)  1: (y, x, z)  2: (z, x, y)  3: (z, y, x)  4: (y, z, x)  5: (x, z, y).
// Rotation to angles: the triple (t1, t2, t3) = (-asin R13, atan2(R23, R33), atan2(R12, R11)) read
// from the rotation matrix R (the smaller of its two solutions), each wrapped into [-180, 180], and put
// back into (x, y, z) by the same arrangement (order 0 gives (t1, t2, t3)).
#include "platform/math/Math3D.hpp"

namespace velodra {

// The order the engine always uses.
constexpr int DefaultRotationOrder = 0;

// An order outside 0..5 raises Exception "unknown or spheric rotation is not supported".
TMatrix3D EulerAnglesToRotationMatrix(const TPoint3D& ADegrees, int AOrder = DefaultRotationOrder);
TQuaternion3D EulerAnglesToQuaternion(const TPoint3D& ADegrees, int AOrder = DefaultRotationOrder);
TPoint3D QuaternionToEulerAngles(const TQuaternion3D& AQuaternion, int AOrder = DefaultRotationOrder);

} // namespace velodra
