/*
 * Shares codec helpers: exporting a bitmap as 8-bit RGB or RGBA buffers, testing opacity, and
 * refusing oversized images before decoding. Compressed bitmaps are read pixel by pixel through
 * GetPixel; other formats are converted row by row with ConvertPixels, following the bitmap's
 * pitch.
 */
#include "platform/image/CodecPixels.hpp"

#include "platform/core/Format.hpp"
#include "platform/image/BitmapCodec.hpp"
#include "platform/image/PixelConvert.hpp"

namespace velodra {

std::vector<std::uint8_t> ExportPixels8(const TBitmap& ABitmap, int AChannels) {
    const TPixelFormat format = ABitmap.PixelFormat();
    // Compressed formats pass even without pixel access, because they take the GetPixel path
    // below.
    if (!HasPixelAccess(format) && !IsCompressed(format))
        throw EBitmapCodecError("pixels of format " + PixelFormatToString(format) + " cannot be converted for saving");
    // 3 selects RGB; any other count selects RGBA.
    const TPixelFormat target = AChannels == 3 ? TPixelFormat::RGB : TPixelFormat::RGBA;
    const int width = ABitmap.Width(), height = ABitmap.Height();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                     static_cast<std::size_t>(AChannels));
    if (IsCompressed(format)) {
        std::uint8_t* out = pixels.data();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, out += AChannels) WritePixel(target, out, ABitmap.GetPixel(x, y));
        return pixels;
    }
    const auto rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(AChannels);
    const auto source = ABitmap.Bytes();
    // Source rows lie Pitch() bytes apart, while output rows are packed at width * AChannels
    // bytes.
    for (int y = 0; y < height; ++y)
        ConvertPixels(format, source.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(ABitmap.Pitch()),
                      target, pixels.data() + static_cast<std::size_t>(y) * rowBytes, width);
    return pixels;
}

bool IsOpaque(const TBitmap& ABitmap) {
    for (int y = 0; y < ABitmap.Height(); ++y)
        for (int x = 0; x < ABitmap.Width(); ++x)
            if ((ABitmap.GetPixel(x, y) >> 24) != 0xFFu) return false;
    return true;
}

void CheckImageSize(std::int64_t AWidth, std::int64_t AHeight) {
    if (AWidth <= 0 || AHeight <= 0) throw EBitmapCodecError(Format("invalid image size %d x %d", AWidth, AHeight));
    // The || stops at the first broken side limit, so the product is formed only for sizes within
    // both side limits.
    if (AWidth > TBitmap::MaxSize || AHeight > TBitmap::MaxSize || AWidth * AHeight > TBitmap::MaxPixelCount)
        throw EBitmapCodecError(Format("image size %d x %d exceeds the limit of %d pixels a side and %d pixels in all",
                                       AWidth, AHeight, TBitmap::MaxSize, TBitmap::MaxPixelCount));
}

void CheckImageSize(std::int64_t AWidth, std::int64_t AHeight, const TBitmapLoadOptions& AOptions) {
    CheckImageSize(AWidth, AHeight);
    // Budgets 4 bytes per pixel whatever the format: 1000 x 1000 needs 4,000,000 bytes.
    CheckMemoryBudget(AWidth * AHeight * 4, AOptions);
}

void CheckMemoryBudget(std::int64_t ABytes, const TBitmapLoadOptions& AOptions) {
    // A need exactly equal to the budget still passes.
    if (ABytes > AOptions.MemoryBudget)
        throw EBitmapCodecError(Format("the image needs %d bytes, more than the memory budget of %d bytes", ABytes,
                                       AOptions.MemoryBudget));
}

} // namespace velodra
