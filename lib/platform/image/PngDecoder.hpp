#pragma once
// PNG decoding with libpng (hardened under continuous fuzzing) through its simplified API: every
// bit depth, palette and colour type, converted by libpng straight into the bitmap's BGRA pixels
// after the size was checked. Internal to the image folder.
#include "platform/image/Bitmap.hpp"

#include <cstdint>
#include <span>

namespace velodra {

// Raises EBitmapCodecError "invalid PNG data (<libpng's reason>)".
void DecodePng(std::span<const std::uint8_t> AData, TBitmap& ABitmap, const TBitmapLoadOptions& AOptions);

} // namespace velodra
