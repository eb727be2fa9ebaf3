#pragma once
// glTF's axes turned into the engine's. glTF has +Y up and looks along -Z; the engine has +Y down
// and +Z away from its default camera. (x, y, z) -> (x, -y, -z) is a half turn about X: a proper
// rotation, so lengths, angles and handedness are kept, and a model that stands on +Y stands
// upright on screen.
//   points, directions, translations: (x, -y, -z)
//   quaternions (x, y, z, w):         (x, -y, -z, w) - the same turn about the turned axis
//   scales:                           unchanged (a diagonal matrix commutes with the half turn)
//   matrices:                         C x M x C with C = diag(1, -1, -1, 1); glTF's column-major
//                                     array read in order is already the row-vector matrix
#include "platform/math/Matrix3D.hpp"
#include "platform/math/Quaternion3D.hpp"

namespace velodra {

// Per component of a point or quaternion (x, y, z, w).
inline constexpr float GltfAxisSigns[4] = {1.0f, -1.0f, -1.0f, 1.0f};

inline TPoint3D GltfToEnginePoint(float AX, float AY, float AZ) { return {AX, -AY, -AZ}; }

inline TQuaternion3D GltfToEngineRotation(float AX, float AY, float AZ, float AW) { return {AX, -AY, -AZ, AW}; }

// AColumnMajor: the 16 numbers of a glTF matrix in the file's order.
inline TMatrix3D GltfToEngineMatrix(const float (&AColumnMajor)[16]) {
    TMatrix3D m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m(row, column) = AColumnMajor[4 * row + column] * GltfAxisSigns[row] * GltfAxisSigns[column];
    return m;
}

// The engine's local matrix of a glTF translation, rotation and scale (already turned): scale,
// then rotation, then translation, as glTF composes T x R x S for column vectors.
inline TMatrix3D EngineLocalMatrix(const TPoint3D& ATranslation, const TQuaternion3D& ARotation, const TPoint3D& AScale) {
    return TMatrix3D::CreateScaling(AScale) * ARotation.ToMatrix() * TMatrix3D::CreateTranslation(ATranslation);
}

} // namespace velodra
