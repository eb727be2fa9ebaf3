#pragma once
// 4x4 row-vector matrix. Points are row vectors transformed as p x M, so the translation sits in the
// fourth row (m41, m42, m43) and A x B applies A first, then B. A local transform is
// Scale x Rotation x Translation; an absolute matrix is local x parent's absolute.
#include "platform/math/Points.hpp"
#include "platform/math/Vector3D.hpp"

namespace velodra {

struct TMatrix3D {
    float M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    constexpr TMatrix3D() = default;
    constexpr TMatrix3D(float a11, float a12, float a13, float a14, float a21, float a22, float a23, float a24,
                        float a31, float a32, float a33, float a34, float a41, float a42, float a43, float a44)
        : M{{a11, a12, a13, a14}, {a21, a22, a23, a24}, {a31, a32, a33, a34}, {a41, a42, a43, a44}} {}

    static constexpr TMatrix3D Identity() { return TMatrix3D(); }
    static constexpr TMatrix3D Zero() {
        return TMatrix3D(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    static TMatrix3D CreateTranslation(const TPoint3D& T);
    static TMatrix3D CreateScaling(const TPoint3D& S);
    // Right-handed rotations in row-vector form: Rx(a) maps (0,1,0) to (0,cos a,sin a),
    // Ry(a) maps (1,0,0) to (cos a,0,-sin a), Rz(a) maps (1,0,0) to (cos a,sin a,0). Radians.
    static TMatrix3D CreateRotationX(float AAngle);
    static TMatrix3D CreateRotationY(float AAngle);
    static TMatrix3D CreateRotationZ(float AAngle);
    static TMatrix3D CreateRotation(const TPoint3D& AAxis, float AAngle);
    // Camera matrices: right-handed look-at and OpenGL-style perspective (depth in [-1, 1]).
    static TMatrix3D CreateLookAtRH(const TPoint3D& AEye, const TPoint3D& ATarget, const TPoint3D& AUp);
    static TMatrix3D CreateLookAtDirRH(const TPoint3D& AEye, const TPoint3D& ADirection, const TPoint3D& AUp);
    static TMatrix3D CreatePerspectiveFovRH(float AFovY, float AAspect, float ANear, float AFar);

    constexpr float& operator()(int ARow, int ACol) { return M[ARow][ACol]; }
    constexpr float operator()(int ARow, int ACol) const { return M[ARow][ACol]; }

    float m11() const { return M[0][0]; } float m12() const { return M[0][1]; }
    float m13() const { return M[0][2]; } float m14() const { return M[0][3]; }
    float m21() const { return M[1][0]; } float m22() const { return M[1][1]; }
    float m23() const { return M[1][2]; } float m24() const { return M[1][3]; }
    float m31() const { return M[2][0]; } float m32() const { return M[2][1]; }
    float m33() const { return M[2][2]; } float m34() const { return M[2][3]; }
    float m41() const { return M[3][0]; } float m42() const { return M[3][1]; }
    float m43() const { return M[3][2]; } float m44() const { return M[3][3]; }

    // The first three components of row ARow (0-based).
    TPoint3D Row(int ARow) const { return {M[ARow][0], M[ARow][1], M[ARow][2]}; }

    TMatrix3D operator*(const TMatrix3D& B) const;
    bool operator==(const TMatrix3D& B) const;

    float Determinant() const;
    // The inverse; the identity when the determinant is smaller in magnitude than 1E-40.
    TMatrix3D Inverse() const;
    TMatrix3D Transpose() const;
    bool IsZero() const;
    bool IsIdentity(float AEpsilon = 0.0f) const;
};

// Point as row vector (W = 1) times M, divided by the resulting W unless it is within 0.0001 of 0.
TPoint3D operator*(const TPoint3D& P, const TMatrix3D& M);
TVector3D operator*(const TVector3D& V, const TMatrix3D& M);
// A direction times M: the upper 3x3 part only, no translation.
TPoint3D TransformDirection(const TPoint3D& D, const TMatrix3D& M);

} // namespace velodra
