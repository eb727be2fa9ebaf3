/*
 * Converts between a JSON tree and BSON bytes in both directions with libbson. Writing walks the
 * JSON tree recursively: AppendMembers and AppendItems hand each child to AppendValue, which opens
 * a nested document or array for containers and recurses with the depth plus one. Packed number
 * arrays are streamed through a number reader. Reading mirrors this: ReadContainer counts the
 * elements, allocates the container once and passes each element to ReadElement, which recurses
 * into embedded documents; arrays of doubles and int32 values are first tried as one packed array.
 * Both directions stop at TJSONDocument::MaxDepth and raise exceptions for data the other form
 * cannot hold.
 */
#include "formats/vdm/VdmBson.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/json/JsonNumberReader.hpp"

#include <bson/bson.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace velodra {

namespace {

// Owns a document made with bson_new.
class TBsonDocument {
public:
    // The copy operations are deleted so that exactly one destructor calls bson_destroy on the
    // handle.
    TBsonDocument() : FDocument(bson_new()) {}
    ~TBsonDocument() { bson_destroy(FDocument); }
    TBsonDocument(const TBsonDocument&) = delete;
    TBsonDocument& operator=(const TBsonDocument&) = delete;
    bson_t* Get() const { return FDocument; }

private:
    bson_t* FDocument;
};

// ----- writing -----

void CheckAppended(bool AOk) {
    // libbson's append calls return false when the document would pass its size limit, so every
    // append is routed through here to turn that into an exception.
    if (!AOk) throw Exception("model document too large for BSON (2 GB at most)");
}

void AppendValue(bson_t* ATarget, const char* AKey, int AKeyLength, const TJSONValue& AValue, std::uint32_t ADepth);

void AppendMembers(bson_t* ATarget, const TJSONValue& AObject, std::uint32_t ADepth) {
    for (const TJSONMember& member : AObject.Members()) {
        const std::string_view name = member.Name.Text();
        // BSON keys are NUL-terminated C strings, so a name with an embedded NUL would be cut
        // short; the message shows only the part before the first NUL.
        if (name.find('\0') != std::string_view::npos) {
            throw Exception(Format("member name \"%s\" holds a NUL character and cannot be stored in BSON",
                                   std::string(name.data(), std::strlen(name.data()))));
        }
        // The key length is passed explicitly, so libbson does not need a terminator after name.
        AppendValue(ATarget, name.data(), static_cast<int>(name.size()), member.Value, ADepth);
    }
}

void AppendItems(bson_t* ATarget, const TJSONValue& AArray, std::uint32_t ADepth) {
    // Array keys are the decimal indices. libbson's own helper formats indices above 999 through
    // snprintf, which would cost more than the rest of writing a large vertex array.
    char key[16];
    auto keyOf = [&](std::uint32_t AIndex) {
        // The buffer keeps one byte back for the NUL, and a uint32 index has at most ten digits,
        // so this always fits; index 1234 gives "1234" and a length of 4.
        const auto result = std::to_chars(key, key + sizeof(key) - 1, AIndex);
        *result.ptr = '\0';
        return static_cast<int>(result.ptr - key);
    };
    // Values storage holds full JSON values and goes through AppendValue one by one; any other
    // storage is read as packed numbers below.
    if (AArray.Storage() == TJSONArrayStorage::Values) {
        std::uint32_t index = 0;
        for (const TJSONValue& item : AArray.Items()) AppendValue(ATarget, key, keyOf(index++), item, ADepth);
        return;
    }
    // Packed numbers go in as doubles without a value per item; what has no double (null, a text
    // out of range) takes the general way.
    TJSONNumberReader reader(AArray);
    for (std::uint32_t index = 0; !reader.AtEnd(); ++index) {
        const int keyLength = keyOf(index);
        // The key is formatted before the branch, so both paths write the same index for the item.
        if (const std::optional<double> number = reader.NextDouble()) {
            CheckAppended(bson_append_double(ATarget, key, keyLength, *number));
        } else {
            AppendValue(ATarget, key, keyLength, reader.LastItem(), ADepth);
        }
    }
}

void AppendNumber(bson_t* ATarget, const char* AKey, int AKeyLength, std::string_view AText) {
    const char* first = AText.data();
    const char* last = AText.data() + AText.size();
    double asDouble = 0;
    // Each parse must consume the whole text. Because a double is tried first, "42" is stored as
    // the double 42.0. "1e999" fails as a double with result_out_of_range, then the int32 and
    // int64 parses stop at 'e', so it raises the exception below.
    if (auto r = std::from_chars(first, last, asDouble); r.ec == std::errc() && r.ptr == last) {
        CheckAppended(bson_append_double(ATarget, AKey, AKeyLength, asDouble));
        return;
    }
    std::int32_t asInt32 = 0;
    if (auto r = std::from_chars(first, last, asInt32); r.ec == std::errc() && r.ptr == last) {
        CheckAppended(bson_append_int32(ATarget, AKey, AKeyLength, asInt32));
        return;
    }
    std::int64_t asInt64 = 0;
    if (auto r = std::from_chars(first, last, asInt64); r.ec == std::errc() && r.ptr == last) {
        CheckAppended(bson_append_int64(ATarget, AKey, AKeyLength, asInt64));
        return;
    }
    throw Exception("failed to read number value");
}

void AppendValue(bson_t* ATarget, const char* AKey, int AKeyLength, const TJSONValue& AValue, std::uint32_t ADepth) {
    switch (AValue.Kind()) {
    case TJSONKind::Null: CheckAppended(bson_append_null(ATarget, AKey, AKeyLength)); break;
    case TJSONKind::False: CheckAppended(bson_append_bool(ATarget, AKey, AKeyLength, false)); break;
    case TJSONKind::True: CheckAppended(bson_append_bool(ATarget, AKey, AKeyLength, true)); break;
    case TJSONKind::Number: AppendNumber(ATarget, AKey, AKeyLength, AValue.Text()); break;
    case TJSONKind::String: {
        const std::string_view text = AValue.Text();
        // A longer string cannot be passed as an int length, so the size exception is raised
        // before the cast could overflow.
        if (text.size() > static_cast<std::size_t>(INT32_MAX - 1)) CheckAppended(false);
        CheckAppended(bson_append_utf8(ATarget, AKey, AKeyLength, text.data(), static_cast<int>(text.size())));
        break;
    }
    case TJSONKind::Array:
    case TJSONKind::Object: {
        // The root object is written at depth 1, so a tree can reach MaxDepth - 1 nested levels
        // below it.
        if (ADepth >= TJSONDocument::MaxDepth) {
            throw Exception(Format("model document nested deeper than %d levels", TJSONDocument::MaxDepth));
        }
        // child borrows the parent's buffer until the matching end call, so nothing else may be
        // appended to ATarget in between.
        bson_t child;
        const bool isArray = AValue.IsArray();
        CheckAppended(isArray ? bson_append_array_begin(ATarget, AKey, AKeyLength, &child)
                              : bson_append_document_begin(ATarget, AKey, AKeyLength, &child));
        try {
            if (isArray) {
                AppendItems(&child, AValue, ADepth + 1);
            } else {
                AppendMembers(&child, AValue, ADepth + 1);
            }
        } catch (...) {
            // The parent must be closed before it can be destroyed.
            isArray ? bson_append_array_end(ATarget, &child) : bson_append_document_end(ATarget, &child);
            throw;
        }
        // The end call writes the child's final length into the parent and releases the parent for
        // further appends.
        CheckAppended(isArray ? bson_append_array_end(ATarget, &child) : bson_append_document_end(ATarget, &child));
        break;
    }
    }
}

// ----- reading -----

[[noreturn]] void Corrupt(const char* AWhat) { throw Exception(Format("corrupt BSON data: %s", AWhat)); }

TJSONValue ReadContainer(TJSONDocument& ADocument, bson_iter_t& AIter, bool AIsArray, std::uint32_t ADepth);

TJSONValue ReadElement(TJSONDocument& ADocument, bson_iter_t& AIter, std::uint32_t ADepth) {
    switch (bson_iter_type(&AIter)) {
    case BSON_TYPE_DOUBLE: return TJSONValue::FromBinaryDouble(bson_iter_double(&AIter));
    case BSON_TYPE_INT32: return ADocument.NewNumber(bson_iter_int32(&AIter));
    case BSON_TYPE_INT64: return ADocument.NewNumber(static_cast<std::int64_t>(bson_iter_int64(&AIter)));
    case BSON_TYPE_BOOL: return TJSONDocument::NewBool(bson_iter_bool(&AIter));
    case BSON_TYPE_NULL: return TJSONDocument::NewNull();
    case BSON_TYPE_UTF8: {
        std::uint32_t length = 0;
        const char* text = bson_iter_utf8(&AIter, &length);
        // The third argument true lets a string hold NUL bytes within its length, as JSON strings
        // can.
        if (text == nullptr || !bson_utf8_validate(text, length, true)) Corrupt("string is not valid UTF-8");
        return ADocument.NewString(std::string_view(text, length));
    }
    case BSON_TYPE_DOCUMENT:
    case BSON_TYPE_ARRAY: {
        // Depth counts like the writer's: the root container is read at depth 1.
        if (ADepth >= TJSONDocument::MaxDepth) {
            throw Exception(Format("BSON data nested deeper than %d levels", TJSONDocument::MaxDepth));
        }
        const bool isArray = bson_iter_type(&AIter) == BSON_TYPE_ARRAY;
        bson_iter_t child;
        // Recursing fails when the embedded document's own length prefix does not fit inside the
        // parent.
        if (!bson_iter_recurse(&AIter, &child)) Corrupt("embedded document does not fit its parent");
        return ReadContainer(ADocument, child, isArray, ADepth + 1);
    }
    default:
        throw Exception(Format("unsupported BSON element type 0x%x in model data", static_cast<int>(bson_iter_type(&AIter))));
    }
}

// int64 is left out, because not every 64-bit integer is exact in a double.
bool IsNumberElement(bson_type_t AType) { return AType == BSON_TYPE_DOUBLE || AType == BSON_TYPE_INT32; }

// An array of doubles and 32-bit integers only, read straight into a packed array of doubles (the
// integers are exact in them); nothing for other arrays, and for damaged ones, which are read item
// by item. Every element takes at least 7 bytes (type, a one-digit key, an int32), which bounds the
// room the numbers need.
std::optional<TJSONValue> ReadNumberArray(TJSONDocument& ADocument, const bson_iter_t& AIter) {
    // A copy is probed, so AIter stays at the start for the general path. An empty array, or one
    // whose first item is not a number, returns before anything is allocated.
    bson_iter_t first = AIter;
    if (!bson_iter_next(&first) || !IsNumberElement(bson_iter_type(&first))) return std::nullopt;
    bool numbersOnly = true;
    // A 40-byte array document has 5 bytes of length and closing NUL, so it holds at most (40 - 5)
    // / 7 = 5 elements, and 40 / 7 + 1 = 6 slots cover them.
    const TJSONValue array = ADocument.NewNumberArrayInPlace(AIter.len / 7 + 1, [&](std::span<double> ARoom) {
        std::size_t count = 0;
        bson_iter_t item = AIter;
        while (numbersOnly && bson_iter_next(&item)) {
            const bson_type_t type = bson_iter_type(&item);
            // Running out of room also ends the packed read, and it counts as not numbers only.
            numbersOnly = IsNumberElement(type) && count < ARoom.size();
            if (numbersOnly) ARoom[count++] = type == BSON_TYPE_DOUBLE ? bson_iter_double(&item) : bson_iter_int32(&item);
        }
        // A nonzero err_off means the walk stopped on a damaged element rather than at the end.
        // The general path then reports it.
        numbersOnly = numbersOnly && item.err_off == 0;
        return count;
    });
    if (!numbersOnly) return std::nullopt;
    return array;
}

TJSONValue ReadContainer(TJSONDocument& ADocument, bson_iter_t& AIter, bool AIsArray, std::uint32_t ADepth) {
    if (AIsArray) {
        // On nullopt, AIter is unchanged, because ReadNumberArray only iterated copies.
        if (std::optional<TJSONValue> numbers = ReadNumberArray(ADocument, AIter)) return *numbers;
    }
    // Count first, so that large arrays are allocated once instead of growing.
    std::uint32_t count = 0;
    // The counting loop uses its own copy, so AIter still stands before the first element.
    for (bson_iter_t counter = AIter; bson_iter_next(&counter);) ++count;
    TJSONValue container = AIsArray ? ADocument.NewArray(count) : ADocument.NewObject(count);
    while (bson_iter_next(&AIter)) {
        TJSONValue value = ReadElement(ADocument, AIter, ADepth);
        if (AIsArray) {
            ADocument.Append(container, value);
        } else {
            const char* key = bson_iter_key(&AIter);
            // A key is read up to its NUL, so strlen covers all of it; the false argument rejects
            // NUL within that length.
            if (!bson_utf8_validate(key, std::strlen(key), false)) Corrupt("key is not valid UTF-8");
            ADocument.Add(container, key, value);
        }
    }
    // bson_iter_next returns false both at the end and on damage; only err_off tells them apart.
    if (AIter.err_off != 0) Corrupt(Format("element at offset %d is damaged", static_cast<std::int64_t>(AIter.err_off)).c_str());
    return container;
}

} // namespace

// A BSON document's top level is always a document, so only an object can be the root.
std::string JSONToBSON(const TJSONValue& AObject) {
    if (!AObject.IsObject()) throw EInvalidCast();
    TBsonDocument document;
    AppendMembers(document.Get(), AObject, 1);
    // The bytes are copied out before document's destructor frees the libbson buffer.
    return std::string(reinterpret_cast<const char*>(bson_get_data(document.Get())), document.Get()->len);
}

TJSONDocument BSONToJSON(std::string_view ABytes) {
    bson_t view;
    // bson_init_static wraps ABytes without copying, so ABytes must outlive view and iter during
    // reading.
    if (ABytes.empty() ||
        !bson_init_static(&view, reinterpret_cast<const std::uint8_t*>(ABytes.data()), ABytes.size())) {
        throw Exception("failed to read bson data");
    }
    bson_iter_t iter;
    if (!bson_iter_init(&iter, &view)) throw Exception("failed to read bson data");
    TJSONDocument document;
    // The root is read as an object at depth 1, matching how JSONToBSON writes it.
    document.SetRoot(ReadContainer(document, iter, false, 1));
    return document;
}

} // namespace velodra
