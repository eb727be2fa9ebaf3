#pragma once
// Message formatting with the placeholders the engine's texts use: "%s" (text), "%d" (integer),
// "%n" (number with exactly two decimals), "%x" (hexadecimal) and "%%". Placeholders are filled in
// order. Numbers always use "." as the decimal separator, whatever the locale.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace velodra {

// One argument of Format: a text, an integer or a floating-point number.
class FormatArg {
public:
    using Storage = std::variant<std::string, std::int64_t, std::uint64_t, double>;

    FormatArg(std::string_view text) : FValue(std::string(text)) {}
    FormatArg(const std::string& text) : FValue(text) {}
    FormatArg(const char* text) : FValue(std::string(text ? text : "")) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    FormatArg(T value) : FValue(static_cast<std::int64_t>(value)), FBits(static_cast<std::uint8_t>(8 * sizeof(T))) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> &&
                                               !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T value) : FValue(static_cast<std::uint64_t>(value)) {}
    FormatArg(bool value) : FValue(std::string(value ? "True" : "False")) {}
    FormatArg(float value) : FValue(static_cast<double>(value)), FSingle(true) {}
    FormatArg(double value) : FValue(value) {}

    const Storage& Value() const { return FValue; }
    // Width in bits of the signed integer type given; "%x" prints a negative value in that width.
    std::uint8_t SignedBits() const { return FBits; }
    // True when the number came as a 32-bit float; "%s" then prints its shortest single-precision text.
    bool IsSingle() const { return FSingle; }

private:
    Storage FValue;
    std::uint8_t FBits = 64;
    bool FSingle = false;
};

// Fills the placeholders of AFormat from AArgs; raises EFormatError when they do not match.
std::string FormatList(std::string_view AFormat, std::initializer_list<FormatArg> AArgs);

template <typename... Args>
std::string Format(std::string_view AFormat, const Args&... AArgs) {
    return FormatList(AFormat, {FormatArg(AArgs)...});
}

// Number texts, locale-independent.
// "%.*f" with "." and no grouping, correctly rounded (an exact tie goes to the even digit); ADecimals is
// clamped to 0..100.
std::string FloatToFixed(double AValue, int ADecimals);
std::string FloatToStr(double AValue);                      // shortest text that reads back to the same float
std::string FloatToStrF(float AValue);                      // shortest text for a 32-bit float
std::string FormatFloat(std::string_view APattern, double AValue); // patterns "0", "0.0000", "0.0000000", ...

// Rounding of the engine: to the nearest integer, ties to the even one.
std::int64_t Round(double AValue);
// A double as a float, rounded to nearest; values beyond float's range become infinities (the plain
// conversion leaves them undefined).
inline float NarrowToFloat(double AValue) {
    constexpr double Largest = std::numeric_limits<float>::max();
    if (AValue >= -Largest && AValue <= Largest) return static_cast<float>(AValue);
    if (std::isnan(AValue)) return std::numeric_limits<float>::quiet_NaN();
    // Half a unit in the last place above the largest float still rounds down to it.
    const double halfUlp = 0x1p103;
    const float magnitude = std::fabs(AValue) < Largest + halfUlp ? std::numeric_limits<float>::max()
                                                                   : std::numeric_limits<float>::infinity();
    return AValue > 0 ? magnitude : -magnitude;
}

} // namespace velodra
