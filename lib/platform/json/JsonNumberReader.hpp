#pragma once
// Reading the items of an array as numbers, in order, straight from how the array holds them: the
// validated text of an array read from JSON, the binary numbers of a packed array, or values. No
// value is made per item, which is what makes reading vertex and index arrays of millions of
// numbers cheap.
#include "platform/core/Format.hpp"
#include "platform/json/JsonValue.hpp"
#include "platform/json/NumberText.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velodra {

class TJSONNumberReader {
public:
    // AArray must outlive the reader; anything but an array reads as empty.
    explicit TJSONNumberReader(const TJSONValue& AArray);

    std::uint32_t Count() const { return FCount; }
    bool AtEnd() const { return FIndex >= FCount; }

    // The next item as NumberAsFloat, NumberAsDouble or NumberAsRoundedInt64 would read it; nothing
    // when the item is no number (or has no such value). The item is consumed either way. Reading
    // past the end gives nothing. Binary doubles convert to float directly (for a double exactly
    // half way between two floats that is the correctly rounded one, where going through its
    // shortest text could round the other way).
    std::optional<float> NextFloat() {
        // Arrays read from BSON hold doubles: the common case of millions of items stays inline.
        if (FStorage == TJSONArrayStorage::Float64 && FIndex < FCount) {
            const double value = static_cast<const double*>(FData)[FIndex];
            if (std::isfinite(value)) {
                ++FIndex;
                return NarrowToFloat(value);
            }
        }
        return NextFloatOfAnyStorage();
    }
    std::optional<double> NextDouble();
    std::optional<std::int64_t> NextRoundedInt64() {
        if (FStorage == TJSONArrayStorage::Float64 && FIndex < FCount) {
            const double value = static_cast<const double*>(FData)[FIndex];
            // Integral values (indices) need no rounding.
            if (value >= -0x1p53 && value <= 0x1p53 && value == static_cast<double>(static_cast<std::int64_t>(value))) {
                ++FIndex;
                return static_cast<std::int64_t>(value);
            }
        }
        return NextRoundedInt64OfAnyStorage();
    }

    // The next item's JSON text: the characters of an array read from text, or a binary number
    // formatted at AOut (which has JSONNumberTextRoom characters of room); empty for an item that
    // is no number (null).
    std::string_view NextText(char* AOut);

    // The item the last Next* call read, as a value (for messages); null before the first.
    TJSONValue LastItem() const;

private:
    std::optional<float> NextFloatOfAnyStorage();
    std::optional<std::int64_t> NextRoundedInt64OfAnyStorage();
    // Arrays of number text: moves past separators to the next number and marks where it starts.
    const char* SkipToToken();
    // The next number of a text as a value (the slow way, for what parsing in place cannot take).
    TJSONValue NextTextValue();
    template <typename T>
    std::optional<T> NextFromText(std::optional<T> (TJSONValue::*AOtherwise)() const);

    const TJSONValue* FArray = nullptr;
    const void* FData = nullptr;
    TJSONArrayStorage FStorage = TJSONArrayStorage::Values;
    std::uint32_t FCount = 0;
    std::uint32_t FIndex = 0;
    // Arrays of number text: the last number read starts at FToken and ends at FCursor.
    const char* FCursor = nullptr;
    const char* FTextEnd = nullptr;
    const char* FToken = nullptr;
};

} // namespace velodra
