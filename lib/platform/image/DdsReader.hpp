#pragma once
// Reader of DirectDraw Surface (.dds) files: uncompressed RGB(A)/BGR(A), luminance, alpha and
// arbitrary channel masks, the block formats DXT1/DXT3/DXT5 (BC1-BC3, kept compressed), a few float
// formats, mipmap chains and cube maps, with the legacy header or the DX10 extension. Every size the
// header states is checked against the file's length before anything is read.
#include "platform/image/PixelFormat.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace velodra {

struct TDDSSurface {
    int Face = 0;  // cube face 0..5 (+X, -X, +Y, -Y, +Z, -Z); 0 for a plain texture
    int Level = 0; // mipmap level, 0 = full size
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Data; // tightly packed rows (block rows when compressed), top first
};

struct TDDSImage {
    int Width = 0;
    int Height = 0;
    TPixelFormat PixelFormat = TPixelFormat::None;
    int MipMapCount = 1;
    bool IsCubeMap = false;
    std::vector<int> Faces;            // the cube faces present, ascending; {0} for a plain texture
    std::vector<TDDSSurface> Surfaces; // face by face, each face's levels from 0 up
};

// Raises EBitmapCodecError with the cause for anything that is not a well-formed DDS file of a
// supported kind.
TDDSImage ReadDDS(std::span<const std::uint8_t> AData);

} // namespace velodra
