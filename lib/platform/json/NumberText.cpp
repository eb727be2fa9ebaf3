#include "platform/json/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace velodra {

namespace {

// Short texts: a loop beats a library call.
std::size_t Find(const char* AText, std::size_t ALength, char AChar) {
    for (std::size_t i = 0; i < ALength; ++i) {
        if (AText[i] == AChar) return i;
    }
    return ALength;
}

// An integral double whose fixed text would outgrow 24 characters with ".0" is written in the
// scientific form instead.
template <typename TFloat>
std::size_t FormatFloating(TFloat AValue, char* ABuffer) {
    char* const last = ABuffer + JSONNumberTextRoom - 2;
    auto length = static_cast<std::size_t>(std::to_chars(ABuffer, last, AValue).ptr - ABuffer);
    if (Find(ABuffer, length, '.') < length) return length;
    if (length + 2 > 24) {
        length = static_cast<std::size_t>(std::to_chars(ABuffer, last, AValue, std::chars_format::scientific).ptr - ABuffer);
        if (Find(ABuffer, length, '.') < length) return length;
    }
    const std::size_t mantissaEnd = Find(ABuffer, length, 'e');
    for (std::size_t i = length; i > mantissaEnd; --i) ABuffer[i + 1] = ABuffer[i - 1];
    ABuffer[mantissaEnd] = '.';
    ABuffer[mantissaEnd + 1] = '0';
    return length + 2;
}

template <typename TInteger>
std::size_t FormatInteger(TInteger AValue, char* ABuffer) {
    return static_cast<std::size_t>(std::to_chars(ABuffer, ABuffer + JSONNumberTextRoom, AValue).ptr - ABuffer);
}

} // namespace

std::size_t FormatJSONFloat(float AValue, char* ABuffer) { return FormatFloating(AValue, ABuffer); }
std::size_t FormatJSONDouble(double AValue, char* ABuffer) { return FormatFloating(AValue, ABuffer); }
std::size_t FormatJSONInteger(std::int64_t AValue, char* ABuffer) { return FormatInteger(AValue, ABuffer); }
std::size_t FormatJSONInteger(std::uint64_t AValue, char* ABuffer) { return FormatInteger(AValue, ABuffer); }

std::size_t FormatJSONBinaryDouble(double AValue, char* ABuffer) {
    if (!std::isfinite(AValue)) return 0;
    constexpr double ExactIntegerLimit = 9007199254740992.0; // 2^53
    if (std::trunc(AValue) == AValue && std::fabs(AValue) <= ExactIntegerLimit) {
        return FormatInteger(static_cast<std::int64_t>(AValue), ABuffer);
    }
    return FormatFloating(AValue, ABuffer);
}

} // namespace velodra
