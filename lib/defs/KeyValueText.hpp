#pragma once
// Text forms of the values model documents store as strings (interpolator keys, transforms, colours,
// weight lists, flag sets, file names): numbers with "." whatever the locale, separated by single
// blanks; points and matrices with seven decimals, colours with four.
//
// Reading is forgiving: points, vectors and colours are split at "," when the text has one, else at
// blanks; empty parts are skipped, a part that is not a number counts as 0 and missing components
// are 0. Matrices, number arrays and point arrays are split at blanks only; a matrix text without
// numbers is the identity, and one with 1 to 15 numbers raises (it cannot be told which entries
// were meant); an incomplete last point of an array is dropped.
#include "platform/gfx/VertexFormat.hpp"
#include "platform/math/Math3D.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velodra {

std::string Point3DToText(const TPoint3D& AValue);
TPoint3D TextToPoint3D(std::string_view AText);

std::string PointFToText(const TPointF& AValue);
TPointF TextToPointF(std::string_view AText);

std::string Vector3DToText(const TVector3D& AValue);
TVector3D TextToVector3D(std::string_view AText);

// x, y, z of the imaginary part, then the real part.
std::string Quaternion3DToText(const TQuaternion3D& AValue);
TQuaternion3D TextToQuaternion3D(std::string_view AText);

// r g b a with four decimals.
std::string AlphaColorFToText(const TAlphaColorF& AValue);
TAlphaColorF TextToAlphaColorF(std::string_view AText);

// m11 m12 m13 m14 m21 ... m44. Raises for a text with 1 to 15 numbers.
std::string Matrix3DToText(const TMatrix3D& AValue);
TMatrix3D TextToMatrix3D(std::string_view AText);

std::string Point3DArrayToText(const std::vector<TPoint3D>& AValue);
std::vector<TPoint3D> TextToPoint3DArray(std::string_view AText);

// Seven decimals each; a part that is not a number reads as 0.
std::string FloatArrayToText(std::span<const float> AValue);
std::vector<float> TextToFloatArray(std::string_view AText);

// Decimal; a part that is not a 32-bit integer reads as 0.
std::string IntArrayToText(std::span<const std::int32_t> AValue);
std::vector<std::int32_t> TextToIntArray(std::string_view AText);

// Names of the elements present, in enumeration order, joined by "," ("Vertex,Normal,TexCoord0").
// Reading ignores unknown names.
std::string VertexFormatToText(TVertexFormats AValue);
TVertexFormats TextToVertexFormat(std::string_view AText);

// Percent-encoding of the UTF-8 bytes: letters, digits and "-_.~" stay, every other byte becomes
// "%XX". Decoding also takes "+" for a blank; a "%" without two hexadecimal digits stays as it is.
std::string UrlEncode(std::string_view AText);
std::string UrlDecode(std::string_view AText);

} // namespace velodra
