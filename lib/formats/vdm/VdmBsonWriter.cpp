#include "formats/vdm/VdmBson.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Memory.hpp"
#include "platform/json/JsonNumberReader.hpp"

#include <bson/bson.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace velodra {

namespace {

// Owns a document libbson writes into a std::string, which grows when the document outgrows it.
class TBsonDocument {
public:
    explicit TBsonDocument(std::string& ABytes) : FBytes(ABytes) {
        static constexpr std::uint8_t Empty[5] = {5, 0, 0, 0, 0};
        if (FBytes.size() < sizeof(Empty)) FBytes.resize(sizeof(Empty));
        std::memcpy(FBytes.data(), Empty, sizeof(Empty));
        FBuffer = reinterpret_cast<std::uint8_t*>(FBytes.data());
        FBufferLength = FBytes.size();
        FDocument = bson_new_from_buffer(&FBuffer, &FBufferLength, &Grow, &FBytes);
    }
    // The buffer stays with the string: a document made from a buffer never frees it.
    ~TBsonDocument() { bson_destroy(FDocument); }
    TBsonDocument(const TBsonDocument&) = delete;
    TBsonDocument& operator=(const TBsonDocument&) = delete;
    bson_t* Get() const { return FDocument; }

private:
    // libbson's reallocation hook. It cannot pass on an exception: running out of memory ends the
    // program, as libbson's own allocator does.
    static void* Grow(void*, std::size_t ABytes, void* AContext) noexcept {
        auto& bytes = *static_cast<std::string*>(AContext);
        ResizeLarge(bytes, ABytes);
        return bytes.data();
    }

    std::string& FBytes;
    std::uint8_t* FBuffer = nullptr;
    std::size_t FBufferLength = 0;
    bson_t* FDocument = nullptr;
};

// Bytes of the BSON form of AValue as an element (without type and key), or at most that: numbers
// count as doubles. Sizing the output up front spares growing and copying hundreds of megabytes.
std::size_t BSONValueBytes(const TJSONValue& AValue, std::uint32_t ADepth);

// Bytes of the decimal keys of ACount array items.
std::size_t ArrayKeyBytes(std::size_t ACount) {
    std::size_t total = 0;
    std::size_t width = 1;
    for (std::size_t start = 0, limit = 10; start < ACount; start = limit, limit *= 10, ++width) {
        total += (std::min(ACount, limit) - start) * width;
    }
    return total;
}

std::size_t BSONContainerBytes(const TJSONValue& AValue, std::uint32_t ADepth) {
    if (ADepth > TJSONDocument::MaxDepth) return 0; // the writer reports it
    std::size_t bytes = 5;
    if (AValue.IsObject()) {
        for (const TJSONMember& member : AValue.Members()) {
            bytes += 2 + member.Name.Text().size() + BSONValueBytes(member.Value, ADepth + 1);
        }
        return bytes;
    }
    bytes += 2 * static_cast<std::size_t>(AValue.Count()) + ArrayKeyBytes(AValue.Count());
    if (AValue.Storage() != TJSONArrayStorage::Values) return bytes + 8 * static_cast<std::size_t>(AValue.Count());
    for (const TJSONValue& item : AValue.Items()) bytes += BSONValueBytes(item, ADepth + 1);
    return bytes;
}

std::size_t BSONValueBytes(const TJSONValue& AValue, std::uint32_t ADepth) {
    switch (AValue.Kind()) {
    case TJSONKind::Null: return 0;
    case TJSONKind::False:
    case TJSONKind::True: return 1;
    case TJSONKind::Number: return 8;
    case TJSONKind::String: return 5 + AValue.Text().size();
    case TJSONKind::Array:
    case TJSONKind::Object: return BSONContainerBytes(AValue, ADepth);
    }
    return 0;
}

void CheckAppended(bool AOk) {
    if (!AOk) throw Exception("model document too large for BSON (2 GB at most)");
}

// The decimal keys of array items, counted up in place: "0", "1", ... with the closing NUL.
class TArrayKey {
public:
    const char* Text() const { return FDigits; }
    int Length() const { return FLength; }
    void Next() {
        int i = FLength - 1;
        while (i >= 0 && FDigits[i] == '9') FDigits[i--] = '0';
        if (i >= 0) {
            ++FDigits[i];
            return;
        }
        std::memmove(FDigits + 1, FDigits, static_cast<std::size_t>(FLength) + 1);
        FDigits[0] = '1';
        ++FLength;
    }

private:
    char FDigits[16] = "0";
    int FLength = 1;
};

// Lays a packed array of numbers out as a BSON array document (its length; per item the type, the
// decimal key and a little-endian double; a closing NUL), to be appended in one piece. libbson's
// append per item would cost several times more than the rest of writing a large vertex array.
class TPackedArrayEncoder {
public:
    // The array's bytes, valid until the next call; empty when an item is neither a number with a
    // double nor null (such arrays are written item by item, which reports the cause).
    std::span<const std::uint8_t> Encode(const TJSONValue& AArray) {
        TJSONNumberReader reader(AArray);
        // Every item takes at most a type, ten digits and a NUL, and eight bytes.
        const std::size_t bound = 5 + static_cast<std::size_t>(reader.Count()) * 20;
        if (FBytes.size() < bound) FBytes.resize(bound);
        std::uint8_t* out = FBytes.data() + 4;
        TArrayKey key;
        while (!reader.AtEnd()) {
            const std::optional<double> number = reader.NextDouble();
            if (!number && !reader.LastItem().IsNull()) return {};
            *out++ = number ? BSON_TYPE_DOUBLE : BSON_TYPE_NULL;
            std::memcpy(out, key.Text(), static_cast<std::size_t>(key.Length()) + 1);
            out += key.Length() + 1;
            if (number) {
                const std::uint64_t bits = BSON_UINT64_TO_LE(std::bit_cast<std::uint64_t>(*number));
                std::memcpy(out, &bits, 8);
                out += 8;
            }
            key.Next();
        }
        *out++ = 0;
        const auto length = static_cast<std::size_t>(out - FBytes.data());
        if (length > static_cast<std::size_t>(INT32_MAX)) CheckAppended(false);
        const std::uint32_t lengthBits = BSON_UINT32_TO_LE(static_cast<std::uint32_t>(length));
        std::memcpy(FBytes.data(), &lengthBits, 4);
        return {FBytes.data(), length};
    }

private:
    std::vector<std::uint8_t> FBytes; // reused from array to array
};

// Writes a JSON tree into BSON documents.
class TBsonTreeWriter {
public:
    void Members(bson_t* ATarget, const TJSONValue& AObject, std::uint32_t ADepth) {
        for (const TJSONMember& member : AObject.Members()) {
            const std::string_view name = member.Name.Text();
            if (name.find('\0') != std::string_view::npos) {
                throw Exception(Format("member name \"%s\" holds a NUL character and cannot be stored in BSON",
                                       std::string(name.data(), std::strlen(name.data()))));
            }
            Value(ATarget, name.data(), static_cast<int>(name.size()), member.Value, ADepth);
        }
    }

private:
    void Items(bson_t* ATarget, const TJSONValue& AArray, std::uint32_t ADepth) {
        TArrayKey key;
        for (const TJSONValue& item : AArray.Items()) {
            Value(ATarget, key.Text(), key.Length(), item, ADepth);
            key.Next();
        }
    }

    void Value(bson_t* ATarget, const char* AKey, int AKeyLength, const TJSONValue& AValue, std::uint32_t ADepth) {
        switch (AValue.Kind()) {
        case TJSONKind::Null: CheckAppended(bson_append_null(ATarget, AKey, AKeyLength)); break;
        case TJSONKind::False: CheckAppended(bson_append_bool(ATarget, AKey, AKeyLength, false)); break;
        case TJSONKind::True: CheckAppended(bson_append_bool(ATarget, AKey, AKeyLength, true)); break;
        case TJSONKind::Number: Number(ATarget, AKey, AKeyLength, AValue); break;
        case TJSONKind::String: {
            const std::string_view text = AValue.Text();
            if (text.size() > static_cast<std::size_t>(INT32_MAX - 1)) CheckAppended(false);
            CheckAppended(bson_append_utf8(ATarget, AKey, AKeyLength, text.data(), static_cast<int>(text.size())));
            break;
        }
        case TJSONKind::Array:
            if (AValue.Storage() != TJSONArrayStorage::Values) {
                if (const std::span<const std::uint8_t> bytes = FPacked.Encode(AValue); !bytes.empty()) {
                    bson_t array;
                    if (!bson_init_static(&array, bytes.data(), bytes.size())) CheckAppended(false);
                    CheckAppended(bson_append_array(ATarget, AKey, AKeyLength, &array));
                    break;
                }
            }
            [[fallthrough]];
        case TJSONKind::Object: Container(ATarget, AKey, AKeyLength, AValue, ADepth); break;
        }
    }

    void Container(bson_t* ATarget, const char* AKey, int AKeyLength, const TJSONValue& AValue, std::uint32_t ADepth) {
        if (ADepth >= TJSONDocument::MaxDepth) {
            throw Exception(Format("model document nested deeper than %d levels", TJSONDocument::MaxDepth));
        }
        bson_t child;
        const bool isArray = AValue.IsArray();
        CheckAppended(isArray ? bson_append_array_begin(ATarget, AKey, AKeyLength, &child)
                              : bson_append_document_begin(ATarget, AKey, AKeyLength, &child));
        try {
            if (isArray) {
                Items(&child, AValue, ADepth + 1);
            } else {
                Members(&child, AValue, ADepth + 1);
            }
        } catch (...) {
            // The parent must be closed before it can be destroyed.
            isArray ? bson_append_array_end(ATarget, &child) : bson_append_document_end(ATarget, &child);
            throw;
        }
        CheckAppended(isArray ? bson_append_array_end(ATarget, &child) : bson_append_document_end(ATarget, &child));
    }

    static void Number(bson_t* ATarget, const char* AKey, int AKeyLength, const TJSONValue& ANumber) {
        if (const std::optional<double> number = ANumber.NumberAsDouble()) {
            CheckAppended(bson_append_double(ATarget, AKey, AKeyLength, *number));
        } else if (const std::optional<std::int64_t> integer = ANumber.NumberAsInt64()) {
            CheckAppended(*integer >= INT32_MIN && *integer <= INT32_MAX
                              ? bson_append_int32(ATarget, AKey, AKeyLength, static_cast<std::int32_t>(*integer))
                              : bson_append_int64(ATarget, AKey, AKeyLength, *integer));
        } else {
            throw Exception("failed to read number value");
        }
    }

    TPackedArrayEncoder FPacked;
};

} // namespace

std::string JSONToBSON(const TJSONValue& AObject) {
    if (!AObject.IsObject()) throw EInvalidCast();
    std::string bytes;
    ResizeLarge(bytes, std::min<std::size_t>(BSONContainerBytes(AObject, 1), INT32_MAX));
    std::uint32_t length = 0;
    {
        TBsonDocument document(bytes);
        TBsonTreeWriter().Members(document.Get(), AObject, 1);
        length = document.Get()->len;
    }
    bytes.resize(length);
    return bytes;
}

} // namespace velodra
