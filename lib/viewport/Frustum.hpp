#pragma once
// The view frustum the viewport culls against: built from the projection and view matrices of the
// frame, six planes with inward normals through its corners, and the tests a scene object's bounds
// go through.
#include "context/Frustum.hpp"
#include "platform/math/BoundingBox.hpp"
#include "platform/math/Matrix3D.hpp"

namespace velodra {

// The eye position of a view matrix: the translation row taken back through the rotation rows.
TPoint3D EyeFromViewMatrix(const TMatrix3D& AView);

// AProjection: an OpenGL-style perspective in row-vector form (its field of view, aspect ratio and
// planes are read back from it); AView: the camera matrix; AEye: the camera's world position.
TVelodraFrustum BuildFrustum(const TMatrix3D& AProjection, const TMatrix3D& AView, const TPoint3D& AEye);

// An axis-aligned box counts as visible as soon as one plane has corners on both of its sides; it is
// outside when all its corners lie behind one plane.
bool FrustumContainsBox(const TVelodraFrustum& AFrustum, const TBoundingBox& ABox);
bool FrustumContainsPoint(const TVelodraFrustum& AFrustum, const TPoint3D& APoint);
bool FrustumContainsSphere(const TVelodraFrustum& AFrustum, const TPoint3D& ACenter, float ARadius);
// A cube of edge ASize around ACenter.
bool FrustumContainsCube(const TVelodraFrustum& AFrustum, const TPoint3D& ACenter, float ASize);

} // namespace velodra
