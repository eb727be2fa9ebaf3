/*
 * Gives the math tests gtest predicates that compare TPoint3D and TMatrix3D within a tolerance and
 * describe the first mismatch, and rotation helpers that take degrees. Returning AssertionResult
 * lets EXPECT_TRUE print that description when a comparison fails.
 */
#pragma once
// Tolerant comparisons of the framework's math types for the platform tests.
#include "platform/math/Math3D.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velodra::test {

inline testing::AssertionResult PointNear(const TPoint3D& AActual, const TPoint3D& AExpected, float AEps = 1e-5f) {
    // Each coordinate is checked separately against AEps, so the allowed region is a box around
    // the expected point, not a sphere.
    if (std::fabs(AActual.X - AExpected.X) <= AEps && std::fabs(AActual.Y - AExpected.Y) <= AEps &&
        std::fabs(AActual.Z - AExpected.Z) <= AEps) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << AActual.X << ", " << AActual.Y << ", " << AActual.Z
                                       << ") is not within " << AEps << " of (" << AExpected.X << ", "
                                       << AExpected.Y << ", " << AExpected.Z << ")";
}

inline testing::AssertionResult MatrixNear(const TMatrix3D& AActual, const TMatrix3D& AExpected, float AEps = 1e-5f) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Written as !(difference <= AEps) so a NaN element, whose comparisons are all false,
            // counts as a mismatch.
            if (!(std::fabs(AActual(i, j) - AExpected(i, j)) <= AEps)) {
                // i + 1 and j + 1 turn the 0-based indices into the 1-based mNN names the matrix
                // accessors use.
                return testing::AssertionFailure() << "element m" << i + 1 << j + 1 << " is " << AActual(i, j)
                                                   << ", expected " << AExpected(i, j);
            }
        }
    }
    return testing::AssertionSuccess();
}

// Rotation matrices about one axis, in degrees.
inline TMatrix3D Rx(float ADegrees) { return TMatrix3D::CreateRotationX(DegToRad(ADegrees)); }
inline TMatrix3D Ry(float ADegrees) { return TMatrix3D::CreateRotationY(DegToRad(ADegrees)); }
inline TMatrix3D Rz(float ADegrees) { return TMatrix3D::CreateRotationZ(DegToRad(ADegrees)); }

} // namespace velodra::test
