/*
 * Converts single pixels between the byte layouts of TPixelFormat and either the packed
 * TAlphaColor (alpha in the top byte, then red, green, blue) or the float TAlphaColorF. ReadPixel
 * and WritePixel handle the 8-bit layouts themselves and pass wide ones to ReadPixelF and
 * WritePixelF. Those two pass everything that is not wide back again. Storage-only formats fall
 * through both, so they read 0 or are left unwritten and the hand-off never loops. ConvertPixels
 * picks one of the two paths for a whole run.
 */
#include "platform/image/PixelConvert.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace velodra {
namespace {

using U8 = std::uint8_t;

constexpr U8 Alpha8(TAlphaColor C) { return static_cast<U8>(C >> 24); }
constexpr U8 Red8(TAlphaColor C) { return static_cast<U8>(C >> 16); }
constexpr U8 Green8(TAlphaColor C) { return static_cast<U8>(C >> 8); }
constexpr U8 Blue8(TAlphaColor C) { return static_cast<U8>(C); }

constexpr TAlphaColor MakeColor(unsigned A, unsigned R, unsigned G, unsigned B) {
    return TAlphaColor(A) << 24 | TAlphaColor(R) << 16 | TAlphaColor(G) << 8 | TAlphaColor(B);
}

// Rec. 601 luma, the usual weights for grey images.
U8 Luma8(TAlphaColor C) {
    // The weights sum to 1000 and the +500 rounds to nearest, so pure red gives (255*299+500)/1000
    // = 76 and white gives 255500/1000 = 255, never above 255.
    return static_cast<U8>((Red8(C) * 299u + Green8(C) * 587u + Blue8(C) * 114u + 500u) / 1000u);
}
float LumaF(const TAlphaColorF& C) { return C.R * 0.299f + C.G * 0.587f + C.B * 0.114f; }

// Goes through memcpy so a value can be read from any byte address without alignment or aliasing
// trouble, in the machine's own byte order; the other loaders and stores do the same.
float LoadF32(const U8* P) {
    float v;
    std::memcpy(&v, P, sizeof v);
    return v;
}
void StoreF32(U8* P, float V) { std::memcpy(P, &V, sizeof V); }
std::uint16_t LoadU16(const U8* P) {
    std::uint16_t v;
    std::memcpy(&v, P, sizeof v);
    return v;
}
void StoreU16(U8* P, std::uint16_t V) { std::memcpy(P, &V, sizeof V); }
float LoadF16(const U8* P) { return HalfToFloat(LoadU16(P)); }
void StoreF16(U8* P, float V) { StoreU16(P, FloatToHalf(V)); }

float Unorm16ToFloat(std::uint16_t V) { return static_cast<float>(V) / 65535.0f; }
std::uint16_t FloatToUnorm16(float V) {
    // NaN becomes 0 and other values are clamped to 0..1 before rounding, so 0.5 gives
    // lround(32767.5) = 32768 and -3 gives 0.
    if (std::isnan(V)) return 0;
    return static_cast<std::uint16_t>(std::lround(std::fmin(std::fmax(V, 0.0f), 1.0f) * 65535.0f));
}

// Formats whose channels carry more than 8 bits.
bool IsWide(TPixelFormat AFormat) {
    // ReadPixel and WritePixel send only the formats listed here to the float functions, so a wide
    // format missing from this list would read 0 and never be written.
    switch (AFormat) {
    case TPixelFormat::RGBA16:
    case TPixelFormat::L16:
    case TPixelFormat::R16F:
    case TPixelFormat::RG16F:
    case TPixelFormat::RGBA16F:
    case TPixelFormat::R32F:
    case TPixelFormat::RG32F:
    case TPixelFormat::RGBA32F: return true;
    default: return false;
    }
}

} // namespace

TAlphaColor ReadPixel(TPixelFormat AFormat, const U8* P) {
    switch (AFormat) {
    case TPixelFormat::RGB: return MakeColor(255, P[0], P[1], P[2]);
    case TPixelFormat::RGBA: return MakeColor(P[3], P[0], P[1], P[2]);
    case TPixelFormat::BGR: return MakeColor(255, P[2], P[1], P[0]);
    case TPixelFormat::BGRA: return MakeColor(P[3], P[2], P[1], P[0]);
    case TPixelFormat::L: return MakeColor(255, P[0], P[0], P[0]);
    case TPixelFormat::LA: return MakeColor(P[1], P[0], P[0], P[0]);
    case TPixelFormat::Alpha: return MakeColor(P[0], 0, 0, 0);
    default: return IsWide(AFormat) ? ReadPixelF(AFormat, P).ToAlphaColor() : 0; // storage-only formats read 0
    }
}

// Writes only the bytes the format has; L and LA keep the rounded luma, so hue is lost.
void WritePixel(TPixelFormat AFormat, U8* P, TAlphaColor C) {
    switch (AFormat) {
    case TPixelFormat::RGB: P[0] = Red8(C), P[1] = Green8(C), P[2] = Blue8(C); return;
    case TPixelFormat::RGBA: P[0] = Red8(C), P[1] = Green8(C), P[2] = Blue8(C), P[3] = Alpha8(C); return;
    case TPixelFormat::BGR: P[0] = Blue8(C), P[1] = Green8(C), P[2] = Red8(C); return;
    case TPixelFormat::BGRA: P[0] = Blue8(C), P[1] = Green8(C), P[2] = Red8(C), P[3] = Alpha8(C); return;
    case TPixelFormat::L: P[0] = Luma8(C); return;
    case TPixelFormat::LA: P[0] = Luma8(C), P[1] = Alpha8(C); return;
    case TPixelFormat::Alpha: P[0] = Alpha8(C); return;
    default:
        if (IsWide(AFormat)) WritePixelF(AFormat, P, TAlphaColorF::FromAlphaColor(C));
        return;
    }
}

// The unsigned 16-bit channels become 0..1 (65535 gives 1.0), while half and single floats are
// taken as stored, so values outside 0..1 and NaN pass through.
TAlphaColorF ReadPixelF(TPixelFormat AFormat, const U8* P) {
    switch (AFormat) {
    case TPixelFormat::RGBA16:
        return {Unorm16ToFloat(LoadU16(P)), Unorm16ToFloat(LoadU16(P + 2)), Unorm16ToFloat(LoadU16(P + 4)),
                Unorm16ToFloat(LoadU16(P + 6))};
    case TPixelFormat::L16: {
        float l = Unorm16ToFloat(LoadU16(P));
        return {l, l, l, 1.0f};
    }
    case TPixelFormat::R16F: return {LoadF16(P), 0.0f, 0.0f, 1.0f};
    case TPixelFormat::RG16F: return {LoadF16(P), LoadF16(P + 2), 0.0f, 1.0f};
    case TPixelFormat::RGBA16F: return {LoadF16(P), LoadF16(P + 2), LoadF16(P + 4), LoadF16(P + 6)};
    case TPixelFormat::R32F: return {LoadF32(P), 0.0f, 0.0f, 1.0f};
    case TPixelFormat::RG32F: return {LoadF32(P), LoadF32(P + 4), 0.0f, 1.0f};
    case TPixelFormat::RGBA32F: return {LoadF32(P), LoadF32(P + 4), LoadF32(P + 8), LoadF32(P + 12)};
    default: return TAlphaColorF::FromAlphaColor(ReadPixel(AFormat, P));
    }
}

// Only RGBA16 and L16 clamp, through FloatToUnorm16; the 16F and 32F formats store the float as
// given, and channels a format lacks are dropped.
void WritePixelF(TPixelFormat AFormat, U8* P, const TAlphaColorF& C) {
    switch (AFormat) {
    case TPixelFormat::RGBA16:
        StoreU16(P, FloatToUnorm16(C.R)), StoreU16(P + 2, FloatToUnorm16(C.G));
        StoreU16(P + 4, FloatToUnorm16(C.B)), StoreU16(P + 6, FloatToUnorm16(C.A));
        return;
    case TPixelFormat::L16: StoreU16(P, FloatToUnorm16(LumaF(C))); return;
    case TPixelFormat::R16F: StoreF16(P, C.R); return;
    case TPixelFormat::RG16F: StoreF16(P, C.R), StoreF16(P + 2, C.G); return;
    case TPixelFormat::RGBA16F:
        StoreF16(P, C.R), StoreF16(P + 2, C.G), StoreF16(P + 4, C.B), StoreF16(P + 6, C.A);
        return;
    case TPixelFormat::R32F: StoreF32(P, C.R); return;
    case TPixelFormat::RG32F: StoreF32(P, C.R), StoreF32(P + 4, C.G); return;
    case TPixelFormat::RGBA32F: StoreF32(P, C.R), StoreF32(P + 4, C.G), StoreF32(P + 8, C.B), StoreF32(P + 12, C.A); return;
    default: WritePixel(AFormat, P, C.ToAlphaColor()); return;
    }
}

// Each pixel is read and written at the two formats' own byte strides. The float path is taken
// whenever either side is wide, so a 16-bit channel bound for RGBA16F is not narrowed to 8 bits on
// the way.
void ConvertPixels(TPixelFormat ASourceFormat, const U8* ASource, TPixelFormat ADestFormat, U8* ADest, int ACount) {
    const int srcStep = BytesPerPixel(ASourceFormat), dstStep = BytesPerPixel(ADestFormat);
    if (ASourceFormat == ADestFormat) {
        std::memcpy(ADest, ASource, static_cast<std::size_t>(ACount) * static_cast<std::size_t>(srcStep));
        return;
    }
    const bool wide = IsWide(ASourceFormat) || IsWide(ADestFormat);
    for (int i = 0; i < ACount; ++i, ASource += srcStep, ADest += dstStep) {
        if (wide)
            WritePixelF(ADestFormat, ADest, ReadPixelF(ASourceFormat, ASource));
        else
            WritePixel(ADestFormat, ADest, ReadPixel(ASourceFormat, ASource));
    }
}

// Moves the sign from bit 31 to bit 15, rebiases the exponent from 127 to 15 and keeps the top 10
// of the 23 mantissa bits. For example 1.0f has exponent 127, giving halfExponent 15 and 15 << 10
// = 0x3C00.
std::uint16_t FloatToHalf(float AValue) {
    const auto bits = std::bit_cast<std::uint32_t>(AValue);
    const auto sign = static_cast<std::uint32_t>((bits >> 16) & 0x8000u);
    const auto exponent = static_cast<int>((bits >> 23) & 0xFFu);
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    // For infinity and NaN, a NaN also gets 0x200 so that one whose set bits lie only in the 13
    // dropped bits stays a NaN instead of becoming infinity.
    if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));
    const int halfExponent = exponent - 127 + 15;
    // Values of 65536 and up become signed infinity.
    if (halfExponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    // Keeps the bits above AShift, rounding the dropped ones to nearest even.
    auto roundShift = [](std::uint32_t AValue, int AShift) {
        std::uint32_t kept = AValue >> AShift;
        std::uint32_t rest = AValue & ((1u << AShift) - 1u), half = 1u << (AShift - 1);
        if (rest > half || (rest == half && (kept & 1u))) ++kept;
        return kept;
    };
    // Below the smallest normal half, the implicit leading 1 is made explicit and shifted right by
    // 14 - halfExponent (14 at 0, 24 at -10), which gives a subnormal with exponent field 0.
    if (halfExponent <= 0) {
        // From -11 down, even the largest mantissa is below half the lowest subnormal step; float
        // zeros and subnormals land here too and become a signed zero.
        if (halfExponent < -10) return static_cast<std::uint16_t>(sign);
        return static_cast<std::uint16_t>(sign | roundShift(mantissa | 0x800000u, 14 - halfExponent));
    }
    // A carry out of the mantissa moves into the exponent, which is the right result (up to infinity).
    return static_cast<std::uint16_t>(sign | roundShift(static_cast<std::uint32_t>(halfExponent) << 23 | mantissa, 13));
}

float HalfToFloat(std::uint16_t AValue) {
    const std::uint32_t sign = static_cast<std::uint32_t>(AValue & 0x8000u) << 16;
    const std::uint32_t exponent = (AValue >> 10) & 0x1Fu, mantissa = AValue & 0x3FFu;
    // A zero or subnormal half is mantissa * 2^-24, so 0x0001 gives 2^-24; negating rather than
    // setting the sign bit still gives -0 for 0x8000.
    if (exponent == 0) {
        float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign ? -magnitude : magnitude;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    // Every half value fits a float exactly, so nothing is rounded here.
    return std::bit_cast<float>(sign | ((exponent - 15 + 127) << 23) | (mantissa << 13));
}

} // namespace velodra
