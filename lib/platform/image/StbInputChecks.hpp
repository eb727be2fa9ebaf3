#pragma once
// Checks of BMP, GIF and TGA files that stb_image leaves out: sizes the header promises but the file
// does not hold. Each raises EBitmapCodecError with the cause. Internal to the image folder.
#include <cstdint>
#include <span>

namespace velodra {

void CheckBmpFile(std::span<const std::uint8_t> AData);
void CheckGifFile(std::span<const std::uint8_t> AData);
void CheckTgaFile(std::span<const std::uint8_t> AData);

} // namespace velodra
