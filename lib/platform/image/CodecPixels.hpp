#pragma once
// Moving pixels between bitmaps and the plain 8-bit buffers codec libraries read and write.
// Internal to the image folder.
#include "platform/image/Bitmap.hpp"

#include <cstdint>
#include <vector>

namespace velodra {

// Tightly packed 8-bit pixels of ABitmap: RGB when AChannels is 3, RGBA when it is 4. Raises
// EBitmapCodecError for formats whose pixels cannot be read.
std::vector<std::uint8_t> ExportPixels8(const TBitmap& ABitmap, int AChannels);
// Whether every pixel has alpha 255.
bool IsOpaque(const TBitmap& ABitmap);
// Refuses sizes a bitmap cannot hold, before anything is allocated for them.
void CheckImageSize(std::int64_t AWidth, std::int64_t AHeight);
// The same, and refuses an image whose decoded pixels (4 bytes each) exceed the memory budget.
void CheckImageSize(std::int64_t AWidth, std::int64_t AHeight, const TBitmapLoadOptions& AOptions);
// Refuses ABytes of decoded image data beyond the memory budget.
void CheckMemoryBudget(std::int64_t ABytes, const TBitmapLoadOptions& AOptions);

} // namespace velodra
