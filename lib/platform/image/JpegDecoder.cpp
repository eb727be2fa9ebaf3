#include "platform/image/JpegDecoder.hpp"

#include "platform/core/Format.hpp"
#include "platform/image/BitmapCodec.hpp"
#include "platform/image/CodecPixels.hpp"

#include <turbojpeg.h>

#include <memory>
#include <string>

namespace velodra {

namespace {

struct TTurboFree {
    void operator()(void* AHandle) const { tjDestroy(AHandle); }
};

EBitmapCodecError JpegError(void* AHandle) {
    return EBitmapCodecError(Format("invalid JPEG data (%s)", std::string(tjGetErrorStr2(AHandle))));
}

} // namespace

void DecodeJpeg(std::span<const std::uint8_t> AData, TBitmap& ABitmap, const TBitmapLoadOptions& AOptions) {
    const std::unique_ptr<void, TTurboFree> handle(tjInitDecompress());
    if (!handle) throw EBitmapCodecError("the JPEG decoder could not be started");
    const auto size = static_cast<unsigned long>(AData.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), AData.data(), size, &width, &height, &subsampling, &colorspace) != 0)
        throw JpegError(handle.get());
    // A file cut off inside its header can leave the size unread without an error.
    if (width <= 0 || height <= 0) throw EBitmapCodecError("invalid JPEG data (the header holds no image size)");
    CheckImageSize(width, height, AOptions);
    ABitmap.SetPixelFormat(TPixelFormat::BGRA);
    ABitmap.SetSize(width, height);
    TBitmapData data = ABitmap.Map(TMapAccess::Write);
    // A warning (such as a file that ends early) is a failure: the rest of the picture would be grey.
    if (tjDecompress2(handle.get(), AData.data(), size, data.Data(), width, data.Pitch(), height, TJPF_BGRA,
                      TJFLAG_STOPONWARNING) != 0)
        throw JpegError(handle.get());
}

} // namespace velodra
