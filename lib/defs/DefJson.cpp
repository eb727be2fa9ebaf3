/*
 * Converts between JSON values and the definition layer's values. Typed member readers fall back
 * to a default when a member is missing or has the wrong kind, and two writers store a
 * definition's id. A two-way mapping links TValue and JSON. Scalars map to JSON scalars, and
 * records become objects with a "RecordType" name and a "Value" array whose length RecordShapes
 * fixes. RttiValueToJSON writes them, and JSONToRttiValue reads them back through RecordFromJSON.
 * PropertiesToJSON and PropertiesFromJSON apply this to a whole property set, stored as an array
 * of Name/Value objects.
 */
#include "defs/DefJson.hpp"

#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"
#include "platform/json/JsonNumberReader.hpp"
#include "platform/json/JsonText.hpp"

#include <array>
#include <cmath>

namespace velodra {

// --- reading members -------------------------------------------------------------------------------

const TJSONValue* FindJSONMember(const TJSONValue& AObject, std::string_view AName, int AOccurrence) {
    // Non-objects have no members. AOccurrence counts down on each name match, so 0 returns the
    // first match and 1 the second. With two "Mesh" members and AOccurrence 1, the second one's
    // value is returned.
    if (!AObject.IsObject()) return nullptr;
    for (const TJSONMember& member : AObject.Members()) {
        if (member.Name.Text() == AName && AOccurrence-- == 0) return &member.Value;
    }
    return nullptr;
}

const TJSONValue* FindJSONArray(const TJSONValue& AObject, std::string_view AName) {
    // Null when the member is missing or is not an array.
    const TJSONValue* value = AObject.Find(AName);
    return value && value->IsArray() ? value : nullptr;
}

const TJSONValue* FindJSONObject(const TJSONValue& AObject, std::string_view AName) {
    // Null when the member is missing or is not an object.
    const TJSONValue* value = AObject.Find(AName);
    return value && value->IsObject() ? value : nullptr;
}

const TJSONValue& ExpectJSONObject(const TJSONValue& AItem, std::string_view AArrayName) {
    // Throws with the array's name and the kind found. Otherwise it returns the same value, so
    // callers can use the result in place.
    if (!AItem.IsObject()) {
        throw Exception(Format("invalid json value in \"%s\" - object expected, but %s found", std::string(AArrayName),
                               AItem.KindName()));
    }
    return AItem;
}

std::string ReadJSONString(const TJSONValue& AObject, std::string_view AName, const std::string& ADefault) {
    const TJSONValue* value = AObject.Find(AName);
    // A number is accepted too and comes back as its text. Any other kind, or a missing member,
    // gives ADefault.
    if (value && (value->IsString() || value->IsNumber())) return std::string(value->Text());
    return ADefault;
}

float ReadJSONFloat(const TJSONValue& AObject, std::string_view AName, float ADefault) {
    const TJSONValue* value = AObject.Find(AName);
    // ADefault also covers a number that NumberAsFloat cannot produce.
    if (!value || !value->IsNumber()) return ADefault;
    const std::optional<float> number = value->NumberAsFloat();
    return number ? *number : ADefault;
}

bool JSONNumberIsFloating(const TJSONValue& AValue) {
    const std::string_view text = AValue.Text();
    // Decided from the text alone: a '.' or ',' makes it floating. "2.0" is floating, while "2"
    // and "2e3" are not.
    return AValue.IsNumber() && text.find_first_of(".,") != std::string_view::npos;
}

std::optional<std::int64_t> JSONNumberAsInteger(const TJSONValue& AValue) { return AValue.NumberAsRoundedInt64(); }

std::int64_t ReadJSONInteger(const TJSONValue& AObject, std::string_view AName, std::int64_t ADefault) {
    const TJSONValue* value = AObject.Find(AName);
    if (!value) return ADefault;
    // ADefault covers a missing member and any value NumberAsRoundedInt64 cannot convert.
    return JSONNumberAsInteger(*value).value_or(ADefault);
}

bool ReadJSONBool(const TJSONValue& AObject, std::string_view AName, bool ADefault) {
    const TJSONValue* value = AObject.Find(AName);
    // Only a real JSON boolean counts. The string "true" or a number gives ADefault.
    return value && value->IsBool() ? value->IsTrue() : ADefault;
}

bool ReadJSONText(const TJSONValue& AObject, std::string_view AName, std::string& AText) {
    const TJSONValue* value = AObject.Find(AName);
    // Returns false and leaves AText untouched for a missing member, a non-string or an empty
    // string.
    if (!value || !value->IsString() || value->Text().empty()) return false;
    AText = std::string(value->Text());
    return true;
}

std::int64_t ReadJSONOrdinal(const TJSONValue& AObject, std::string_view AName, std::int64_t ADefault,
                             std::int64_t ACount) {
    // The default is range-checked too. With ACount 3 only 0..2 pass: a stored 3 throws "ordinal
    // 0..2 expected", and so does a missing member whose ADefault lies outside 0..2.
    const std::int64_t ordinal = ReadJSONInteger(AObject, AName, ADefault);
    if (ordinal < 0 || ordinal >= ACount) {
        throw Exception(Format("invalid value %d for \"%s\" - ordinal 0..%d expected", ordinal, std::string(AName),
                               ACount - 1));
    }
    return ordinal;
}

// --- writing members -------------------------------------------------------------------------------

void AddJSONIdOrNull(TJSONDocument& ADocument, TJSONValue& AObject, std::string_view AName, const TCustomDef* ADef) {
    // A missing definition is written as JSON null.
    ADocument.Add(AObject, AName, ADef ? ADocument.NewString(ADef->Id) : ADocument.NewNull());
}

void AddJSONIdOrEmpty(TJSONDocument& ADocument, TJSONValue& AObject, std::string_view AName, const TCustomDef* ADef) {
    // A missing definition is written as an empty string instead of null.
    ADocument.AddString(AObject, AName, ADef ? std::string_view(ADef->Id) : std::string_view());
}

// --- property values -------------------------------------------------------------------------------

namespace {

// Takes values that are already built, for records whose elements are integers. FloatsRecord below
// does the same from plain floats. Both yield {"RecordType": AType, "Value": [...]}.
TJSONValue RecordToJSON(TJSONDocument& ADocument, const char* AType, std::initializer_list<TJSONValue> AItems) {
    TJSONValue items = ADocument.NewArray(static_cast<std::uint32_t>(AItems.size()));
    for (const TJSONValue& item : AItems) ADocument.Append(items, item);
    TJSONValue record = ADocument.NewObject(2);
    ADocument.AddString(record, "RecordType", AType);
    ADocument.Add(record, "Value", items);
    return record;
}

TJSONValue FloatsRecord(TJSONDocument& D, const char* AType, std::initializer_list<float> AValues) {
    TJSONValue items = D.NewArray(static_cast<std::uint32_t>(AValues.size()));
    for (float v : AValues) D.Append(items, D.NewNumber(v));
    TJSONValue record = D.NewObject(2);
    D.AddString(record, "RecordType", AType);
    D.Add(record, "Value", items);
    return record;
}

// The element counts a record's "Value" array must have.
struct TRecordShape {
    const char* Name;
    std::uint32_t Count;
};
// These counts are checked before any element is read. For example, TMatrix is 3 x 3 = 9 and
// TMatrix3D is 4 x 4 = 16.
constexpr std::array<TRecordShape, 8> RecordShapes = {{{"TPoint", 2},
                                                       {"TPointF", 2},
                                                       {"TPoint3D", 3},
                                                       {"TVector3D", 4},
                                                       {"TMatrix", 9},
                                                       {"TMatrix3D", 16},
                                                       {"TAlphaColor", 4},
                                                       {"TAlphaColorF", 4}}};

// Record elements that must be whole numbers; AMax bounds them (bytes of a colour).
std::vector<std::int64_t> IntegerElements(const TJSONValue& AItems, const char* AType, std::int64_t AMin,
                                          std::int64_t AMax) {
    std::vector<std::int64_t> values;
    for (const TJSONValue& item : AItems.Items()) {
        // An element whose text holds '.' or ',' is rejected even when whole. So 255.0 in a colour
        // throws, while 255 passes. Values outside AMin..AMax throw the same way.
        const std::optional<std::int64_t> value = JSONNumberIsFloating(item) ? std::nullopt : item.NumberAsInt64();
        if (!value || *value < AMin || *value > AMax) {
            throw Exception(Format("TCustomDef.JSONToRttiValue(%s) - unexpected value found \"%s\"", AType,
                                   ToJSONText(AItems)));
        }
        values.push_back(*value);
    }
    return values;
}

TValue RecordFromJSON(const std::string& AType, const TJSONValue& AObject, const std::string& AOwnerClass) {
    if (AType == "TUBOUniformDef") {
        // No run-time record of that kind exists in the definition layer: its text keeps every member.
        return TValue(ToJSONText(AObject));
    }
    const TJSONValue* items = AObject.Find("Value");
    if (!items) throw Exception(Format("Missing value in RecordType \"%s\" in JSONToRttiValue of %s", AType, AOwnerClass));
    const TRecordShape* shape = nullptr;
    for (const TRecordShape& s : RecordShapes) {
        // Lookup is by exact name. A type missing from RecordShapes throws below.
        if (AType == s.Name) shape = &s;
    }
    if (!shape) throw Exception(Format("Unsupported RecordType \"%s\" found in JSONToRttiValue of %s", AType, AOwnerClass));
    // Must be an array of exactly the shape's count, and every item must be a number. A TPoint3D
    // with [1, 2] throws here.
    bool numbers = items->IsArray() && items->Count() == shape->Count;
    if (numbers) {
        for (const TJSONValue& item : items->Items()) numbers = numbers && item.IsNumber();
    }
    if (!numbers) {
        throw Exception(Format("Unexpected value type in RecordType \"%s\" found in JSONToRttiValue of %s", AType,
                               AOwnerClass));
    }
    if (AType == "TPoint") {
        const auto v = IntegerElements(*items, "TPoint", INT32_MIN, INT32_MAX);
        return TValue(TPointF(static_cast<float>(v[0]), static_cast<float>(v[1])));
    }
    if (AType == "TAlphaColor") {
        const auto v = IntegerElements(*items, "TAlphaColor", 0, 255);
        // Elements 0, 1 and 2 go to bits 16, 8 and 0, and element 3 to the top byte, mirroring the
        // writer's order. [1, 2, 3, 4] packs to 0x04010203.
        return TValue::FromAlphaColor(static_cast<TAlphaColor>(v[3] << 24 | v[0] << 16 | v[1] << 8 | v[2]));
    }
    // Elements the reader cannot read as float become 0.
    std::array<float, 16> f{};
    TJSONNumberReader reader(*items);
    for (std::uint32_t i = 0; i < shape->Count; ++i) f[i] = reader.NextFloat().value_or(0.0f);
    if (AType == "TPointF") return TValue(TPointF(f[0], f[1]));
    if (AType == "TPoint3D") return TValue(TPoint3D(f[0], f[1], f[2]));
    if (AType == "TVector3D") return TValue(TVector3D(f[0], f[1], f[2], f[3]));
    if (AType == "TAlphaColorF") return TValue(TAlphaColorF(f[0], f[1], f[2], f[3]));
    // Row-major: element i goes to row i / cols and column i % cols. In a TMatrix3D, element 6
    // goes to row 1, column 2, matching the order RttiValueToJSON writes.
    TMatrix3D m;
    if (AType == "TMatrix") {
        // A 3 x 3 matrix keeps its place in the top-left corner of the identity.
        for (int i = 0; i < 9; ++i) m(i / 3, i % 3) = f[static_cast<std::size_t>(i)];
    } else {
        for (int i = 0; i < 16; ++i) m(i / 4, i % 4) = f[static_cast<std::size_t>(i)];
    }
    return TValue(m);
}

} // namespace

TJSONValue RttiValueToJSON(TJSONDocument& ADocument, const TValue& AValue) {
    TJSONDocument& D = ADocument;
    // Visits the TValue variant. The static_assert in the last branch makes any alternative not
    // handled above fail to compile.
    return std::visit(
        [&](const auto& v) -> TJSONValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return D.NewNull();
            } else if constexpr (std::is_same_v<T, bool>) {
                return D.NewBool(v);
            } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
                return D.NewNumber(static_cast<std::int64_t>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                return D.NewNumber(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return D.NewString(v);
            } else if constexpr (std::is_same_v<T, TPointF>) {
                return FloatsRecord(D, "TPointF", {v.X, v.Y});
            } else if constexpr (std::is_same_v<T, TPoint3D>) {
                return FloatsRecord(D, "TPoint3D", {v.X, v.Y, v.Z});
            } else if constexpr (std::is_same_v<T, TVector3D>) {
                return FloatsRecord(D, "TVector3D", {v.X, v.Y, v.Z, v.W});
            } else if constexpr (std::is_same_v<T, TAlphaColorF>) {
                return FloatsRecord(D, "TAlphaColorF", {v.R, v.G, v.B, v.A});
            } else if constexpr (std::is_same_v<T, TAlphaColorValue>) {
                // Bytes are written from bits 16, 8 and 0 first and the top byte last, the order
                // RecordFromJSON unpacks.
                const TAlphaColor c = v.Value;
                return RecordToJSON(D, "TAlphaColor",
                                    {D.NewNumber(std::int64_t{c >> 16 & 0xFF}), D.NewNumber(std::int64_t{c >> 8 & 0xFF}),
                                     D.NewNumber(std::int64_t{c & 0xFF}), D.NewNumber(std::int64_t{c >> 24 & 0xFF})});
            } else if constexpr (std::is_same_v<T, TPoint>) {
                // Written as integers so that reading back passes IntegerElements.
                return RecordToJSON(D, "TPoint", {D.NewNumber(std::int64_t{v.X}), D.NewNumber(std::int64_t{v.Y})});
            } else if constexpr (std::is_same_v<T, TMatrix>) {
                return FloatsRecord(D, "TMatrix",
                                    {v(0, 0), v(0, 1), v(0, 2), v(1, 0), v(1, 1), v(1, 2), v(2, 0), v(2, 1), v(2, 2)});
            } else {
                static_assert(std::is_same_v<T, TMatrix3D>);
                TJSONValue items = D.NewArray(16);
                for (int i = 0; i < 16; ++i) D.Append(items, D.NewNumber(v(i / 4, i % 4)));
                TJSONValue record = D.NewObject(2);
                D.AddString(record, "RecordType", "TMatrix3D");
                D.Add(record, "Value", items);
                return record;
            }
        },
        AValue.Data());
}

TValue JSONToRttiValue(const TJSONValue& AValue, const std::string& AOwnerClass) {
    switch (AValue.Kind()) {
    case TJSONKind::Number:
        // Floating text becomes double. A whole number becomes int32 when it fits and int64
        // otherwise, so 3000000000 yields int64. If rounding fails, it falls back to double.
        if (JSONNumberIsFloating(AValue)) return TValue(AValue.NumberAsDouble().value_or(0.0));
        if (const auto integer = JSONNumberAsInteger(AValue)) {
            if (*integer >= INT32_MIN && *integer <= INT32_MAX) return TValue(static_cast<std::int32_t>(*integer));
            return TValue(*integer);
        }
        return TValue(AValue.NumberAsDouble().value_or(0.0));
    case TJSONKind::True:
    case TJSONKind::False: return TValue(AValue.IsTrue());
    case TJSONKind::String: return TValue(std::string(AValue.Text()));
    case TJSONKind::Null: return TValue();
    case TJSONKind::Object:
        // Only an object with a string "RecordType" is read as a record. Other objects and all
        // arrays are kept as their JSON text.
        if (const TJSONValue* type = AValue.Find("RecordType"); type && type->IsString()) {
            return RecordFromJSON(std::string(type->Text()), AValue, AOwnerClass);
        }
        return TValue(ToJSONText(AValue));
    case TJSONKind::Array: return TValue(ToJSONText(AValue));
    }
    // Reached only for a kind outside the switch, which yields an empty value.
    return TValue();
}

TJSONValue PropertiesToJSON(TJSONDocument& ADocument, const TProperties& AProperties) {
    // The array is sized to the property count up front. Each entry becomes {"Name", "Value"} in
    // the set's iteration order.
    TJSONValue array = ADocument.NewArray(static_cast<std::uint32_t>(AProperties.Count()));
    for (const auto& [name, value] : AProperties) {
        TJSONValue entry = ADocument.NewObject(2);
        ADocument.AddString(entry, "Name", name);
        ADocument.Add(entry, "Value", RttiValueToJSON(ADocument, value));
        ADocument.Append(array, entry);
    }
    return array;
}

void PropertiesFromJSON(const TJSONValue& AArray, TProperties& AProperties) {
    // The set is cleared first, so it ends up holding only what the array provides. Non-object
    // entries, and entries without a string Name or without a Value, are skipped without error.
    // Names are trimmed.
    AProperties.Clear();
    for (const TJSONValue& entry : AArray.Items()) {
        if (!entry.IsObject()) continue;
        const TJSONValue* name = entry.Find("Name");
        const TJSONValue* value = entry.Find("Value");
        if (!name || !name->IsString() || !value) continue;
        AProperties.Set(Trim(name->Text()), JSONToRttiValue(*value));
    }
}

} // namespace velodra
