#pragma once
// A bitmap meant for a GPU texture: the decoded image plus the sampling settings it is uploaded with.
#include "platform/image/Bitmap.hpp"

#include <cstdint>

namespace velodra {

enum class TTextureWrap : std::uint8_t { Clamp = 0, ClampToEdge = 1, ClampToBorder = 2, Repeated = 3, MirroredRepeat = 4 };

class TVelodraTextureBitmap : public TBitmap {
public:
    using TBitmap::TBitmap;

    TTextureWrap WrapS = TTextureWrap::ClampToEdge;
    TTextureWrap WrapT = TTextureWrap::ClampToEdge;
    TTextureWrap WrapR = TTextureWrap::ClampToEdge;

    std::unique_ptr<TBitmap> Clone() const override {
        auto copy = std::make_unique<TVelodraTextureBitmap>();
        copy->Assign(*this);
        copy->WrapS = WrapS;
        copy->WrapT = WrapT;
        copy->WrapR = WrapR;
        return copy;
    }
};

} // namespace velodra
