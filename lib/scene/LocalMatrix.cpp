/*
 * Splits a local matrix into position (row 3), scale (row lengths) and rotation (the quaternion of
 * the matrix with the scale taken off), and writes them to a 3D control without change events.
 * Also rebuilds the local matrix from the control's own values.
 */
#include "scene/LocalMatrix.hpp"

#include "scene/EulerAngles.hpp"

namespace velodra {

namespace {

// The quaternion is set first; the Euler angles are derived from it, so the two rotation forms
// agree.
void TakeRotation(TControl3D& AControl, const TQuaternion3D& AQuaternion) {
    AControl.SetQuaternion(AQuaternion);
    AControl.RotationAngle().SetPointNoChange(QuaternionToEulerAngles(AQuaternion));
}

} // namespace

// For example, rows (2,0,0), (0,3,0), (0,0,1) give the scale (2,3,1).
TPoint3D MatrixScale(const TMatrix3D& AMatrix) {
    return {AMatrix.Row(0).Length(), AMatrix.Row(1).Length(), AMatrix.Row(2).Length()};
}

// Scaling rows (2,0,0), (0,3,0), (0,0,1) by S^-1 = diag(1/2, 1/3, 1) leaves the identity, which is
// the identity quaternion.
TQuaternion3D MatrixRotation(const TMatrix3D& AMatrix, const TPoint3D& AScale) {
    // A zero scale has no inverse; the identity then stands in for it.
    return TQuaternion3D::FromMatrix(TMatrix3D::CreateScaling(AScale).Inverse() * AMatrix);
}

void ApplyLocalTransformMatrix(TControl3D& AControl, const TMatrix3D& AMatrix) {
    AControl.SetLocalMatrix(AMatrix);
    const TPoint3D scale = MatrixScale(AMatrix);
    // Row 3 holds the translation.
    AControl.Position().SetPointNoChange(AMatrix.Row(3));
    AControl.Scale().SetPointNoChange(scale);
    TakeRotation(AControl, MatrixRotation(AMatrix, scale));
    AControl.SetSavedRotationAngle(TPoint3D::Zero());
    AControl.RebuildRenderingList();
    AControl.Repaint();
}

void ApplyLocalMatrixFromDef(TControl3D& AControl, const TMatrix3D& AMatrix, bool ATakePosition, bool ATakeScale,
                             bool ATakeRotation, bool ARepaint) {
    if (AControl.IsDestroying()) return;
    AControl.SetLocalMatrix(AMatrix);
    const TPoint3D scale = MatrixScale(AMatrix);
    if (ATakePosition) AControl.Position().SetPointNoChange(AMatrix.Row(3));
    if (ATakeScale) AControl.Scale().SetPointNoChange(scale);
    if (ATakeRotation) {
        TakeRotation(AControl, MatrixRotation(AMatrix, scale));
    } else {
        // Without a rotation, both forms are reset to none: the identity quaternion and zero
        // angles.
        AControl.SetQuaternion(TQuaternion3D::Identity());
        AControl.RotationAngle().SetPointNoChange(TPoint3D::Zero());
    }
    AControl.SetSavedRotationAngle(TPoint3D::Zero());
    if (ARepaint) AControl.Repaint();
}

void RebuildLocalMatrix(TControl3D& AControl) {
    AControl.SetLocalMatrix(AControl.BuildLocalMatrix(false));
    AControl.RebuildRenderingList();
    AControl.Repaint();
}

} // namespace velodra
