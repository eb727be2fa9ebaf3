#pragma once
// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velodra {

// Length of the valid UTF-8 sequence that starts at AText (1 to 4), or 0 when it is invalid or
// runs past AEnd.
inline std::size_t Utf8SequenceLength(const unsigned char* AText, const unsigned char* AEnd) {
    const unsigned c = AText[0];
    if (c < 0x80) return 1;
    std::size_t length = 0;
    unsigned lower = 0x80, upper = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) lower = 0xA0;
        if (c == 0xED) upper = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) lower = 0x90;
        if (c == 0xF4) upper = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(AEnd - AText) < length) return 0;
    if (AText[1] < lower || AText[1] > upper) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (AText[i] < 0x80 || AText[i] > 0xBF) return 0;
    }
    return length;
}

inline bool IsValidUtf8(std::string_view AText) {
    const auto* p = reinterpret_cast<const unsigned char*>(AText.data());
    const auto* end = p + AText.size();
    while (p < end) {
        // Text is mostly ASCII: eight bytes at a time while no byte has its high bit set.
        while (end - p >= 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, 8);
            if ((bytes & 0x8080808080808080ull) != 0) break;
            p += 8;
        }
        if (p == end) break;
        const std::size_t length = Utf8SequenceLength(p, end);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

} // namespace velodra
