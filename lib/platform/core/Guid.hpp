#pragma once
// 128-bit identifiers: random creation, the braced text form "{8-4-4-4-12}" and a 32-digit
// lower-case hexadecimal form for names.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velodra {

struct TGUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::array<std::uint8_t, 8> D4{};

    // A random (version 4) identifier.
    static TGUID NewGuid();
    // Parses the braced form; raises EConvertError-like Exception for anything else.
    static TGUID FromString(std::string_view AText);
    static bool TryFromString(std::string_view AText, TGUID& AGuid);

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits, 38 characters.
    std::string ToString() const;
    // 32 lower-case hexadecimal digits, no braces or hyphens.
    std::string ToHexString() const;
    bool IsEmpty() const { return *this == TGUID(); }
    bool operator==(const TGUID&) const = default;
};

} // namespace velodra
