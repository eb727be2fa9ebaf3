#pragma once
// Text forms of the values interpolator keys carry, as model documents store them: numbers with
// seven decimals and "." whatever the locale, separated by single blanks.
//
// Reading is forgiving: points and vectors are split at "," when the text has one, else at blanks;
// empty parts are skipped, a part that is not a number counts as 0 and missing components are 0.
// Matrices and point arrays are split at blanks only; a matrix text without numbers is the
// identity, a shorter one fills the first entries row by row and keeps the identity's others; an
// incomplete last point of an array is dropped.
#include "platform/math/Math3D.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velodra {

std::string Point3DToText(const TPoint3D& AValue);
TPoint3D TextToPoint3D(std::string_view AText);

std::string Vector3DToText(const TVector3D& AValue);
TVector3D TextToVector3D(std::string_view AText);

// x, y, z of the imaginary part, then the real part.
std::string Quaternion3DToText(const TQuaternion3D& AValue);
TQuaternion3D TextToQuaternion3D(std::string_view AText);

// m11 m12 m13 m14 m21 ... m44.
std::string Matrix3DToText(const TMatrix3D& AValue);
TMatrix3D TextToMatrix3D(std::string_view AText);

std::string Point3DArrayToText(const std::vector<TPoint3D>& AValue);
std::vector<TPoint3D> TextToPoint3DArray(std::string_view AText);

} // namespace velodra
