#pragma once
// Taking a 3D control's local matrix apart into Position, Scale and rotation, and the engine's own
// rebuild of the local matrix. Free functions: the engine's camera is a framework camera, not an
// engine transform, and loads its matrix the same way.
#include "platform/scene/Control3D.hpp"

namespace velodra {

// The lengths of the first three rows (each taken as its first three components).
TPoint3D MatrixScale(const TMatrix3D& AMatrix);
// The rotation left when the scaling AScale is taken off the front of AMatrix.
TQuaternion3D MatrixRotation(const TMatrix3D& AMatrix, const TPoint3D& AScale);

// Local matrix := AMatrix; Position and Scale taken from it without change events; the quaternion
// from its rotation part and RotationAngle from the quaternion (without event); saved angles zero, so
// that the next RotationAngle change V turns the orientation further by V. Then the absolute
// matrices are marked stale, the children's list rebuilt and a repaint asked for.
void ApplyLocalTransformMatrix(TControl3D& AControl, const TMatrix3D& AMatrix);

// The loaders' variant. Nothing while the control is being destroyed. Local matrix := AMatrix;
// Position and Scale only when asked; the rotation when asked, else none at all; saved angles zero;
// absolute matrices marked stale; a repaint only with ARepaint.
void ApplyLocalMatrixFromDef(TControl3D& AControl, const TMatrix3D& AMatrix, bool ATakePosition, bool ATakeScale,
                             bool ATakeRotation, bool ARepaint);

// Scale x rotation x translation with the framework's thresholds, the rotation always about the
// origin; then absolute matrices stale, children's list rebuilt, repaint.
void RebuildLocalMatrix(TControl3D& AControl);

} // namespace velodra
