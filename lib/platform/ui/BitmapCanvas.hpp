#pragma once
// The canvas of a headless form: an in-memory BGRA bitmap that tests and the snapshot tool read.
// Bitmaps are stretched with nearest sampling and blended over what is there with their alpha times
// the opacity. A texture is read back from the GL context that is current (the shared context,
// current on the main thread) and then drawn like a bitmap.
#include "platform/image/Bitmap.hpp"
#include "platform/ui/Canvas.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace velodra {

class TBitmapCanvas final : public TCanvas {
public:
    TBitmapCanvas(int AWidth, int AHeight);

    // What was drawn; as it stands after the last draw (presenting changes nothing).
    const TBitmap& Bitmap() const { return FBitmap; }
    void SetSize(int AWidth, int AHeight) override;

protected:
    void DoClear(TAlphaColor AColor) override;
    void DoDrawBitmap(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest, float AOpacity) override;
    void DoDrawTexture(const TTexture& ATexture, const TRectF& ASource, const TRectF& ADest, float AOpacity) override;
    void DoPresent() override {}

private:
    bool IsOneToOne(int AWidth, int AHeight, const TRectF& ASource, const TRectF& ADest, float AOpacity) const;
    // Copies AHeight rows of AWidth BGRA pixels (ARow gives row y, top first) to ADest's top-left.
    void CopyRows(int AWidth, int AHeight, const TRectF& ADest, const std::function<const TAlphaColor*(int ARow)>& ARow);

    TBitmap FBitmap;
    // Kept between frames: a texture read back every frame reuses it.
    std::vector<std::uint8_t> FReadBack;
};

} // namespace velodra
