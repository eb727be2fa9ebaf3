#pragma once
// Colours: TAlphaColor is a packed 32-bit ARGB value (A << 24 | R << 16 | G << 8 | B);
// TAlphaColorF holds r, g, b, a as 32-bit floats.
#include <cstdint>

namespace velodra {

using TAlphaColor = std::uint32_t;

namespace TAlphaColors {
constexpr TAlphaColor Null = 0x00000000u;
constexpr TAlphaColor Black = 0xFF000000u;
constexpr TAlphaColor White = 0xFFFFFFFFu;
constexpr TAlphaColor Red = 0xFFFF0000u;
constexpr TAlphaColor Green = 0xFF008000u;
constexpr TAlphaColor Lime = 0xFF00FF00u;
constexpr TAlphaColor Blue = 0xFF0000FFu;
constexpr TAlphaColor Yellow = 0xFFFFFF00u;
constexpr TAlphaColor CornflowerBlue = 0xFF6495EDu;
} // namespace TAlphaColors

struct TAlphaColorF {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 0.0f;

    constexpr TAlphaColorF() = default;
    constexpr TAlphaColorF(float AR, float AG, float AB, float AA = 1.0f) : R(AR), G(AG), B(AB), A(AA) {}
    // Each channel c / 255.
    static TAlphaColorF FromAlphaColor(TAlphaColor AColor);
    // Each channel clamped to [0, 1], times 255, rounded to the nearest integer.
    TAlphaColor ToAlphaColor() const;

    constexpr bool operator==(const TAlphaColorF&) const = default;
};

// Red and blue channels exchanged (ARGB <-> ABGR), for byte orders that want RGBA in memory.
constexpr TAlphaColor SwapRedBlue(TAlphaColor C) {
    return (C & 0xFF00FF00u) | ((C & 0x00FF0000u) >> 16) | ((C & 0x000000FFu) << 16);
}

} // namespace velodra
