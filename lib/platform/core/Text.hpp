#pragma once
// Text helpers. Strings are UTF-8 in memory; where the engine counts characters the way a UTF-16
// string would, Utf16Length does that count.
#include <cstddef>
#include <string>
#include <string_view>

namespace velodra {

// ASCII case-insensitive equality.
bool SameText(std::string_view A, std::string_view B);
std::string AsciiUpperCase(std::string_view AText);
std::string AsciiLowerCase(std::string_view AText);
std::string Trim(std::string_view AText);

// Number of UTF-16 code units the UTF-8 text needs (invalid bytes count one unit each).
std::size_t Utf16Length(std::string_view AUtf8);

} // namespace velodra
