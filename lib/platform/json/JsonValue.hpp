#pragma once
// The JSON object model: objects keep their members in order and keep every member of a repeated
// name; a number keeps the text it was read or written with, so readers can ask whether it was
// written with a decimal point and writers reproduce it unchanged.
//
// Values are small handles into the memory of the TJSONDocument that made them. A document owns
// everything built in it and frees it all at once; values never outlive their document. Build a
// tree with the document's factory functions and its Add/Append, then hand the root to the writer.
#include "platform/core/Exceptions.hpp"

#include <cstdint>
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

struct TJSONMember;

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
    std::span<const TJSONValue> Items() const;
    std::span<const TJSONMember> Members() const;
    // The first member of exactly that name, or null when there is none or this is no object.
    const TJSONValue* Find(std::string_view AName) const;

    // Number text parsed as a double or a signed 64-bit integer; nothing when the text is no such
    // number (an integer text out of range included) or the value is not a number.
    std::optional<double> NumberAsDouble() const;
    std::optional<float> NumberAsFloat() const;
    std::optional<std::int64_t> NumberAsInt64() const;

private:
    friend class TJSONDocument;
    friend class TJSONTreeBuilder;

    static constexpr std::uint32_t InlineCapacity = 16;

    // Out-of-line storage: text characters, array items or object members, and for arrays and
    // objects the number of slots allocated (they grow by doubling).
    struct THeap {
        const void* Data;
        std::uint32_t Capacity;
    };
    union {
        THeap FHeap = {nullptr, 0};
        char FInline[InlineCapacity]; // text of up to 16 bytes
    };
    // Characters of a text, items of an array, members of an object.
    std::uint32_t FSize = 0;
    TJSONKind FKind = TJSONKind::Null;
    bool FIsInline = false;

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

    // Appends a member (no check for an existing name) or an item; the object or array may grow.
    void Add(TJSONValue& AObject, std::string_view AName, TJSONValue AValue);
    void Append(TJSONValue& AArray, TJSONValue AValue) {
        // Large arrays are appended to millions of times: the common case stays inline.
        if (AArray.FKind == TJSONKind::Array && AArray.FSize < AArray.FHeap.Capacity) {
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

    void AppendGrowing(TJSONValue& AArray, TJSONValue AValue);
    void* Allocate(std::size_t ABytes, std::size_t AAlignment);
    TJSONValue MakeText(TJSONKind AKind, std::string_view AText);
    template <typename T>
    T* Grow(T* AOld, std::uint32_t ASize, std::uint32_t& ACapacity);

    std::unique_ptr<std::pmr::monotonic_buffer_resource> FArena;
    std::size_t FAllocated = 0;
    TJSONValue FRoot;
};

} // namespace velodra
