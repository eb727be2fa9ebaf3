#pragma once
// The JSON object model: objects keep their members in order and keep every member of a repeated
// name; a number keeps the text it was read or written with, so readers can ask whether it was
// written with a decimal point and writers reproduce it unchanged.
//
// Values are small handles into the memory of the TJSONDocument that made them. A document owns
// everything built in it and frees it all at once; values never outlive their document. Build a
// tree with the document's factory functions and its Add/Append, then hand the root to the writer.
//
// Arrays of numbers are kept packed, without a value per item: an array read from text that holds
// numbers only keeps the validated text of its items, and arrays built from binary numbers keep
// those. Their items are made on the fly while iterating, so Items() yields values rather than
// references to stored ones; TJSONNumberReader reads them as numbers without making values at all.
#include "platform/core/Exceptions.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velodra {

// A JSON text that does not parse, or a tree that cannot be written as JSON.
class EJSONError : public Exception {
public:
    explicit EJSONError(const std::string& message) : Exception(message) {}
};

enum class TJSONKind : std::uint8_t { Null, False, True, Number, String, Array, Object };

// How an array holds its items: as values, or packed as the number texts read from JSON, or as
// binary numbers.
enum class TJSONArrayStorage : std::uint8_t { Values, NumberText, Float32, UInt32, Float64 };

struct TJSONMember;
class TJSONValue;
class TJSONNumberReader;

// The items of an array in order. Iterators yield values by value; for packed arrays they are made
// while iterating (a number pointing into the array's text, or the text of a binary number).
class TJSONItems {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TJSONValue;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TJSONValue;

        iterator() = default;
        TJSONValue operator*() const;
        iterator& operator++();
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& AOther) const { return FIndex == AOther.FIndex; }

    private:
        friend class TJSONItems;
        friend class TJSONValue;
        iterator(const TJSONValue* AArray, std::uint32_t AIndex);
        void FindToken();

        const TJSONValue* FArray = nullptr;
        std::uint32_t FIndex = 0;
        // Packed number text: the current item's characters and where the text ends.
        const char* FToken = nullptr;
        std::uint32_t FTokenLength = 0;
        const char* FTextEnd = nullptr;
    };

    TJSONItems() = default;
    explicit TJSONItems(const TJSONValue* AArray);
    iterator begin() const;
    iterator end() const;
    std::uint32_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }

private:
    const TJSONValue* FArray = nullptr;
    std::uint32_t FCount = 0;
};

class TJSONValue {
public:
    TJSONValue() = default; // null

    TJSONKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == TJSONKind::Null; }
    bool IsBool() const { return FKind == TJSONKind::True || FKind == TJSONKind::False; }
    bool IsTrue() const { return FKind == TJSONKind::True; }
    bool IsNumber() const { return FKind == TJSONKind::Number; }
    bool IsString() const { return FKind == TJSONKind::String; }
    bool IsArray() const { return FKind == TJSONKind::Array; }
    bool IsObject() const { return FKind == TJSONKind::Object; }
    // "null", "true", "false", "number", "string", "array" or "object".
    const char* KindName() const;

    // The decoded characters of a string or the text of a number; empty for other kinds.
    std::string_view Text() const;

    // Number of array items or object members; 0 for other kinds.
    std::uint32_t Count() const { return IsArray() || IsObject() ? FSize : 0; }
    // The items of an array (none for other kinds).
    TJSONItems Items() const { return TJSONItems(IsArray() ? this : nullptr); }
    // One item; null when AIndex is out of range. Constant time, except for an array read from text
    // that holds numbers only, where it counts from the start: iterate Items() to visit them all.
    TJSONValue Item(std::uint32_t AIndex) const;
    // How an array holds its items (Values for other kinds).
    TJSONArrayStorage Storage() const { return IsArray() ? FStorage : TJSONArrayStorage::Values; }
    std::span<const TJSONMember> Members() const;
    // The first member of exactly that name, or null when there is none or this is no object.
    const TJSONValue* Find(std::string_view AName) const;

    // Number text parsed as a double or a signed 64-bit integer; nothing when the text is no such
    // number (an integer text out of range included) or the value is not a number.
    std::optional<double> NumberAsDouble() const;
    std::optional<float> NumberAsFloat() const;
    std::optional<std::int64_t> NumberAsInt64() const;
    // The integer a number stands for: an integer text exactly, any other (a decimal point or an
    // exponent) rounded half to even; nothing for other kinds and values outside the 64-bit range.
    std::optional<std::int64_t> NumberAsRoundedInt64() const;

    // Values of a number written from binary: the shortest text that reads back as the same value,
    // always with a decimal point ("2.0", "1.0e+20"); NaN and infinities become null. They need no
    // document: every such text fits inline.
    static TJSONValue FromFloat(float AValue);
    static TJSONValue FromDouble(double AValue);
    static TJSONValue FromInteger(std::int64_t AValue);
    static TJSONValue FromInteger(std::uint64_t AValue);
    // A double handed over by a binary format, which does not tell integers from floating values:
    // integral values within +-2^53 read as integers.
    static TJSONValue FromBinaryDouble(double AValue);

private:
    friend class TJSONDocument;
    friend class TJSONTreeBuilder;
    friend class TJSONItems;
    friend class TJSONItems::iterator;
    friend class TJSONNumberReader;

    // Room for the text of any number built from binary (a double's takes up to 24 characters).
    static constexpr std::uint32_t InlineCapacity = 24;

    static TJSONValue InlineText(TJSONKind AKind, const char* AText, std::size_t ALength);
    static TJSONValue PointingTo(TJSONKind AKind, const char* AText, std::uint32_t ALength);

    // Out-of-line storage: text characters, array items or object members, and for arrays and
    // objects the number of slots allocated (they grow by doubling). A packed number text keeps its
    // length in bytes in Capacity; binary arrays keep their numbers in Data.
    struct THeap {
        const void* Data;
        std::uint32_t Capacity;
    };
    union {
        THeap FHeap = {nullptr, 0};
        char FInline[InlineCapacity]; // text of up to InlineCapacity bytes
    };
    // Characters of a text, items of an array, members of an object.
    std::uint32_t FSize = 0;
    TJSONKind FKind = TJSONKind::Null;
    bool FIsInline = false;
    TJSONArrayStorage FStorage = TJSONArrayStorage::Values;

    const char* Chars() const { return FIsInline ? FInline : static_cast<const char*>(FHeap.Data); }
};

struct TJSONMember {
    TJSONValue Name; // a string
    TJSONValue Value;
};

// Owner of a tree of values and of the memory they use.
class TJSONDocument {
public:
    TJSONDocument();
    TJSONDocument(TJSONDocument&&) noexcept;
    TJSONDocument& operator=(TJSONDocument&&) noexcept;
    ~TJSONDocument();

    TJSONValue& Root() { return FRoot; }
    const TJSONValue& Root() const { return FRoot; }
    void SetRoot(TJSONValue AValue) { FRoot = AValue; }

    // Parses UTF-8 JSON text (one value, surrounded by white space only) into a new document.
    // Raises EJSONError naming the offset and the cause for invalid JSON, invalid UTF-8 or nesting
    // deeper than MaxDepth.
    static TJSONDocument Parse(std::string_view AText);
    // The same for text the document takes over: it is parsed where it is, without a copy.
    static TJSONDocument ParseOwned(std::string AText);
    static constexpr std::uint32_t MaxDepth = 2048;

    // Factories: the values live in this document; strings and names are copied.
    TJSONValue NewObject(std::uint32_t AReserve = 0);
    TJSONValue NewArray(std::uint32_t AReserve = 0);
    TJSONValue NewString(std::string_view AText);
    static TJSONValue NewBool(bool AValue);
    static TJSONValue NewNull() { return TJSONValue(); }
    TJSONValue NewNumber(std::int64_t AValue);
    TJSONValue NewNumber(std::uint64_t AValue);
    TJSONValue NewNumber(std::int32_t AValue) { return NewNumber(static_cast<std::int64_t>(AValue)); }
    TJSONValue NewNumber(std::uint32_t AValue) { return NewNumber(static_cast<std::uint64_t>(AValue)); }
    // The shortest text that reads back as the same value. JSON has no text for NaN or infinity:
    // those become null, which readers take as absent.
    TJSONValue NewNumber(double AValue);
    TJSONValue NewNumber(float AValue);
    // A number from its text; raises EJSONError when the text is not a JSON number.
    TJSONValue NewNumberText(std::string_view AText);
    // Packed arrays of numbers, copied into the document. Floats are written like NewNumber(float)
    // (NaN and infinities as null). Doubles are taken as a binary format hands them over, which
    // does not tell integers from floating values: integral values within +-2^53 read as integers,
    // others like NewNumber(double).
    TJSONValue NewNumberArray(std::span<const float> AValues);
    TJSONValue NewNumberArray(std::span<const std::uint32_t> AValues);
    TJSONValue NewNumberArray(std::span<const double> AValues);
    // The same array of doubles, filled in place: AFill gets room for AMaxCount numbers and returns
    // how many it wrote. Room it leaves unwritten is never touched, so a generous bound costs
    // address space only.
    template <typename TFill>
    TJSONValue NewNumberArrayInPlace(std::size_t AMaxCount, TFill&& AFill) {
        auto* numbers = static_cast<double*>(AllocateNumbers(AMaxCount, sizeof(double)));
        const std::size_t count = AFill(std::span<double>(numbers, AMaxCount));
        return PackedArrayAt(numbers, std::min(count, AMaxCount), TJSONArrayStorage::Float64);
    }

    // Appends a member (no check for an existing name) or an item; the object or array may grow. A
    // packed array turns into one of values first.
    void Add(TJSONValue& AObject, std::string_view AName, TJSONValue AValue);
    void Append(TJSONValue& AArray, TJSONValue AValue) {
        // Large arrays are appended to millions of times: the common case stays inline.
        if (AArray.FKind == TJSONKind::Array && AArray.FStorage == TJSONArrayStorage::Values &&
            AArray.FSize < AArray.FHeap.Capacity) {
            static_cast<TJSONValue*>(const_cast<void*>(AArray.FHeap.Data))[AArray.FSize++] = AValue;
            return;
        }
        AppendGrowing(AArray, AValue);
    }

    void AddString(TJSONValue& AObject, std::string_view AName, std::string_view AText) {
        Add(AObject, AName, NewString(AText));
    }
    void AddBool(TJSONValue& AObject, std::string_view AName, bool AValue) { Add(AObject, AName, NewBool(AValue)); }
    void AddNull(TJSONValue& AObject, std::string_view AName) { Add(AObject, AName, NewNull()); }
    template <typename TNumber>
    void AddNumber(TJSONValue& AObject, std::string_view AName, TNumber AValue) {
        Add(AObject, AName, NewNumber(AValue));
    }

    // Bytes of memory the document has taken for its values.
    std::size_t AllocatedBytes() const { return FAllocated; }

private:
    friend class TJSONTreeBuilder;

    void ParseInPlace(char* AText);
    void AppendGrowing(TJSONValue& AArray, TJSONValue AValue);
    void Unpack(TJSONValue& AArray);
    template <typename T>
    TJSONValue PackedArray(std::span<const T> AValues, TJSONArrayStorage AStorage);
    void* AllocateNumbers(std::size_t ACount, std::size_t ASize);
    TJSONValue PackedArrayAt(const void* ANumbers, std::size_t ACount, TJSONArrayStorage AStorage);
    void* Allocate(std::size_t ABytes, std::size_t AAlignment);
    TJSONValue MakeText(TJSONKind AKind, std::string_view AText);
    template <typename T>
    T* Grow(T* AOld, std::uint32_t ASize, std::uint32_t& ACapacity);

    std::unique_ptr<std::pmr::monotonic_buffer_resource> FArena;
    std::unique_ptr<std::string> FOwnedText;
    std::size_t FAllocated = 0;
    TJSONValue FRoot;
};

} // namespace velodra
