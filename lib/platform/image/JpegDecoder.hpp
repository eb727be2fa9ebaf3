#pragma once
// JPEG decoding with libjpeg-turbo (hardened under continuous fuzzing): the header first, so that
// the size is checked before anything is allocated, then straight into the bitmap's BGRA pixels.
// Internal to the image folder.
#include "platform/image/Bitmap.hpp"

#include <cstdint>
#include <span>

namespace velodra {

// Raises EBitmapCodecError "invalid JPEG data (<libjpeg-turbo's reason>)" for data it cannot
// decode completely (a truncated file included).
void DecodeJpeg(std::span<const std::uint8_t> AData, TBitmap& ABitmap, const TBitmapLoadOptions& AOptions);

} // namespace velodra
