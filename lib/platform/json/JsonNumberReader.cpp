/*
 * Reads an array's items in order as float, double, rounded int64 or JSON text, choosing by how
 * the array stores them: packed Float32, UInt32 or Float64 numbers, validated number text, or
 * ordinary values. Each Next* call consumes one item by advancing FIndex and gives nothing once
 * FIndex reaches FCount. For number text, FCursor walks the characters and FToken marks where the
 * last number began, so LastItem can rebuild it. Text is parsed in place with from_chars, and the
 * value methods are used only when that fails.
 */
#include "platform/json/JsonNumberReader.hpp"

#include "platform/core/Format.hpp"

#include <charconv>
#include <cmath>

namespace velodra {

namespace {

// Integers beyond this do not fit 64 bits once rounded.
constexpr double IntegerLimit = 9.2e18;

// Non-finite values and magnitudes at or above IntegerLimit yield nothing; for example 1e19 is
// refused, while 3.7 goes on to Round.
std::optional<std::int64_t> RoundedInteger(double AValue) {
    if (!std::isfinite(AValue) || std::fabs(AValue) >= IntegerLimit) return std::nullopt;
    return Round(AValue);
}


} // namespace

TJSONNumberReader::TJSONNumberReader(const TJSONValue& AArray) {
    // Anything but an array leaves FCount at 0, so every Next* call gives nothing.
    if (!AArray.IsArray()) return;
    FArray = &AArray;
    FData = AArray.FHeap.Data;
    FStorage = AArray.FStorage;
    FCount = AArray.FSize;
    if (FStorage == TJSONArrayStorage::NumberText) {
        FCursor = static_cast<const char*>(FData);
        // For number text, the heap's capacity field holds the byte length of the numbers' text,
        // so FTextEnd is its end.
        FTextEnd = FCursor + AArray.FHeap.Capacity;
    }
}

const char* TJSONNumberReader::SkipToToken() {
    while (FCursor < FTextEnd && IsJSONNumberSeparator(*FCursor)) ++FCursor;
    // Recorded so that LastItem can still rebuild this number after from_chars has moved FCursor
    // past it.
    FToken = FCursor;
    return FCursor;
}

TJSONValue TJSONNumberReader::NextTextValue() {
    // NextJSONNumberToken moves FCursor past the next token, so FToken..FCursor spans exactly the
    // number just consumed.
    FToken = NextJSONNumberToken(FCursor, FTextEnd).data();
    return LastItem();
}

TJSONValue TJSONNumberReader::LastItem() const {
    // FIndex is zero only before the first Next* call.
    if (FIndex == 0) return {};
    if (FStorage == TJSONArrayStorage::NumberText) {
        return TJSONValue::PointingTo(TJSONKind::Number, FToken, static_cast<std::uint32_t>(FCursor - FToken));
    }
    return FArray->Item(FIndex - 1);
}

// Texts were validated as JSON numbers when they were read, and a JSON number is exactly what
// from_chars reads: parsing where the text stands finds the number's end as well. What it cannot
// take (out of range, or an integer read from a floating text) goes through a value.
template <typename T>
std::optional<T> TJSONNumberReader::NextFromText(std::optional<T> (TJSONValue::*AOtherwise)() const) {
    T value = 0;
    const auto result = std::from_chars(SkipToToken(), FTextEnd, value);
    // The parse counts only if it stops at a separator or at the text's end; for example, reading
    // "1.5" as int64 stops at '.', so that item takes the value path, which rounds it.
    if (result.ec == std::errc() && (result.ptr == FTextEnd || IsJSONNumberSeparator(*result.ptr))) {
        FCursor = result.ptr;
        return value;
    }
    // The pointer-to-member chooses which TJSONValue conversion judges the token.
    return (NextTextValue().*AOtherwise)();
}

std::optional<float> TJSONNumberReader::NextFloatOfAnyStorage() {
    if (FIndex >= FCount) return std::nullopt;
    const std::uint32_t i = FIndex++;
    switch (FStorage) {
    case TJSONArrayStorage::Float32: {
        const float value = static_cast<const float*>(FData)[i];
        if (!std::isfinite(value)) return std::nullopt; // written as null
        return value;
    }
    // Above 2^24 this conversion rounds; for example 16777217 becomes 16777216.
    case TJSONArrayStorage::UInt32: return static_cast<float>(static_cast<const std::uint32_t*>(FData)[i]);
    case TJSONArrayStorage::Float64: {
        const double value = static_cast<const double*>(FData)[i];
        if (!std::isfinite(value)) return std::nullopt;
        return NarrowToFloat(value);
    }
    case TJSONArrayStorage::NumberText: return NextFromText<float>(&TJSONValue::NumberAsFloat);
    case TJSONArrayStorage::Values: break;
    }
    // Values storage holds a full value per item, and NumberAsFloat decides what a non-number
    // gives.
    return static_cast<const TJSONValue*>(FData)[i].NumberAsFloat();
}

std::optional<double> TJSONNumberReader::NextDouble() {
    if (FIndex >= FCount) return std::nullopt;
    const std::uint32_t i = FIndex++;
    switch (FStorage) {
    case TJSONArrayStorage::Float32: {
        const float value = static_cast<const float*>(FData)[i];
        if (!std::isfinite(value)) return std::nullopt;
        return JSONFloatAsDouble(value);
    }
    case TJSONArrayStorage::UInt32: return static_cast<double>(static_cast<const std::uint32_t*>(FData)[i]);
    case TJSONArrayStorage::Float64: {
        const double value = static_cast<const double*>(FData)[i];
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    }
    case TJSONArrayStorage::NumberText: return NextFromText<double>(&TJSONValue::NumberAsDouble);
    case TJSONArrayStorage::Values: break;
    }
    return static_cast<const TJSONValue*>(FData)[i].NumberAsDouble();
}

std::optional<std::int64_t> TJSONNumberReader::NextRoundedInt64OfAnyStorage() {
    if (FIndex >= FCount) return std::nullopt;
    const std::uint32_t i = FIndex++;
    switch (FStorage) {
    // The float is widened to double, then goes through the same limit check as doubles.
    case TJSONArrayStorage::Float32: return RoundedInteger(static_cast<const float*>(FData)[i]);
    // Every uint32 fits in int64, so no rounding or range check is needed.
    case TJSONArrayStorage::UInt32: return static_cast<const std::uint32_t*>(FData)[i];
    case TJSONArrayStorage::Float64: return RoundedInteger(static_cast<const double*>(FData)[i]);
    case TJSONArrayStorage::NumberText: return NextFromText<std::int64_t>(&TJSONValue::NumberAsRoundedInt64);
    case TJSONArrayStorage::Values: break;
    }
    return static_cast<const TJSONValue*>(FData)[i].NumberAsRoundedInt64();
}

std::string_view TJSONNumberReader::NextText(char* AOut) {
    if (FIndex >= FCount) return {};
    const std::uint32_t i = FIndex++;
    std::size_t length = 0;
    switch (FStorage) {
    case TJSONArrayStorage::Float32: {
        const float value = static_cast<const float*>(FData)[i];
        // A non-finite float leaves length at 0, so it reads as empty, like null.
        if (std::isfinite(value)) length = FormatJSONFloat(value, AOut);
        break;
    }
    case TJSONArrayStorage::UInt32:
        length = FormatJSONInteger(static_cast<std::uint64_t>(static_cast<const std::uint32_t*>(FData)[i]), AOut);
        break;
    case TJSONArrayStorage::Float64: length = FormatJSONBinaryDouble(static_cast<const double*>(FData)[i], AOut); break;
    case TJSONArrayStorage::NumberText: return NextTextValue().Text();
    case TJSONArrayStorage::Values: {
        const TJSONValue& item = static_cast<const TJSONValue*>(FData)[i];
        return item.IsNumber() ? item.Text() : std::string_view();
    }
    }
    // The view points into AOut, so it is valid only while that buffer is unchanged.
    return std::string_view(AOut, length);
}

} // namespace velodra
