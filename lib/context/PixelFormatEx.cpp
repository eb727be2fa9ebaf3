/*
 * Maps each TPixelFormatEx to a name, a byte size and an OpenGL enum through three arrays indexed
 * by the enum's ordinal. Upload formats and element types are derived from it with switches and
 * ordinal ranges. The lookups fall back to BGRA, 0 bytes or a numbered name for ordinals beyond
 * the tables. CompatibleFormat combines GetCorrespondingFormat with the format a caller asked for.
 */
#include "context/PixelFormatEx.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <epoxy/gl.h>

#include <array>

namespace velodra {

namespace {

using F = TPixelFormatEx;

// Between is inclusive and compares declaration order, so the ranges used below hold only while
// the enum keeps its order.
constexpr int Ord(F A) { return static_cast<int>(A); }
constexpr bool Between(F A, F ALow, F AHigh) { return Ord(A) >= Ord(ALow) && Ord(A) <= Ord(AHigh); }

// Names, Bytes and Values run parallel to the enum and are sized by PixelFormatExCount, so a new
// member needs an entry in each. Otherwise std::array value-initialises the missing trailing
// entries (null names, zero bytes, value 0) without any compile error.
const std::array<const char*, PixelFormatExCount> Names = {
    "None", "RGB", "RGBA", "BGR", "BGRA", "RGBA16", "BGR_565", "BGRA4", "BGR4", "BGR5_A1", "BGR5", "BGR10_A2",
    "RGB10_A2", "L", "LA", "LA4", "L16", "Alpha", "R16F", "RG16F", "RGBA16F", "R32F", "RG32F", "RGBA32F",
    "R", "R8", "R8_SNORM", "RedInteger", "R8UI", "R8I", "R16UI", "R16I", "R32UI", "R32I",
    "RG", "RG8", "RG8_SNORM", "RGInteger", "RG8UI", "RG8I", "RG16UI", "RG16I", "RG32UI", "RG32I",
    "RGB8", "SRGB8", "RGB565", "RGB8_SNORM", "R11F_G11F_B10F", "RGB9_E5", "RGB16F", "RGB32F", "RGBInteger",
    "RGB8UI", "RGB8I", "RGB16UI", "RGB16I", "RGB32UI", "RGB32I",
    "RGBA8", "SRGB8_ALPHA8", "RGBA8_SNORM", "RGB5_A1", "RGBA4", "RGBAInteger", "RGBA8UI", "RGBA8I", "RGB10_A2UI",
    "RGBA16UI", "RGBA16I", "RGBA32I", "RGBA32UI",
    "StencilIndex", "Depth", "Depth16", "Depth24", "Depth32", "Depth24Stencil8", "Depth32Stencil8", "DepthStencil"};

// The depth-stencil formats hold what OpenGL transfers for them: 24 + 8 bits packed in 4 bytes, and a
// 32-bit float plus a 32-bit word (24 unused bits and the stencil) in 8 bytes.
constexpr std::array<std::uint8_t, PixelFormatExCount> Bytes = {
    0, 3, 4, 3, 4, 8, 2, 2, 2, 2, 2, 4, 4, 1, 2, 1, 2, 1, 2, 4, 8, 4, 8, 16,
    1, 1, 1, 1, 1, 1, 2, 2, 4, 4,
    2, 2, 2, 2, 2, 2, 4, 4, 8, 8,
    3, 3, 2, 3, 4, 4, 6, 12, 3, 3, 3, 6, 6, 12, 12,
    4, 4, 4, 2, 2, 4, 4, 4, 4, 8, 8, 16, 16,
    4, 1, 2, 3, 4, 4, 8, 4};

const std::array<std::uint32_t, PixelFormatExCount> Values = {
    0, GL_RGB, GL_RGBA, GL_BGR, GL_BGRA, GL_RGBA16F, GL_BGR, GL_BGRA, GL_BGR, GL_BGRA, GL_BGR, GL_BGRA,
    GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_LUMINANCE, GL_ALPHA, GL_R16F, GL_RG16F,
    GL_RGBA16F, GL_R32F, GL_RG32F, GL_RGBA32F,
    GL_RED, GL_R8, GL_R8_SNORM, GL_RED_INTEGER, GL_R8UI, GL_R8I, GL_R16UI, GL_R16I, GL_R32UI, GL_R32I,
    GL_RG, GL_RG8, GL_RG8_SNORM, GL_RG_INTEGER, GL_RG8UI, GL_RG8I, GL_RG16UI, GL_RG16I, GL_RG32UI, GL_RG32I,
    GL_RGB8, GL_SRGB8, GL_RGB565, GL_RGB8_SNORM, GL_R11F_G11F_B10F, GL_RGB9_E5, GL_RGB16F, GL_RGB32F,
    GL_RGB_INTEGER, GL_RGB8UI, GL_RGB8I, GL_RGB16UI, GL_RGB16I, GL_RGB32UI, GL_RGB32I,
    GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA8_SNORM, GL_RGB5_A1, GL_RGBA4, GL_RGBA_INTEGER, GL_RGBA8UI, GL_RGBA8I,
    GL_RGB10_A2UI, GL_RGBA16UI, GL_RGBA16I, GL_RGBA32I, GL_RGBA32UI,
    GL_STENCIL_INDEX, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32,
    GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL};

// The underlying type is uint8_t, so a cast value can reach 255, and this check keeps such values
// out of the arrays.
bool Valid(F A) { return Ord(A) < PixelFormatExCount; }

} // namespace

// Out-of-range formats fall back to GL_BGRA here, to 0 bytes in BytesPerPixel and to a numbered
// name in ToString.
std::uint32_t TPixelFormatExHelper::ToValue(TPixelFormatEx AFormat) { return Valid(AFormat) ? Values[Ord(AFormat)] : GL_BGRA; }

int TPixelFormatExHelper::BytesPerPixel(TPixelFormatEx AFormat) { return Valid(AFormat) ? Bytes[Ord(AFormat)] : 0; }

TPixelFormat TPixelFormatExHelper::ToPixelFormat(TPixelFormatEx AFormat) {
    // The first 24 ordinals, None through RGBA32F, are the bitmap formats and are cast straight
    // across. R8, at ordinal 25, raises.
    if (Ord(AFormat) < 24) return static_cast<TPixelFormat>(Ord(AFormat));
    throw Exception(Format("failed to convert to TPixelFormat: %s is only valid in TPixelFormatEx", ToString(AFormat)));
}

TPixelFormatEx TPixelFormatExHelper::FromPixelFormat(TPixelFormat AFormat) {
    const int o = static_cast<int>(AFormat);
    // Bitmap formats at ordinal 24 or above have no counterpart and become BGRA.
    return o < 24 ? static_cast<TPixelFormatEx>(o) : F::BGRA;
}

TPixelFormatEx TPixelFormatExHelper::GetCorrespondingFormat(TPixelFormatEx A) {
    // Explicit cases come first, and what they leave is sorted by ordinal range below. For
    // example, RGB16F lies between SRGB8 and RGB32F and gives RGB, and R8UI gives RedInteger.
    switch (A) {
    case F::RGB: return F::RGB;
    case F::RGBA: case F::RGBA16: case F::RGB10_A2: case F::RGBA16F: case F::RGBA32F: return F::RGBA;
    case F::BGR: case F::BGR_565: case F::BGR4: case F::BGR5: case F::RGB8: return F::BGR;
    case F::L: case F::LA: case F::LA4: case F::L16: case F::Alpha: return A;
    case F::R16F: case F::R32F: case F::R: case F::R8: case F::R8_SNORM: return F::R;
    case F::RG16F: case F::RG32F: case F::RG: case F::RG8: case F::RG8_SNORM: return F::RG;
    case F::StencilIndex: return F::StencilIndex;
    case F::Depth24Stencil8: case F::Depth32Stencil8: case F::DepthStencil: return F::DepthStencil;
    default: break;
    }
    if (Between(A, F::SRGB8, F::RGB32F)) return F::RGB;
    if (Between(A, F::SRGB8_ALPHA8, F::RGBA4)) return F::RGBA;
    if (Between(A, F::RedInteger, F::R32I)) return F::RedInteger;
    if (Between(A, F::RGInteger, F::RG32I)) return F::RGInteger;
    if (Between(A, F::RGBInteger, F::RGB32I)) return F::RGBInteger;
    if (Between(A, F::RGBAInteger, F::RGBA32UI)) return F::RGBAInteger;
    if (Between(A, F::Depth, F::Depth32)) return F::Depth;
    // Anything that neither a case nor a range covers, such as BGRA4 or BGR5_A1, uploads as BGRA.
    return F::BGRA;
}

TVelodraTextureDataType TPixelFormatExHelper::GetCorrespondingDataType(TPixelFormatEx A) {
    using T = TVelodraTextureDataType;
    switch (A) {
    // Formats that no case names, R8 and R8UI among them, use unsigned bytes.
    case F::RGBA16: case F::L16: case F::R16UI: case F::RG16UI: case F::RGB16UI: case F::RGBA16UI: case F::Depth16:
        return T::dtUnsignedShort;
    case F::R32UI: case F::RG32UI: case F::RGB32UI: case F::RGBA32UI: case F::BGR10_A2: case F::RGB10_A2:
    case F::RGB10_A2UI: case F::Depth24Stencil8: case F::DepthStencil:
        return T::dtUnsignedInt;
    case F::R16F: case F::RG16F: case F::RGBA16F: case F::RGB16F: return T::dtHalfFloat;
    case F::R32F: case F::RG32F: case F::RGBA32F: case F::RGB32F: case F::Depth32: case F::Depth32Stencil8:
        return T::dtFloat;
    case F::R8_SNORM: case F::RG8_SNORM: case F::RGB8_SNORM: case F::RGBA8_SNORM: case F::R8I: case F::RG8I:
    case F::RGB8I: case F::RGBA8I:
        return T::dtByte;
    case F::R32I: case F::RG32I: case F::RGB32I: case F::RGBA32I: case F::RedInteger: case F::RGInteger:
    case F::RGBInteger: case F::RGBAInteger:
        return T::dtInt;
    case F::R16I: case F::RG16I: case F::RGB16I: case F::RGBA16I: return T::dtShort;
    default: return T::dtUnsignedByte;
    }
}

TPixelFormatEx TPixelFormatExHelper::CompatibleFormat(TPixelFormatEx AComponents, TPixelFormatEx AFormat) {
    // Only a request for BGRA or BGR is adjusted; any other request is returned as it is.
    if (AFormat != F::BGRA && AFormat != F::BGR) return AFormat;
    const TPixelFormatEx expected = GetCorrespondingFormat(AComponents);
    // When the components' base format is a colour or integer one, it replaces the request: R16F
    // with BGRA requested gives R. Other bases (luminance, alpha, depth, stencil) keep the request
    // and only log a mismatch, so Depth24 with BGRA logs Depth against BGRA and returns BGRA.
    switch (expected) {
    case F::RGB: case F::RGBA: case F::BGR: case F::BGRA: case F::R: case F::RG: case F::RedInteger:
    case F::RGInteger: case F::RGBInteger: case F::RGBAInteger:
        return expected;
    default: break;
    }
    if (expected != AFormat)
        DebugLog(Format("TPixelFormatExHelper.CompatibleFormat failed, but ignored:\r\n%s (given) <> %s (expected) "
                        "(expected basis formats is different)",
                        ToString(AFormat), ToString(expected)));
    return AFormat;
}

std::string TPixelFormatExHelper::ToString(TPixelFormatEx AFormat) {
    return Valid(AFormat) ? Names[Ord(AFormat)] : Format("TPixelFormatEx(%d)", Ord(AFormat));
}

bool TPixelFormatExHelper::IsIntegerTexture(std::uint32_t AValue) {
    // Accepts both the unsized integer upload formats and the sized integer internal formats.
    switch (AValue) {
    case GL_RED_INTEGER: case GL_RG_INTEGER: case GL_RGB_INTEGER: case GL_RGBA_INTEGER:
    case GL_R8UI: case GL_R8I: case GL_R16UI: case GL_R16I: case GL_R32UI: case GL_R32I:
    case GL_RG8UI: case GL_RG8I: case GL_RG16UI: case GL_RG16I: case GL_RG32UI: case GL_RG32I:
    case GL_RGB8UI: case GL_RGB8I: case GL_RGB16UI: case GL_RGB16I: case GL_RGB32UI: case GL_RGB32I:
    case GL_RGBA8UI: case GL_RGBA8I: case GL_RGB10_A2UI: case GL_RGBA16UI: case GL_RGBA16I: case GL_RGBA32I:
    case GL_RGBA32UI:
        return true;
    default: return false;
    }
}

std::uint32_t TextureDataTypeToValue(TVelodraTextureDataType AType) {
    using T = TVelodraTextureDataType;
    switch (AType) {
    case T::dtByte: return GL_BYTE;
    case T::dtUnsignedByte: return GL_UNSIGNED_BYTE;
    case T::dtShort: return GL_SHORT;
    case T::dtUnsignedShort: return GL_UNSIGNED_SHORT;
    case T::dtInt: return GL_INT;
    case T::dtUnsignedInt: return GL_UNSIGNED_INT;
    case T::dtFloat: return GL_FLOAT;
    case T::dtHalfFloat: return GL_HALF_FLOAT;
    case T::dt2Bytes: return GL_2_BYTES;
    case T::dt3Bytes: return GL_3_BYTES;
    case T::dt4Bytes: return GL_4_BYTES;
    case T::dtDouble: return GL_DOUBLE;
    }
    // Reached only by a value outside the enumeration.
    return GL_UNSIGNED_BYTE;
}

int TextureDataTypeSize(TVelodraTextureDataType AType) {
    using T = TVelodraTextureDataType;
    switch (AType) {
    case T::dtByte: case T::dtUnsignedByte: return 1;
    case T::dtInt: case T::dtUnsignedInt: case T::dtFloat: case T::dt4Bytes: return 4;
    case T::dt3Bytes: return 3;
    case T::dtDouble: return 8;
    case T::dtShort: case T::dtUnsignedShort: case T::dtHalfFloat: case T::dt2Bytes: return 2;
    }
    // Reached only by a value outside the enumeration, and unlike TextureDataTypeToValue it has no
    // fallback.
    throw Exception("failed to retrieve datatype size - unknown datatype");
}

} // namespace velodra
