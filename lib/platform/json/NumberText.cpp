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

// Powers of ten that doubles hold exactly.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int MaxExactPower = 22;
constexpr std::uint64_t MaxExactMantissa = std::uint64_t{1} << 53;

} // namespace

double JSONFloatAsDouble(float AValue) {
    char text[JSONNumberTextRoom];
    const char* const end = std::to_chars(text, text + sizeof(text), AValue).ptr;
    // A float's shortest text has at most 9 significant digits. When they and the power of ten are
    // both exact in a double, one multiplication or division rounds correctly; what falls outside
    // (very large and very small magnitudes) is parsed.
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool fraction = false;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (mantissa > (MaxExactMantissa - 9) / 10) break; // one more digit could leave the exact range
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        if (fraction) --exponent;
    }
    if (p < end && *p == 'e') {
        int written = 0;
        const char* digits = p + 1;
        if (*digits == '+') ++digits;
        std::from_chars(digits, end, written);
        exponent += written;
        p = end;
    }
    if (p == end && exponent >= -MaxExactPower && exponent <= MaxExactPower) {
        const auto value = static_cast<double>(mantissa);
        const double magnitude =
            exponent < 0 ? value / ExactPowersOfTen[-exponent] : value * ExactPowersOfTen[exponent];
        return negative ? -magnitude : magnitude;
    }
    double value = 0;
    std::from_chars(text, end, value);
    return value;
}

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
