#pragma once
// Reading frames in the tests of whole pictures: channels, the colours the scenes use, all pixels.
#include "platform/image/Bitmap.hpp"

#include <vector>

namespace velodra::test {

inline int Channel(TAlphaColor C, int AShift) { return static_cast<int>((C >> AShift) & 0xFF); }
// The blank sky.
inline bool IsWhite(TAlphaColor C) { return Channel(C, 16) > 240 && Channel(C, 8) > 240 && Channel(C, 0) > 240; }
// The mid-grey a model file is seen against.
inline bool IsGrey(TAlphaColor C) {
    for (int shift : {0, 8, 16})
        if (Channel(C, shift) < 120 || Channel(C, shift) > 136) return false;
    return true;
}
// The glowing rectangle of the tests' model files.
inline bool IsGreen(TAlphaColor C) { return Channel(C, 8) > 80 && Channel(C, 16) < 40 && Channel(C, 0) < 40; }

// Every pixel, top row first.
inline std::vector<TAlphaColor> Pixels(const TBitmap& AFrame) {
    std::vector<TAlphaColor> pixels;
    for (int y = 0; y < AFrame.Height(); ++y)
        for (int x = 0; x < AFrame.Width(); ++x) pixels.push_back(AFrame.GetPixel(x, y));
    return pixels;
}

} // namespace velodra::test
