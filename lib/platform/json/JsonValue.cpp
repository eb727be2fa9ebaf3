/*
 * Implements the value handles and the document that owns their memory. Every allocation goes
 * through one monotonic arena, so nothing is freed before the document is; when an array or object
 * grows, its slots are copied into a new block and the old block stays in the arena. Texts of up
 * to InlineCapacity bytes are stored inside the value itself, and longer ones are copied into the
 * arena and pointed to. Packed number arrays hold either raw binary numbers or a validated number
 * text, and the items iterator turns each entry into a value on demand. Appending to a packed
 * array first unpacks it into an array of values.
 */
#include "platform/json/JsonValue.hpp"

#include "platform/core/Format.hpp"
#include "platform/core/Memory.hpp"
#include "platform/json/NumberText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace velodra {

namespace {

// Size of the arena's first buffer, 64 KiB; the monotonic resource takes further blocks as it
// needs them.
constexpr std::size_t FirstArenaBlock = 64 * 1024;

// Checks the whole text against the JSON number grammar. After a leading '0' only '.', an exponent
// or the end is accepted, so "012" stops at i=1 with n=3 and fails. "-0.5e+3" passes, while "1."
// and the empty text fail for want of digits.
bool IsJsonNumberText(std::string_view AText) {
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    std::size_t i = 0;
    const std::size_t n = AText.size();
    // Consumes a run of digits, advancing the shared cursor i, and reports whether at least one
    // digit was there.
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
    // Anything left over, surrounding white space included, rejects the text.
    return i == n;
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
    // Reached only for a kind value outside the enum.
    return "unknown";
}

std::string_view TJSONValue::Text() const {
    // Arrays and objects keep items or members in FHeap, not characters, so they yield no text.
    if (FKind != TJSONKind::String && FKind != TJSONKind::Number) return {};
    return {Chars(), FSize};
}

// ----- items -----

TJSONItems::TJSONItems(const TJSONValue* AArray) : FArray(AArray), FCount(AArray ? AArray->FSize : 0) {}
TJSONItems::iterator TJSONItems::begin() const { return iterator(FArray, 0); }
// The end iterator carries only the count. Iterators compare by index alone, so it needs no array
// and does no token lookup.
TJSONItems::iterator TJSONItems::end() const { return iterator(nullptr, FCount); }

// A packed text keeps its byte length in Capacity, so the text ends at Data + Capacity. The first
// token is found only when the array has at least one item.
TJSONItems::iterator::iterator(const TJSONValue* AArray, std::uint32_t AIndex) : FArray(AArray), FIndex(AIndex) {
    if (FArray && FArray->FStorage == TJSONArrayStorage::NumberText && FIndex < FArray->FSize) {
        FToken = static_cast<const char*>(FArray->FHeap.Data);
        FTextEnd = FToken + FArray->FHeap.Capacity;
        FindToken();
    }
}

// The text was validated when it was read: numbers separated by commas and white space.
void TJSONItems::iterator::FindToken() {
    const char* cursor = FToken;
    // The token found, at or after the cursor, becomes the current item's position and length.
    const std::string_view token = NextJSONNumberToken(cursor, FTextEnd);
    FToken = token.data();
    FTokenLength = static_cast<std::uint32_t>(token.size());
}

TJSONItems::iterator& TJSONItems::iterator::operator++() {
    ++FIndex;
    if (FToken) {
        // Stepping past the current token leaves the cursor on the separator before the next one.
        // FindToken runs only while items remain, so it never searches past the last number.
        FToken += FTokenLength;
        if (FIndex < FArray->FSize) FindToken();
    }
    return *this;
}

// Builds a fresh value on each call. A NumberText item points into the array's text without
// copying it, so it is valid only as long as the document. UInt32 items are widened to unsigned
// 64-bit before formatting.
TJSONValue TJSONItems::iterator::operator*() const {
    const void* data = FArray->FHeap.Data;
    switch (FArray->FStorage) {
    case TJSONArrayStorage::Values: return static_cast<const TJSONValue*>(data)[FIndex];
    case TJSONArrayStorage::NumberText: return TJSONValue::PointingTo(TJSONKind::Number, FToken, FTokenLength);
    case TJSONArrayStorage::Float32: return TJSONValue::FromFloat(static_cast<const float*>(data)[FIndex]);
    case TJSONArrayStorage::UInt32:
        return TJSONValue::FromInteger(static_cast<std::uint64_t>(static_cast<const std::uint32_t*>(data)[FIndex]));
    case TJSONArrayStorage::Float64: return TJSONValue::FromBinaryDouble(static_cast<const double*>(data)[FIndex]);
    }
    return {};
}

// Values and binary storages are indexed directly. Number text has tokens of varying length, so
// Item(3) starts at the beginning and advances the iterator three times.
TJSONValue TJSONValue::Item(std::uint32_t AIndex) const {
    if (!IsArray() || AIndex >= FSize) return {};
    if (FStorage != TJSONArrayStorage::NumberText) return *TJSONItems::iterator(this, AIndex);
    auto item = Items().begin();
    for (std::uint32_t i = 0; i < AIndex; ++i) ++item;
    return *item;
}

// ----- numbers -----

TJSONValue TJSONValue::InlineText(TJSONKind AKind, const char* AText, std::size_t ALength) {
    // The caller keeps ALength within InlineCapacity. The characters overwrite the union, so FHeap
    // is no longer meaningful for this value.
    TJSONValue value;
    value.FKind = AKind;
    value.FIsInline = true;
    value.FSize = static_cast<std::uint32_t>(ALength);
    if (ALength > 0) std::memcpy(value.FInline, AText, ALength);
    return value;
}

// Text values need no slots, so Capacity is 0. FIsInline stays false, so Chars() reads FHeap.Data.
TJSONValue TJSONValue::PointingTo(TJSONKind AKind, const char* AText, std::uint32_t ALength) {
    TJSONValue value;
    value.FKind = AKind;
    value.FSize = ALength;
    value.FHeap = {AText, 0};
    return value;
}

TJSONValue TJSONValue::FromFloat(float AValue) {
    if (!std::isfinite(AValue)) return {};
    TJSONNumberBuffer buffer;
    return InlineText(TJSONKind::Number, buffer, FormatJSONFloat(AValue, buffer));
}

TJSONValue TJSONValue::FromDouble(double AValue) {
    if (!std::isfinite(AValue)) return {};
    TJSONNumberBuffer buffer;
    return InlineText(TJSONKind::Number, buffer, FormatJSONDouble(AValue, buffer));
}

TJSONValue TJSONValue::FromBinaryDouble(double AValue) {
    TJSONNumberBuffer buffer;
    const std::size_t length = FormatJSONBinaryDouble(AValue, buffer);
    // A length of 0 means the formatter wrote nothing, and the result is null.
    return length == 0 ? TJSONValue() : InlineText(TJSONKind::Number, buffer, length);
}

TJSONValue TJSONValue::FromInteger(std::int64_t AValue) {
    TJSONNumberBuffer buffer;
    return InlineText(TJSONKind::Number, buffer, FormatJSONInteger(AValue, buffer));
}

TJSONValue TJSONValue::FromInteger(std::uint64_t AValue) {
    TJSONNumberBuffer buffer;
    return InlineText(TJSONKind::Number, buffer, FormatJSONInteger(AValue, buffer));
}

std::span<const TJSONMember> TJSONValue::Members() const {
    if (!IsObject()) return {};
    // The span covers the FSize members in use, not the reserved capacity.
    return {static_cast<const TJSONMember*>(FHeap.Data), FSize};
}

const TJSONValue* TJSONValue::Find(std::string_view AName) const {
    for (const TJSONMember& member : Members()) {
        // A linear search where the first match wins; later members of a repeated name cannot be
        // reached through Find.
        if (member.Name.Text() == AName) return &member.Value;
    }
    return nullptr;
}

std::optional<double> TJSONValue::NumberAsDouble() const {
    if (!IsNumber()) return std::nullopt;
    const std::string_view text = Text();
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, otherwise the result is nothing.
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
        if (const auto wide = NumberAsDouble()) return NarrowToFloat(*wide);
        return std::nullopt;
    }
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> TJSONValue::NumberAsInt64() const {
    if (!IsNumber()) return std::nullopt;
    const std::string_view text = Text();
    std::int64_t value = 0;
    // Integer parsing stops at '.', 'e' or 'E', so "2.0" leaves characters unread and fails. A
    // text beyond the int64 range fails with result_out_of_range.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> TJSONValue::NumberAsRoundedInt64() const {
    if (!IsNumber()) return std::nullopt;
    // Integer texts are taken exactly first, which keeps values above 2^53 from being rounded
    // through a double. An integer text out of range falls through to the double path, which then
    // rejects it by magnitude.
    if (Text().find_first_of(".eE") == std::string_view::npos) {
        if (const auto integer = NumberAsInt64()) return integer;
    }
    const std::optional<double> number = NumberAsDouble();
    // The bound stays below 2^63 (about 9.223e18), so the result of rounding fits an int64. For
    // example, "1.5e3" gives 1500.
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.2e18) return std::nullopt;
    return Round(*number);
}

// The arena lives behind a unique_ptr, so moving the document leaves its address unchanged and
// values pointing into it stay valid.
TJSONDocument::TJSONDocument()
    : FArena(std::make_unique<std::pmr::monotonic_buffer_resource>(FirstArenaBlock)) {}

TJSONDocument::TJSONDocument(TJSONDocument&&) noexcept = default;
TJSONDocument& TJSONDocument::operator=(TJSONDocument&&) noexcept = default;
TJSONDocument::~TJSONDocument() = default;

void* TJSONDocument::Allocate(std::size_t ABytes, std::size_t AAlignment) {
    // Counts the bytes requested, not alignment padding or block overhead. A zero-byte request
    // still asks the arena for one byte.
    FAllocated += ABytes;
    return FArena->allocate(std::max<std::size_t>(ABytes, 1), AAlignment);
}

TJSONValue TJSONDocument::MakeText(TJSONKind AKind, std::string_view AText) {
    // A text length must fit the 32-bit FSize.
    if (AText.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw EJSONError(Format("JSON text value of %d bytes is too long", static_cast<std::int64_t>(AText.size())));
    }
    if (AText.size() <= TJSONValue::InlineCapacity) return TJSONValue::InlineText(AKind, AText.data(), AText.size());
    char* chars = static_cast<char*>(Allocate(AText.size(), 1));
    std::memcpy(chars, AText.data(), AText.size());
    return TJSONValue::PointingTo(AKind, chars, static_cast<std::uint32_t>(AText.size()));
}

template <typename T>
T* TJSONDocument::Grow(T* AOld, std::uint32_t ASize, std::uint32_t& ACapacity) {
    // Doubling a capacity above half the maximum would overflow 32 bits. Capacities run 0→4→8→16,
    // and each old block stays unused in the arena.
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
        // Reserving allocates slots but leaves FSize at 0; Capacity records how many slots there
        // are.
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

// Every number text made from binary fits inline: no document memory is needed.
TJSONValue TJSONDocument::NewNumber(std::int64_t AValue) { return TJSONValue::FromInteger(AValue); }
TJSONValue TJSONDocument::NewNumber(std::uint64_t AValue) { return TJSONValue::FromInteger(AValue); }
TJSONValue TJSONDocument::NewNumber(double AValue) { return TJSONValue::FromDouble(AValue); }
TJSONValue TJSONDocument::NewNumber(float AValue) { return TJSONValue::FromFloat(AValue); }

TJSONValue TJSONDocument::NewNumberText(std::string_view AText) {
    // The text is validated before anything is copied, and the error message quotes it.
    if (!IsJsonNumberText(AText)) {
        throw EJSONError(Format("\"%s\" is not a JSON number", std::string(AText)));
    }
    return MakeText(TJSONKind::Number, AText);
}

template <typename T>
TJSONValue TJSONDocument::PackedArray(std::span<const T> AValues, TJSONArrayStorage AStorage) {
    // An empty span yields a plain array of values, never a packed array of zero items;
    // PackedArrayAt does the same.
    if (AValues.empty()) return NewArray();
    T* numbers = static_cast<T*>(AllocateNumbers(AValues.size(), sizeof(T)));
    std::memcpy(numbers, AValues.data(), AValues.size_bytes());
    return PackedArrayAt(numbers, AValues.size(), AStorage);
}

void* TJSONDocument::AllocateNumbers(std::size_t ACount, std::size_t ASize) {
    if (ACount > std::numeric_limits<std::uint32_t>::max()) throw EJSONError("JSON array or object has too many elements");
    // The alignment equals the element size, 4 or 8 bytes.
    void* numbers = Allocate(ACount * ASize, ASize);
    // Large arrays sit in arena blocks of their own, fresh from the system.
    if (ACount * ASize >= LargeBufferBytes) AdviseLargePages(numbers, ACount * ASize);
    return numbers;
}

TJSONValue TJSONDocument::PackedArrayAt(const void* ANumbers, std::size_t ACount, TJSONArrayStorage AStorage) {
    if (ACount == 0) return NewArray();
    TJSONValue value;
    value.FKind = TJSONKind::Array;
    value.FStorage = AStorage;
    value.FSize = static_cast<std::uint32_t>(ACount);
    // For binary storage, Capacity equals the count. Because the storage is not Values, Append
    // skips its inline path and Unpack runs first.
    value.FHeap = {ANumbers, value.FSize};
    return value;
}

TJSONValue TJSONDocument::NewNumberArray(std::span<const float> AValues) {
    return PackedArray(AValues, TJSONArrayStorage::Float32);
}
TJSONValue TJSONDocument::NewNumberArray(std::span<const std::uint32_t> AValues) {
    return PackedArray(AValues, TJSONArrayStorage::UInt32);
}
TJSONValue TJSONDocument::NewNumberArray(std::span<const double> AValues) {
    return PackedArray(AValues, TJSONArrayStorage::Float64);
}

// A packed array becomes one of values, so that it can take items of any kind.
void TJSONDocument::Unpack(TJSONValue& AArray) {
    // Takes at least 4 slots, otherwise exactly the current size, so the next append doubles. The
    // packed numbers stay in the arena unused. Items() turns each entry of any storage into a
    // value.
    const std::uint32_t capacity = std::max<std::uint32_t>(4, AArray.FSize);
    auto* items = static_cast<TJSONValue*>(Allocate(sizeof(TJSONValue) * capacity, alignof(TJSONValue)));
    std::uint32_t i = 0;
    for (const TJSONValue& item : AArray.Items()) items[i++] = item;
    AArray.FStorage = TJSONArrayStorage::Values;
    AArray.FHeap = {items, capacity};
}

void TJSONDocument::Add(TJSONValue& AObject, std::string_view AName, TJSONValue AValue) {
    // The name is copied through NewString, and existing members are not checked for the same
    // name.
    if (!AObject.IsObject()) throw EJSONError(Format("cannot add member \"%s\" to a JSON %s", std::string(AName), AObject.KindName()));
    // FHeap.Data is a const pointer, but the arena memory behind it is writable.
    TJSONMember* members = static_cast<TJSONMember*>(const_cast<void*>(AObject.FHeap.Data));
    // The object is full when its size reaches its capacity. An object made without a reserve has
    // capacity 0, so its first Add allocates 4 slots.
    if (AObject.FSize == AObject.FHeap.Capacity) {
        members = Grow(members, AObject.FSize, AObject.FHeap.Capacity);
        AObject.FHeap.Data = members;
    }
    members[AObject.FSize] = TJSONMember{NewString(AName), AValue};
    ++AObject.FSize;
}

void TJSONDocument::AppendGrowing(TJSONValue& AArray, TJSONValue AValue) {
    if (!AArray.IsArray()) throw EJSONError(Format("cannot append an item to a JSON %s", AArray.KindName()));
    // Only an array of values can hold an item of any kind, so a packed array is converted before
    // the append.
    if (AArray.FStorage != TJSONArrayStorage::Values) Unpack(AArray);
    TJSONValue* items = static_cast<TJSONValue*>(const_cast<void*>(AArray.FHeap.Data));
    // Reached from Append when the fast path finds the array full or packed. After unpacking there
    // is room, so Grow runs only for a full array of values.
    if (AArray.FSize == AArray.FHeap.Capacity) {
        items = Grow(items, AArray.FSize, AArray.FHeap.Capacity);
        AArray.FHeap.Data = items;
    }
    items[AArray.FSize] = AValue;
    ++AArray.FSize;
}

} // namespace velodra
