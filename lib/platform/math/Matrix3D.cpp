/*
 * Builds and combines 4x4 row-vector transforms. Factory functions fill translation, scale,
 * rotation and camera matrices, operator* composes them, and the free operators apply a matrix to
 * a vector, a point or a direction. Determinant and Inverse share one double-precision adjugate
 * computation, and Inverse falls back to the identity for matrices it treats as singular.
 */
#include "platform/math/Matrix3D.hpp"

#include <cmath>

namespace velodra {

TMatrix3D TMatrix3D::CreateTranslation(const TPoint3D& T) {
    TMatrix3D r;
    // r starts as the identity, so T lands in the fourth row, which a point (x, y, z, 1)
    // multiplies by 1: translating by (1, 2, 3) moves the origin to (1, 2, 3).
    r.M[3][0] = T.X;
    r.M[3][1] = T.Y;
    r.M[3][2] = T.Z;
    return r;
}

TMatrix3D TMatrix3D::CreateScaling(const TPoint3D& S) {
    TMatrix3D r;
    // Only the diagonal changes; the fourth row and column stay as in the identity, so W remains
    // 1.
    r.M[0][0] = S.X;
    r.M[1][1] = S.Y;
    r.M[2][2] = S.Z;
    return r;
}

TMatrix3D TMatrix3D::CreateRotationX(float AAngle) {
    const float c = std::cos(AAngle), s = std::sin(AAngle);
    return TMatrix3D(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

TMatrix3D TMatrix3D::CreateRotationY(float AAngle) {
    const float c = std::cos(AAngle), s = std::sin(AAngle);
    return TMatrix3D(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

TMatrix3D TMatrix3D::CreateRotationZ(float AAngle) {
    const float c = std::cos(AAngle), s = std::sin(AAngle);
    return TMatrix3D(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

TMatrix3D TMatrix3D::CreateRotation(const TPoint3D& AAxis, float AAngle) {
    // The axis is normalized here, so any nonzero length works; with axis (0, 0, 1) the matrix
    // reduces to CreateRotationZ (c at [0][0], s at [0][1]).
    const TPoint3D a = AAxis.Normalize();
    const float c = std::cos(AAngle), s = std::sin(AAngle), t = 1.0f - c;
    // Right-handed rotation about a, written for row vectors (the transpose of the column form).
    return TMatrix3D(t * a.X * a.X + c, t * a.X * a.Y + s * a.Z, t * a.X * a.Z - s * a.Y, 0,
                     t * a.X * a.Y - s * a.Z, t * a.Y * a.Y + c, t * a.Y * a.Z + s * a.X, 0,
                     t * a.X * a.Z + s * a.Y, t * a.Y * a.Z - s * a.X, t * a.Z * a.Z + c, 0,
                     0, 0, 0, 1);
}

TMatrix3D TMatrix3D::CreateLookAtDirRH(const TPoint3D& AEye, const TPoint3D& ADirection, const TPoint3D& AUp) {
    // The camera looks down its negative z axis, so z is the reversed view direction. x = up x z
    // and y = z x x complete an orthonormal basis, and y needs no normalizing. AUp must not be
    // parallel to the direction, or the cross product for x is zero.
    const TPoint3D z = (-ADirection).Normalize();
    const TPoint3D x = AUp.CrossProduct(z).Normalize();
    const TPoint3D y = z.CrossProduct(x);
    // The basis goes into the columns, so the upper 3x3 is the inverse rotation; the fourth row's
    // negative dot products move the eye to the origin.
    return TMatrix3D(x.X, y.X, z.X, 0, x.Y, y.Y, z.Y, 0, x.Z, y.Z, z.Z, 0,
                     -x.DotProduct(AEye), -y.DotProduct(AEye), -z.DotProduct(AEye), 1);
}

TMatrix3D TMatrix3D::CreateLookAtRH(const TPoint3D& AEye, const TPoint3D& ATarget, const TPoint3D& AUp) {
    return CreateLookAtDirRH(AEye, ATarget - AEye, AUp);
}

TMatrix3D TMatrix3D::CreatePerspectiveFovRH(float AFovY, float AAspect, float ANear, float AFar) {
    // f is the cotangent of half the vertical field of view, and depth is negative for ANear <
    // AFar. The -1 makes W equal -z, so after the divide z = -ANear maps to -1 and z = -AFar to 1.
    const float f = 1.0f / std::tan(AFovY * 0.5f);
    const float depth = ANear - AFar;
    return TMatrix3D(f / AAspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (AFar + ANear) / depth, -1, 0, 0,
                     2.0f * AFar * ANear / depth, 0);
}

TMatrix3D TMatrix3D::operator*(const TMatrix3D& B) const {
    // Element (i, j) is row i of this matrix dotted with column j of B, which makes A * B apply A
    // first to a row vector.
    TMatrix3D r = Zero();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.M[i][j] = M[i][0] * B.M[0][j] + M[i][1] * B.M[1][j] + M[i][2] * B.M[2][j] + M[i][3] * B.M[3][j];
        }
    }
    return r;
}

bool TMatrix3D::operator==(const TMatrix3D& B) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (M[i][j] != B.M[i][j]) return false;
    return true;
}

namespace {

// Cofactor expansion in double precision: the 1E-40 threshold lies below float's normal range.
void Cofactors(const TMatrix3D& A, double C[4][4], double& ADet) {
    // m is the matrix flattened row by row (m[4 * row + col]). inv receives the adjugate, with
    // each cofactor stored at its transposed place, so inv[4] is the cofactor of m[1]. That is why
    // Inverse divides C by the determinant without transposing.
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = A.M[i / 4][i % 4];
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expansion along the first row, pairing each m[k] with its cofactor inv[4 * k].
    ADet = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    for (int i = 0; i < 16; ++i) C[i / 4][i % 4] = inv[i];
}

} // namespace

float TMatrix3D::Determinant() const {
    double c[4][4];
    double det = 0.0;
    Cofactors(*this, c, det);
    return static_cast<float>(det);
}

TMatrix3D TMatrix3D::Inverse() const {
    double c[4][4];
    double det = 0.0;
    Cofactors(*this, c, det);
    // A singular matrix gives the identity rather than an error. CreateScaling((0, 1, 1)) has
    // determinant 0, so its Inverse is the identity, which callers cannot tell apart from
    // inverting an identity.
    if (std::fabs(det) < 1e-40) return Identity();
    TMatrix3D r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.M[i][j] = static_cast<float>(c[i][j] / det);
    return r;
}

TMatrix3D TMatrix3D::Transpose() const {
    TMatrix3D r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.M[i][j] = M[j][i];
    return r;
}

bool TMatrix3D::IsZero() const {
    for (const auto& row : M)
        for (float v : row)
            if (v != 0.0f) return false;
    return true;
}

bool TMatrix3D::IsIdentity(float AEpsilon) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(M[i][j] - (i == j ? 1.0f : 0.0f)) > AEpsilon) return false;
    return true;
}

TVector3D operator*(const TVector3D& V, const TMatrix3D& A) {
    return {V.X * A.M[0][0] + V.Y * A.M[1][0] + V.Z * A.M[2][0] + V.W * A.M[3][0],
            V.X * A.M[0][1] + V.Y * A.M[1][1] + V.Z * A.M[2][1] + V.W * A.M[3][1],
            V.X * A.M[0][2] + V.Y * A.M[1][2] + V.Z * A.M[2][2] + V.W * A.M[3][2],
            V.X * A.M[0][3] + V.Y * A.M[1][3] + V.Z * A.M[2][3] + V.W * A.M[3][3]};
}

TPoint3D operator*(const TPoint3D& P, const TMatrix3D& A) {
    return (TVector3D(P) * A).ToPoint3D();
}

TPoint3D TransformDirection(const TPoint3D& D, const TMatrix3D& A) {
    // Only the upper 3x3 is read, so translation never moves a direction: (1, 0, 0) under
    // CreateTranslation of any offset stays (1, 0, 0).
    return {D.X * A.M[0][0] + D.Y * A.M[1][0] + D.Z * A.M[2][0],
            D.X * A.M[0][1] + D.Y * A.M[1][1] + D.Z * A.M[2][1],
            D.X * A.M[0][2] + D.Y * A.M[1][2] + D.Z * A.M[2][2]};
}

} // namespace velodra
