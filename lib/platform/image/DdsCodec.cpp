// ".dds" in the codec registry: the bitmap takes the first face's full-size level and records the
// file's mipmap count and cube-map flag. ReadDDS gives every surface to callers that want them all.
#include "platform/image/BuiltinCodecs.hpp"
#include "platform/image/CodecPixels.hpp"
#include "platform/image/DdsReader.hpp"

#include <algorithm>

namespace velodra {
namespace {

class TDdsCodec final : public TBitmapCodec {
public:
    void Decode(std::span<const std::uint8_t> AData, TBitmap& ABitmap, const TBitmapLoadOptions& AOptions) const override {
        const TDDSImage image = ReadDDS(AData);
        const TDDSSurface& top = image.Surfaces.front();
        CheckMemoryBudget(static_cast<std::int64_t>(top.Data.size()), AOptions);
        ABitmap.SetPixelFormat(image.PixelFormat);
        ABitmap.SetSize(top.Width, top.Height);
        {
            TBitmapData data = ABitmap.Map(TMapAccess::Write);
            std::copy(top.Data.begin(), top.Data.end(), data.Data());
        }
        ABitmap.SetSourceLayout(image.MipMapCount, image.IsCubeMap);
    }
};

} // namespace

std::shared_ptr<const TBitmapCodec> MakeDdsCodec() { return std::make_shared<TDdsCodec>(); }

} // namespace velodra
