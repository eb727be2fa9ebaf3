#include "formats/gltf/GltfTriangleTurn.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velodra {

namespace {

template <typename TIndex>
std::uint32_t TurnTrianglesOf(const std::uint8_t* AIndices, std::size_t AStride, std::size_t ACorners, std::uint32_t* AOut) {
    std::uint32_t highest = 0;
    for (std::size_t i = 0; i + 2 < ACorners; i += 3) {
        TIndex corner[3];
        for (std::size_t c = 0; c < 3; ++c) std::memcpy(&corner[c], AIndices + (i + c) * AStride, sizeof(TIndex));
        AOut[i] = corner[0];
        AOut[i + 1] = corner[2];
        AOut[i + 2] = corner[1];
        highest = std::max<std::uint32_t>(highest, std::max({corner[0], corner[1], corner[2]}));
    }
    return highest;
}

#if defined(__SSE2__)
// The highest of AHighest and the four lanes of AValues, all held with their top bit flipped so
// that signed compares order them as unsigned numbers.
__m128i HigherOf(__m128i AHighest, __m128i AValues) {
    const __m128i flipped = _mm_xor_si128(AValues, _mm_set1_epi32(static_cast<int>(0x80000000u)));
    const __m128i higher = _mm_cmpgt_epi32(flipped, AHighest);
    return _mm_or_si128(_mm_and_si128(higher, flipped), _mm_andnot_si128(higher, AHighest));
}

// Packed 32-bit corners, four triangles (three vectors) at a time: a0 b0 c0 a1 | b1 c1 a2 b2 |
// c2 a3 b3 c3 become a0 c0 b0 a1 | c1 b1 a2 c2 | b2 a3 c3 b3.
std::uint32_t TurnPackedTriangles(const std::uint8_t* AIndices, std::size_t ACorners, std::uint32_t* AOut) {
    __m128i highest = _mm_set1_epi32(static_cast<int>(0x80000000u));
    std::size_t i = 0;
    for (; i + 12 <= ACorners; i += 12) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIndices + 4 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIndices + 4 * i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIndices + 4 * i + 32));
        const __m128 bf = _mm_castsi128_ps(b);
        const __m128 cf = _mm_castsi128_ps(c);
        const __m128i out0 = _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128 a2c2 = _mm_shuffle_ps(bf, cf, _MM_SHUFFLE(0, 0, 2, 2));   // a2 a2 c2 c2
        const __m128 out1 = _mm_shuffle_ps(bf, a2c2, _MM_SHUFFLE(2, 0, 0, 1)); // c1 b1 a2 c2
        const __m128 b2a3 = _mm_shuffle_ps(bf, cf, _MM_SHUFFLE(1, 1, 3, 3));   // b2 b2 a3 a3
        const __m128 out2 = _mm_shuffle_ps(b2a3, cf, _MM_SHUFFLE(2, 3, 2, 0)); // b2 a3 c3 b3
        _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), out0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i + 4), _mm_castps_si128(out1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i + 8), _mm_castps_si128(out2));
        highest = HigherOf(HigherOf(HigherOf(highest, a), b), c);
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), highest);
    std::uint32_t result = 0;
    for (const std::uint32_t lane : lanes) result = std::max(result, lane ^ 0x80000000u);
    return std::max(result, TurnTrianglesOf<std::uint32_t>(AIndices + 4 * i, 4, ACorners - i, AOut + i));
}
#endif

} // namespace

std::uint32_t TurnTriangles(const std::uint8_t* AIndices, std::size_t AStride, std::size_t AIndexSize, std::size_t ACorners,
                            std::uint32_t* AOut) {
    switch (AIndexSize) {
    case 1: return TurnTrianglesOf<std::uint8_t>(AIndices, AStride, ACorners, AOut);
    case 2: return TurnTrianglesOf<std::uint16_t>(AIndices, AStride, ACorners, AOut);
    default:
#if defined(__SSE2__)
        if (AStride == 4) return TurnPackedTriangles(AIndices, ACorners, AOut);
#endif
        return TurnTrianglesOf<std::uint32_t>(AIndices, AStride, ACorners, AOut);
    }
}

} // namespace velodra
