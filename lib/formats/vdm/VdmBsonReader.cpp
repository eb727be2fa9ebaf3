#include "formats/vdm/VdmBson.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/json/Utf8.hpp"

#include <bson/bson.h>

#include <cstring>
#include <optional>
#include <span>

namespace velodra {

namespace {

[[noreturn]] void Corrupt(const char* AWhat) { throw Exception(Format("corrupt BSON data: %s", AWhat)); }

// An array of doubles and 32-bit integers only, read straight into a packed array of doubles (the
// integers are exact in them); nothing for other arrays, and for damaged ones, which are read item
// by item. Vertex arrays hold millions of items: walking them here rather than through libbson's
// iterator, which decodes every element in general, makes reading them several times faster. Every
// element takes at least 6 bytes (type, an empty key's NUL, an int32), which bounds the room the
// numbers need.
std::optional<TJSONValue> ReadNumberArray(TJSONDocument& ADocument, const std::uint8_t* AData, std::uint32_t ALength) {
    // An embedded document: its length, the elements, a closing NUL.
    if (ALength < 5 || AData[ALength - 1] != 0) return std::nullopt;
    const std::uint8_t* const end = AData + ALength - 1;
    if (AData + 4 == end || (AData[4] != BSON_TYPE_DOUBLE && AData[4] != BSON_TYPE_INT32)) return std::nullopt;
    bool numbersOnly = true;
    const TJSONValue array = ADocument.NewNumberArrayInPlace(ALength / 6 + 1, [&](std::span<double> ARoom) {
        std::size_t count = 0;
        for (const std::uint8_t* p = AData + 4; p < end;) {
            const std::uint8_t type = *p++;
            while (p < end && *p != 0) ++p; // the key
            ++p;
            const std::size_t left = p <= end ? static_cast<std::size_t>(end - p) : 0;
            if (type == BSON_TYPE_DOUBLE && left >= 8) {
                std::uint64_t bits;
                std::memcpy(&bits, p, 8);
                bits = BSON_UINT64_FROM_LE(bits);
                std::memcpy(&ARoom[count++], &bits, 8);
                p += 8;
            } else if (type == BSON_TYPE_INT32 && left >= 4) {
                std::uint32_t bits;
                std::memcpy(&bits, p, 4);
                ARoom[count++] = static_cast<std::int32_t>(BSON_UINT32_FROM_LE(bits));
                p += 4;
            } else {
                numbersOnly = false;
                break;
            }
            if (count == ARoom.size() && p < end) {
                numbersOnly = false;
                break;
            }
        }
        return count;
    });
    if (!numbersOnly) return std::nullopt;
    return array;
}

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
        if (text == nullptr || !IsValidUtf8(std::string_view(text, length))) Corrupt("string is not valid UTF-8");
        return ADocument.NewString(std::string_view(text, length));
    }
    case BSON_TYPE_DOCUMENT:
    case BSON_TYPE_ARRAY: {
        if (ADepth >= TJSONDocument::MaxDepth) {
            throw Exception(Format("BSON data nested deeper than %d levels", TJSONDocument::MaxDepth));
        }
        const bool isArray = bson_iter_type(&AIter) == BSON_TYPE_ARRAY;
        if (isArray) {
            std::uint32_t length = 0;
            const std::uint8_t* data = nullptr;
            bson_iter_array(&AIter, &length, &data);
            if (data != nullptr) {
                if (std::optional<TJSONValue> numbers = ReadNumberArray(ADocument, data, length)) return *numbers;
            }
        }
        bson_iter_t child;
        if (!bson_iter_recurse(&AIter, &child)) Corrupt("embedded document does not fit its parent");
        return ReadContainer(ADocument, child, isArray, ADepth + 1);
    }
    default:
        throw Exception(Format("unsupported BSON element type 0x%x in model data", static_cast<int>(bson_iter_type(&AIter))));
    }
}

TJSONValue ReadContainer(TJSONDocument& ADocument, bson_iter_t& AIter, bool AIsArray, std::uint32_t ADepth) {
    // Count first, so that large arrays are allocated once instead of growing.
    std::uint32_t count = 0;
    for (bson_iter_t counter = AIter; bson_iter_next(&counter);) ++count;
    TJSONValue container = AIsArray ? ADocument.NewArray(count) : ADocument.NewObject(count);
    while (bson_iter_next(&AIter)) {
        TJSONValue value = ReadElement(ADocument, AIter, ADepth);
        if (AIsArray) {
            ADocument.Append(container, value);
        } else {
            const char* key = bson_iter_key(&AIter);
            if (!IsValidUtf8(key)) Corrupt("key is not valid UTF-8");
            ADocument.Add(container, key, value);
        }
    }
    if (AIter.err_off != 0) Corrupt(Format("element at offset %d is damaged", static_cast<std::int64_t>(AIter.err_off)).c_str());
    return container;
}

} // namespace

TJSONDocument BSONToJSON(std::string_view ABytes) {
    bson_t view;
    if (ABytes.empty() ||
        !bson_init_static(&view, reinterpret_cast<const std::uint8_t*>(ABytes.data()), ABytes.size())) {
        throw Exception("failed to read bson data");
    }
    bson_iter_t iter;
    if (!bson_iter_init(&iter, &view)) throw Exception("failed to read bson data");
    TJSONDocument document;
    document.SetRoot(ReadContainer(document, iter, false, 1));
    return document;
}

} // namespace velodra
