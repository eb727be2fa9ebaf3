/*
 * Creates random version-4 identifiers from one 64-bit Mersenne Twister, seeded once from
 * std::random_device and shared by all threads. It writes them as braced upper-case text or as
 * bare lower-case hex, and parses the braced form back. TryFromString signals bad text by
 * returning false. FromString wraps it and throws Exception, quoting the text.
 */
#include "platform/core/Guid.hpp"

#include "platform/core/Exceptions.hpp"

#include <cstdio>
#include <mutex>
#include <random>

namespace velodra {

namespace {

// Value of one hex digit in either case, or -1 for any other character, which makes the parser
// reject the text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

TGUID TGUID::NewGuid() {
    // The engine keeps state between calls; the lock stops concurrent calls from drawing from it
    // at the same time.
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t hi, lo;
    {
        std::lock_guard lock(mutex);
        hi = engine();
        lo = engine();
    }
    TGUID g;
    g.D1 = static_cast<std::uint32_t>(hi >> 32);
    g.D2 = static_cast<std::uint16_t>(hi >> 16);
    // D1 took bits 32..63 of hi and D2 bits 16..31; here bits 12..15 are replaced by the version
    // nibble 4. Example: hi ending in 0xABCD gives D3 0x4BCD.
    g.D3 = static_cast<std::uint16_t>((hi & 0x0FFFu) | 0x4000u); // version 4
    // The bytes of lo go into D4 most significant first.
    for (int i = 0; i < 8; ++i) g.D4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(lo >> (56 - 8 * i));
    // The top two bits of D4[0] become binary 10. Example: 0xFF becomes 0xBF.
    g.D4[0] = static_cast<std::uint8_t>((g.D4[0] & 0x3Fu) | 0x80u); // RFC 4122 variant
    return g;
}

std::string TGUID::ToString() const {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1],
                  D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
    return text;
}

std::string TGUID::ToHexString() const {
    char text[40];
    std::snprintf(text, sizeof text, "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x", D1, D2, D3, D4[0], D4[1], D4[2],
                  D4[3], D4[4], D4[5], D4[6], D4[7]);
    return text;
}

bool TGUID::TryFromString(std::string_view AText, TGUID& AGuid) {
    // Only the exact 38-character braced form passes, e.g.
    // "{00112233-4455-6677-8899-AABBCCDDEEFF}".
    if (AText.size() != 38 || AText.front() != '{' || AText.back() != '}') return false;
    std::uint8_t bytes[16];
    std::size_t b = 0;
    for (std::size_t i = 1; i < 37;) {
        // Positions count from the brace at 0, so the hyphens sit at 9, 14, 19 and 24.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (AText[i] != '-') return false;
            ++i;
            continue;
        }
        const int hi = HexDigit(AText[i]), lo = HexDigit(AText[i + 1]);
        if (hi < 0 || lo < 0 || b >= 16) return false;
        bytes[b++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    if (b != 16) return false;
    // Bytes are taken in text order, most significant first: "00112233" gives D1 0x00112233.
    AGuid.D1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
               static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    AGuid.D2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    AGuid.D3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) AGuid.D4[static_cast<std::size_t>(i)] = bytes[8 + i];
    return true;
}

TGUID TGUID::FromString(std::string_view AText) {
    TGUID g;
    if (!TryFromString(AText, g)) {
        throw Exception("'" + std::string(AText) + "' is not a valid GUID value");
    }
    return g;
}

} // namespace velodra
