/*
 * ASCII-only case mapping and comparison, trimming, and a count of the UTF-16 units that UTF-8
 * text needs. Bytes outside A-Z and a-z pass through the case functions unchanged.
 */
#include "platform/core/Text.hpp"

namespace velodra {

namespace {
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

bool SameText(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        if (LowerAscii(A[i]) != LowerAscii(B[i])) return false;
    }
    return true;
}

std::string AsciiUpperCase(std::string_view AText) {
    std::string r(AText);
    for (char& c : r) c = UpperAscii(c);
    return r;
}

std::string AsciiLowerCase(std::string_view AText) {
    std::string r(AText);
    for (char& c : r) c = LowerAscii(c);
    return r;
}

// Strips every byte up to 0x20, control characters included, from both ends; bytes from 0x80 up
// are kept.
std::string Trim(std::string_view AText) {
    std::size_t b = 0, e = AText.size();
    while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
    return std::string(AText.substr(b, e - b));
}

std::size_t Utf16Length(std::string_view AUtf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < AUtf8.size();) {
        const auto c = static_cast<unsigned char>(AUtf8[i]);
        // Lead bytes 0x80-0xC1 and 0xF5-0xFF keep length 1.
        std::size_t len = 1; // ASCII and invalid lead bytes
        if (c >= 0xC2 && c < 0xE0) len = 2;
        else if (c >= 0xE0 && c < 0xF0) len = 3;
        else if (c >= 0xF0 && c <= 0xF4) len = 4;
        bool valid = i + len <= AUtf8.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            valid = (static_cast<unsigned char>(AUtf8[i + k]) & 0xC0) == 0x80;
        }
        // A truncated or malformed sequence uses only its lead byte. Example: a trailing E2 82
        // counts as 1, then 82 alone as 1, giving 2.
        if (!valid) len = 1;
        // Example: E2 82 AC is one unit, and F0 9F 98 80 is two.
        units += (len == 4) ? 2 : 1; // characters beyond the BMP take a surrogate pair
        i += len;
    }
    return units;
}

} // namespace velodra
