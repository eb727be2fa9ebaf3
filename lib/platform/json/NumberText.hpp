#pragma once
// The JSON texts of binary numbers: integers in decimal, floating values as the shortest text that
// reads back as the same value, always with a decimal point ("2.0", "1.0e+20") so that readers that
// tell integers from floating values by the point read a floating value back.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velodra {

// Room every function here needs at AOut; the floating texts take at most 24 characters.
constexpr std::size_t JSONNumberTextRoom = 32;
using TJSONNumberBuffer = char[JSONNumberTextRoom];

// Each writes the text at AOut and gives its length. The value must be finite (JSON has no text for
// NaN and infinities).
std::size_t FormatJSONFloat(float AValue, char* AOut);
std::size_t FormatJSONDouble(double AValue, char* AOut);
std::size_t FormatJSONInteger(std::int64_t AValue, char* AOut);
std::size_t FormatJSONInteger(std::uint64_t AValue, char* AOut);

// A double handed over by a binary format, which does not tell integers from floating values:
// integral values within +-2^53 as integers, others as FormatJSONDouble. Zero length for NaN and
// infinities.
std::size_t FormatJSONBinaryDouble(double AValue, char* AOut);

// The double that a float's JSON text reads as: the number the text tells (0.1f gives 0.1, not
// the float's binary value 0.100000001490116...). This is how a float is stored where every number
// is a double, so that it reads back as the text would. The value must be finite.
double JSONFloatAsDouble(float AValue);

// The numbers of an array's text are separated by commas and JSON white space.
inline bool IsJSONNumberSeparator(char AChar) {
    return AChar == ',' || AChar == ' ' || AChar == '\n' || AChar == '\r' || AChar == '\t';
}

// Skips the separators at ACursor and gives the number text behind them, leaving ACursor after it.
inline std::string_view NextJSONNumberToken(const char*& ACursor, const char* AEnd) {
    while (ACursor < AEnd && IsJSONNumberSeparator(*ACursor)) ++ACursor;
    const char* start = ACursor;
    while (ACursor < AEnd && !IsJSONNumberSeparator(*ACursor)) ++ACursor;
    return std::string_view(start, static_cast<std::size_t>(ACursor - start));
}

} // namespace velodra
