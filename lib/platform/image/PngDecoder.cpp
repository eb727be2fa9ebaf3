/*
 * Decodes PNG through libpng's simplified API in two steps. begin_read parses the header, so the
 * size is checked before the bitmap allocates. finish_read then converts every pixel into the
 * mapped bitmap at its pitch. TPngImage releases libpng's state however the function leaves, the
 * throws included.
 */
#include "platform/image/PngDecoder.hpp"

#include "platform/core/Format.hpp"
#include "platform/image/BitmapCodec.hpp"
#include "platform/image/CodecPixels.hpp"

#include <png.h>

#include <string>

namespace velodra {

namespace {

// Frees libpng's read state however the decode ends.
struct TPngImage {
    png_image Image{};
    // The simplified API requires the version to be set before the first call.
    TPngImage() { Image.version = PNG_IMAGE_VERSION; }
    ~TPngImage() { png_image_free(&Image); }
    TPngImage(const TPngImage&) = delete;
    TPngImage& operator=(const TPngImage&) = delete;
    EBitmapCodecError Error() const { return EBitmapCodecError(Format("invalid PNG data (%s)", std::string(Image.message))); }
};

} // namespace

void DecodePng(std::span<const std::uint8_t> AData, TBitmap& ABitmap, const TBitmapLoadOptions& AOptions) {
    TPngImage png;
    if (!png_image_begin_read_from_memory(&png.Image, AData.data(), AData.size())) throw png.Error();
    CheckImageSize(png.Image.width, png.Image.height, AOptions);
    // Straight (not premultiplied) alpha, 8 bits per channel, in the bitmap's byte order.
    png.Image.format = PNG_FORMAT_BGRA;
    ABitmap.SetPixelFormat(TPixelFormat::BGRA);
    ABitmap.SetSize(static_cast<int>(png.Image.width), static_cast<int>(png.Image.height));
    TBitmapData data = ABitmap.Map(TMapAccess::Write);
    if (!png_image_finish_read(&png.Image, nullptr, data.Data(), data.Pitch(), nullptr)) throw png.Error();
}

} // namespace velodra
