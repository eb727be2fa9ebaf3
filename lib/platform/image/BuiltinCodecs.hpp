#pragma once
// The codecs the registry starts with. Internal to the image folder.
#include "platform/image/BitmapCodec.hpp"

#include <memory>

namespace velodra {

enum class TStbImageKind { Bmp, Gif, Jpeg, Png, Tga };

std::shared_ptr<const TBitmapCodec> MakeStbCodec(TStbImageKind AKind);
std::shared_ptr<const TBitmapCodec> MakeTiffCodec();
std::shared_ptr<const TBitmapCodec> MakeDdsCodec();

} // namespace velodra
