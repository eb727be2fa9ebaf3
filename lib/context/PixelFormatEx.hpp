#pragma once
// The texture layer's pixel formats: the 24 bitmap formats followed by the sized, integer, depth and
// stencil formats of the graphics API, with their API values, sizes and upload formats.
#include "platform/image/PixelFormat.hpp"

#include <cstdint>
#include <string>

namespace velodra {

enum class TPixelFormatEx : std::uint8_t {
    None, RGB, RGBA, BGR, BGRA, RGBA16, BGR_565, BGRA4, BGR4, BGR5_A1, BGR5, BGR10_A2, RGB10_A2, L, LA, LA4, L16,
    Alpha, R16F, RG16F, RGBA16F, R32F, RG32F, RGBA32F,
    R, R8, R8_SNORM, RedInteger, R8UI, R8I, R16UI, R16I, R32UI, R32I,
    RG, RG8, RG8_SNORM, RGInteger, RG8UI, RG8I, RG16UI, RG16I, RG32UI, RG32I,
    RGB8, SRGB8, RGB565, RGB8_SNORM, R11F_G11F_B10F, RGB9_E5, RGB16F, RGB32F, RGBInteger, RGB8UI, RGB8I, RGB16UI,
    RGB16I, RGB32UI, RGB32I,
    RGBA8, SRGB8_ALPHA8, RGBA8_SNORM, RGB5_A1, RGBA4, RGBAInteger, RGBA8UI, RGBA8I, RGB10_A2UI, RGBA16UI, RGBA16I,
    RGBA32I, RGBA32UI,
    StencilIndex, Depth, Depth16, Depth24, Depth32, Depth24Stencil8, Depth32Stencil8, DepthStencil
};
constexpr int PixelFormatExCount = 80;

enum class TVelodraTextureDataType : std::uint8_t {
    dtByte, dtUnsignedByte, dtShort, dtUnsignedShort, dtInt, dtUnsignedInt, dtFloat, dtHalfFloat, dt2Bytes,
    dt3Bytes, dt4Bytes, dtDouble
};

class TPixelFormatExHelper {
public:
    // The API's value for the format (internal or upload format).
    static std::uint32_t ToValue(TPixelFormatEx AFormat);
    // Bytes of one pixel as the API stores or transfers it.
    static int BytesPerPixel(TPixelFormatEx AFormat);
    // Formats below 24 as bitmap formats; others raise.
    static TPixelFormat ToPixelFormat(TPixelFormatEx AFormat);
    static TPixelFormatEx FromPixelFormat(TPixelFormat AFormat);
    // The upload format that goes with a component (internal) format.
    static TPixelFormatEx GetCorrespondingFormat(TPixelFormatEx AComponents);
    static TVelodraTextureDataType GetCorrespondingDataType(TPixelFormatEx AComponents);
    // The upload format to use for AComponents when AFormat is what the caller asked for.
    static TPixelFormatEx CompatibleFormat(TPixelFormatEx AComponents, TPixelFormatEx AFormat);
    static std::string ToString(TPixelFormatEx AFormat);
    // Whether an API internal format is an integer format.
    static bool IsIntegerTexture(std::uint32_t AValue);
};

// The API value of a data type (values outside the enumeration: unsigned byte).
std::uint32_t TextureDataTypeToValue(TVelodraTextureDataType AType);
// Bytes of one element of the type; raises "failed to retrieve datatype size - unknown datatype".
int TextureDataTypeSize(TVelodraTextureDataType AType);

} // namespace velodra
