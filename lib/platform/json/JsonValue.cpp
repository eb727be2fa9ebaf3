#include "platform/json/JsonValue.hpp"

#include "platform/core/Format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace velodra {

namespace {

constexpr std::size_t FirstArenaBlock = 64 * 1024;

bool IsJsonNumberText(std::string_view AText) {
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    std::size_t i = 0;
    const std::size_t n = AText.size();
    auto digits = [&] {
        const std::size_t start = i;
        while (i < n && AText[i] >= '0' && AText[i] <= '9') ++i;
        return i > start;
    };
    if (i < n && AText[i] == '-') ++i;
    if (i < n && AText[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < n && AText[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (AText[i] == 'e' || AText[i] == 'E')) {
        ++i;
        if (i < n && (AText[i] == '+' || AText[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

// Shortest round-trip text, always with a decimal point so that readers that tell integers from
// floating values by the point read a floating value back: "2" -> "2.0", "1e+20" -> "1.0e+20".
// The longest result (a float's "-1.17549435e-38", a double's 24 characters) fits ABuffer.
template <typename TFloat>
std::size_t FormatFloating(TFloat AValue, char (&ABuffer)[32]) {
    const auto result = std::to_chars(ABuffer, ABuffer + sizeof(ABuffer) - 2, AValue);
    const auto length = static_cast<std::size_t>(result.ptr - ABuffer);
    std::size_t mantissaEnd = length;
    for (std::size_t i = 0; i < length; ++i) {
        if (ABuffer[i] == '.') return length;
        if (ABuffer[i] == 'e') {
            mantissaEnd = i;
            break;
        }
    }
    std::memmove(ABuffer + mantissaEnd + 2, ABuffer + mantissaEnd, length - mantissaEnd);
    ABuffer[mantissaEnd] = '.';
    ABuffer[mantissaEnd + 1] = '0';
    return length + 2;
}

} // namespace

const char* TJSONValue::KindName() const {
    switch (FKind) {
    case TJSONKind::Null: return "null";
    case TJSONKind::False: return "false";
    case TJSONKind::True: return "true";
    case TJSONKind::Number: return "number";
    case TJSONKind::String: return "string";
    case TJSONKind::Array: return "array";
    case TJSONKind::Object: return "object";
    }
    return "unknown";
}

std::string_view TJSONValue::Text() const {
    if (FKind != TJSONKind::String && FKind != TJSONKind::Number) return {};
    return {Chars(), FSize};
}

std::span<const TJSONValue> TJSONValue::Items() const {
    if (!IsArray()) return {};
    return {static_cast<const TJSONValue*>(FHeap.Data), FSize};
}

std::span<const TJSONMember> TJSONValue::Members() const {
    if (!IsObject()) return {};
    return {static_cast<const TJSONMember*>(FHeap.Data), FSize};
}

const TJSONValue* TJSONValue::Find(std::string_view AName) const {
    for (const TJSONMember& member : Members()) {
        if (member.Name.Text() == AName) return &member.Value;
    }
    return nullptr;
}

std::optional<double> TJSONValue::NumberAsDouble() const {
    if (!IsNumber()) return std::nullopt;
    const std::string_view text = Text();
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> TJSONValue::NumberAsFloat() const {
    if (!IsNumber()) return std::nullopt;
    const std::string_view text = Text();
    float value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond float's range: saturate like a double-to-float conversion would, never fail.
        if (const auto wide = NumberAsDouble()) return static_cast<float>(*wide);
        return std::nullopt;
    }
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> TJSONValue::NumberAsInt64() const {
    if (!IsNumber()) return std::nullopt;
    const std::string_view text = Text();
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

TJSONDocument::TJSONDocument()
    : FArena(std::make_unique<std::pmr::monotonic_buffer_resource>(FirstArenaBlock)) {}

TJSONDocument::TJSONDocument(TJSONDocument&&) noexcept = default;
TJSONDocument& TJSONDocument::operator=(TJSONDocument&&) noexcept = default;
TJSONDocument::~TJSONDocument() = default;

void* TJSONDocument::Allocate(std::size_t ABytes, std::size_t AAlignment) {
    FAllocated += ABytes;
    return FArena->allocate(std::max<std::size_t>(ABytes, 1), AAlignment);
}

TJSONValue TJSONDocument::MakeText(TJSONKind AKind, std::string_view AText) {
    if (AText.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw EJSONError(Format("JSON text value of %d bytes is too long", static_cast<std::int64_t>(AText.size())));
    }
    TJSONValue value;
    value.FKind = AKind;
    value.FSize = static_cast<std::uint32_t>(AText.size());
    if (AText.size() <= TJSONValue::InlineCapacity) {
        value.FIsInline = true;
        if (!AText.empty()) std::memcpy(value.FInline, AText.data(), AText.size());
    } else {
        char* chars = static_cast<char*>(Allocate(AText.size(), 1));
        std::memcpy(chars, AText.data(), AText.size());
        value.FHeap = {chars, 0};
    }
    return value;
}

template <typename T>
T* TJSONDocument::Grow(T* AOld, std::uint32_t ASize, std::uint32_t& ACapacity) {
    if (ACapacity > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw EJSONError("JSON array or object has too many elements");
    }
    const std::uint32_t capacity = std::max<std::uint32_t>(4, ACapacity * 2);
    T* items = static_cast<T*>(Allocate(sizeof(T) * capacity, alignof(T)));
    if (ASize > 0) std::memcpy(static_cast<void*>(items), AOld, sizeof(T) * ASize);
    ACapacity = capacity;
    return items;
}

TJSONValue TJSONDocument::NewObject(std::uint32_t AReserve) {
    TJSONValue value;
    value.FKind = TJSONKind::Object;
    if (AReserve > 0) {
        value.FHeap = {Allocate(sizeof(TJSONMember) * AReserve, alignof(TJSONMember)), AReserve};
    }
    return value;
}

TJSONValue TJSONDocument::NewArray(std::uint32_t AReserve) {
    TJSONValue value;
    value.FKind = TJSONKind::Array;
    if (AReserve > 0) {
        value.FHeap = {Allocate(sizeof(TJSONValue) * AReserve, alignof(TJSONValue)), AReserve};
    }
    return value;
}

TJSONValue TJSONDocument::NewString(std::string_view AText) { return MakeText(TJSONKind::String, AText); }

TJSONValue TJSONDocument::NewBool(bool AValue) {
    TJSONValue value;
    value.FKind = AValue ? TJSONKind::True : TJSONKind::False;
    return value;
}

namespace {
template <typename TInteger>
std::string_view IntegerText(TInteger AValue, char (&ABuffer)[24]) {
    const auto result = std::to_chars(ABuffer, ABuffer + sizeof(ABuffer), AValue);
    return std::string_view(ABuffer, static_cast<std::size_t>(result.ptr - ABuffer));
}
} // namespace

TJSONValue TJSONDocument::NewNumber(std::int64_t AValue) {
    char buffer[24];
    return MakeText(TJSONKind::Number, IntegerText(AValue, buffer));
}

TJSONValue TJSONDocument::NewNumber(std::uint64_t AValue) {
    char buffer[24];
    return MakeText(TJSONKind::Number, IntegerText(AValue, buffer));
}

TJSONValue TJSONDocument::NewNumber(double AValue) {
    if (!std::isfinite(AValue)) return NewNull();
    char buffer[32];
    return MakeText(TJSONKind::Number, std::string_view(buffer, FormatFloating(AValue, buffer)));
}

TJSONValue TJSONDocument::NewNumber(float AValue) {
    if (!std::isfinite(AValue)) return NewNull();
    char buffer[32];
    const std::size_t length = FormatFloating(AValue, buffer);
    if (length > TJSONValue::InlineCapacity) return MakeText(TJSONKind::Number, std::string_view(buffer, length));
    TJSONValue value;
    value.FKind = TJSONKind::Number;
    value.FIsInline = true;
    value.FSize = static_cast<std::uint32_t>(length);
    std::memcpy(value.FInline, buffer, length);
    return value;
}

TJSONValue TJSONDocument::NewNumberText(std::string_view AText) {
    if (!IsJsonNumberText(AText)) {
        throw EJSONError(Format("\"%s\" is not a JSON number", std::string(AText)));
    }
    return MakeText(TJSONKind::Number, AText);
}

void TJSONDocument::Add(TJSONValue& AObject, std::string_view AName, TJSONValue AValue) {
    if (!AObject.IsObject()) throw EJSONError(Format("cannot add member \"%s\" to a JSON %s", std::string(AName), AObject.KindName()));
    TJSONMember* members = static_cast<TJSONMember*>(const_cast<void*>(AObject.FHeap.Data));
    if (AObject.FSize == AObject.FHeap.Capacity) {
        members = Grow(members, AObject.FSize, AObject.FHeap.Capacity);
        AObject.FHeap.Data = members;
    }
    members[AObject.FSize] = TJSONMember{NewString(AName), AValue};
    ++AObject.FSize;
}

void TJSONDocument::AppendGrowing(TJSONValue& AArray, TJSONValue AValue) {
    if (!AArray.IsArray()) throw EJSONError(Format("cannot append an item to a JSON %s", AArray.KindName()));
    TJSONValue* items = static_cast<TJSONValue*>(const_cast<void*>(AArray.FHeap.Data));
    if (AArray.FSize == AArray.FHeap.Capacity) {
        items = Grow(items, AArray.FSize, AArray.FHeap.Capacity);
        AArray.FHeap.Data = items;
    }
    items[AArray.FSize] = AValue;
    ++AArray.FSize;
}

} // namespace velodra
