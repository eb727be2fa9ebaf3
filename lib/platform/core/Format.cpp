/*
 * Printf-like formatting over a fixed set of placeholders, plus the number-to-text helpers it
 * uses. FormatList walks the format once and takes the next argument for each placeholder, sending
 * it to IntegerText, TextOf or FloatToFixed by the placeholder letter. Too few arguments or an
 * unknown letter raise EFormatError, while surplus arguments are ignored. Floats print in the
 * shortest text that reads back to the same value. Fixed-point text rounds to a number of decimals
 * clamped to 0..100.
 */
#include "platform/core/Format.hpp"

#include "platform/core/Exceptions.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace velodra {

namespace {

// Caps the decimals of FloatToFixed so that its stack buffer always has room.
constexpr int MaxFixedDecimals = 100;

// Gives the digits of an integer argument in decimal or upper-case hexadecimal. An argument that
// is not an integer raises EFormatError.
std::string IntegerText(const FormatArg& AArg, bool AHex) {
    std::array<char, 32> buffer{};
    const int base = AHex ? 16 : 10;
    std::to_chars_result result{};
    const auto& value = AArg.Value();
    if (const auto* signedValue = std::get_if<std::int64_t>(&value)) {
        if (AHex && *signedValue < 0) {
            // Hexadecimal shows the two's complement bits of the type the caller passed.
            std::uint64_t bits = static_cast<std::uint64_t>(*signedValue);
            // Example: an int32 of -1 is stored as 64 one-bits. Masking with 2^32 - 1 leaves
            // FFFFFFFF instead of sixteen Fs.
            if (AArg.SignedBits() < 64) bits &= (std::uint64_t{1} << AArg.SignedBits()) - 1;
            result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), bits, base);
        } else {
            // Decimal keeps the sign, so -1 prints as -1.
            result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *signedValue, base);
        }
    } else if (const auto* unsignedValue = std::get_if<std::uint64_t>(&value)) {
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *unsignedValue, base);
    } else {
        throw EFormatError("Format: argument of %d or %x is not an integer");
    }
    std::string text(buffer.data(), result.ptr);
    if (AHex) {
        for (char& c : text) {
            // to_chars writes lower-case hexadecimal digits, and they are raised to upper case
            // here.
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Integers are widened to double, which may round values above 2^53 to the nearest double.
double NumberOf(const FormatArg::Storage& AValue) {
    if (const auto* d = std::get_if<double>(&AValue)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&AValue)) return static_cast<double>(*i);
    if (const auto* u = std::get_if<std::uint64_t>(&AValue)) return static_cast<double>(*u);
    throw EFormatError("Format: argument of %n is not a number");
}

std::string TextOf(const FormatArg& AArg) {
    const auto& value = AArg.Value();
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* d = std::get_if<double>(&value)) {
        // A float argument prints with float precision, so 0.1f shows as 0.1 rather than the
        // digits of its widening to double.
        return AArg.IsSingle() ? FloatToStrF(static_cast<float>(*d)) : FloatToStr(*d);
    }
    // Any other value goes through IntegerText in decimal, which rejects anything that is not an
    // integer.
    return IntegerText(AArg, false);
}

} // namespace

std::string FormatList(std::string_view AFormat, std::initializer_list<FormatArg> AArgs) {
    std::string out;
    // Reserves room for the format plus about 16 characters per argument, to limit regrowth.
    out.reserve(AFormat.size() + 16 * AArgs.size());
    auto next = AArgs.begin();
    auto take = [&]() -> const FormatArg& {
        if (next == AArgs.end()) {
            throw EFormatError("Format '" + std::string(AFormat) + "' has more placeholders than arguments");
        }
        return *next++;
    };
    for (std::size_t i = 0; i < AFormat.size(); ++i) {
        const char c = AFormat[i];
        // A lone '%' at the very end of the format is copied unchanged.
        if (c != '%' || i + 1 == AFormat.size()) {
            out.push_back(c);
            continue;
        }
        const char spec = AFormat[++i];
        switch (spec) {
        case '%': out.push_back('%'); break;
        case 's': out += TextOf(take()); break;
        case 'd': {
            const FormatArg& arg = take();
            if (const auto* d = std::get_if<double>(&arg.Value())) {
                // The negated test also catches NaN, so NaN and magnitudes of 2^63 or more are
                // rejected. The rest rounds through Round, where 2.5 gives 2 and 3.5 gives 4.
                if (!(std::fabs(*d) < 9.2233720368547758e18)) {
                    throw EFormatError("Format: argument of %d is not a number in the 64-bit integer range");
                }
                out += IntegerText(FormatArg(Round(*d)), false);
            } else {
                out += IntegerText(arg, false);
            }
            break;
        }
        case 'x': out += IntegerText(take(), true); break;
        // %n takes any number and prints it with two decimals: 1234.5 gives 1234.50.
        case 'n': out += FloatToFixed(NumberOf(take().Value()), 2); break;
        default:
            throw EFormatError("Format '" + std::string(AFormat) + "' has an unknown placeholder %" + spec);
        }
    }
    return out;
}

std::string FloatToFixed(double AValue, int ADecimals) {
    if (std::isnan(AValue)) return "NAN";
    if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
    // Negative counts become 0 and counts above 100 become 100.
    ADecimals = std::clamp(ADecimals, 0, MaxFixedDecimals);
    // Room for the 309 integer digits of the largest double, sign, point and the decimals.
    std::array<char, 320 + MaxFixedDecimals> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), AValue,
                                      std::chars_format::fixed, ADecimals);
    std::string text(buffer.data(), result.ptr);
    // "-0.00" reads as zero: print it without the sign.
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::string FloatToStr(double AValue) {
    if (std::isnan(AValue)) return "NAN";
    if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), AValue);
    return std::string(buffer.data(), result.ptr);
}

std::string FloatToStrF(float AValue) {
    if (std::isnan(AValue)) return "NAN";
    if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), AValue);
    return std::string(buffer.data(), result.ptr);
}

std::string FormatFloat(std::string_view APattern, double AValue) {
    const auto point = APattern.find('.');
    // The decimals are the characters after the first point: '0.000' gives 3, and a pattern
    // without a point gives 0.
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(APattern.size() - point - 1);
    return FloatToFixed(AValue, decimals);
}

std::int64_t Round(double AValue) {
    if (!std::isfinite(AValue)) {
        throw Exception("Round: the value is not a finite number");
    }
    // 2^63 itself is out of range, while -2^63 is the smallest int64 and passes.
    if (AValue >= 9.2233720368547758e18 || AValue < -9.2233720368547758e18) {
        throw Exception("Round: the value is outside the 64-bit integer range");
    }
    return static_cast<std::int64_t>(std::nearbyint(AValue)); // default rounding mode: ties to even
}

} // namespace velodra
