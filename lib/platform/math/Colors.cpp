/*
 * Converts between packed ARGB words and float channels in [0, 1].
 */
#include "platform/math/Colors.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

TAlphaColorF TAlphaColorF::FromAlphaColor(TAlphaColor AColor) {
    return {static_cast<float>((AColor >> 16) & 0xFF) / 255.0f, static_cast<float>((AColor >> 8) & 0xFF) / 255.0f,
            static_cast<float>(AColor & 0xFF) / 255.0f, static_cast<float>((AColor >> 24) & 0xFF) / 255.0f};
}

TAlphaColor TAlphaColorF::ToAlphaColor() const {
    auto channel = [](float c) -> TAlphaColor {
        // std::clamp would pass a NaN on to lround, so NaN channels become 0 first. A channel of
        // 0.5 gives 127.5, which lround rounds away from zero to 128.
        if (std::isnan(c)) return 0;
        return static_cast<TAlphaColor>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
    };
    return channel(A) << 24 | channel(R) << 16 | channel(G) << 8 | channel(B);
}

} // namespace velodra
