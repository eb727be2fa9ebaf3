#pragma once
// Rules every definition follows in its document form.
//
// Lookup: a member is found by its exact name, and the first member of that name counts. Reads
// never fail on a member that is absent or of another kind: they give the default (usually the
// current value). Numbers for integer fields that are written with a decimal point are rounded,
// ties to even. Compound values (points, colours, matrices) are strings in the text forms of
// KeyValueText.hpp; an absent or empty one leaves the value alone.
#include "defs/CustomDef.hpp"
#include "platform/json/JsonValue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velodra {

// --- reading members ---

// The AOccurrence-th member (0 = first) of that name, or nullptr.
const TJSONValue* FindJSONMember(const TJSONValue& AObject, std::string_view AName, int AOccurrence = 0);
// The member when it is an array / an object, else nullptr.
const TJSONValue* FindJSONArray(const TJSONValue& AObject, std::string_view AName);
const TJSONValue* FindJSONObject(const TJSONValue& AObject, std::string_view AName);

// AItem, an element of the array AArrayName, when it is an object; raises otherwise.
const TJSONValue& ExpectJSONObject(const TJSONValue& AItem, std::string_view AArrayName);

// A string or a number gives its text.
std::string ReadJSONString(const TJSONValue& AObject, std::string_view AName, const std::string& ADefault);
// A number gives its value.
float ReadJSONFloat(const TJSONValue& AObject, std::string_view AName, float ADefault);
// A number gives its integer value (see JSONNumberAsInteger); one that has none gives the default.
std::int64_t ReadJSONInteger(const TJSONValue& AObject, std::string_view AName, std::int64_t ADefault);
// A Boolean gives its value.
bool ReadJSONBool(const TJSONValue& AObject, std::string_view AName, bool ADefault);
// The text of a string member that is not empty; false (AText untouched) otherwise.
bool ReadJSONText(const TJSONValue& AObject, std::string_view AName, std::string& AText);

// A number read as an integer: rounded (ties to even) when its text holds "." or "," or is written
// with an exponent; nothing for other kinds or values outside the 64-bit range.
std::optional<std::int64_t> JSONNumberAsInteger(const TJSONValue& AValue);
// True when the number's text marks it as a floating value ("." or ",").
bool JSONNumberIsFloating(const TJSONValue& AValue);

// An enumeration member stored as its ordinal: the default when absent or not a number; an ordinal
// outside 0..ACount-1 raises, naming the member.
std::int64_t ReadJSONOrdinal(const TJSONValue& AObject, std::string_view AName, std::int64_t ADefault,
                             std::int64_t ACount);
template <typename E> E ReadJSONEnum(const TJSONValue& AObject, std::string_view AName, E ADefault, int ACount) {
    return static_cast<E>(ReadJSONOrdinal(AObject, AName, static_cast<std::int64_t>(ADefault), ACount));
}

// --- writing members ---

// The definition's Id, or null without one.
void AddJSONIdOrNull(TJSONDocument& ADocument, TJSONValue& AObject, std::string_view AName, const TCustomDef* ADef);
// The definition's Id, or an empty string without one.
void AddJSONIdOrEmpty(TJSONDocument& ADocument, TJSONValue& AObject, std::string_view AName, const TCustomDef* ADef);

// --- properties and meta data ---

// One object {"Name", "Value"} per entry, in the map's order.
TJSONValue PropertiesToJSON(TJSONDocument& ADocument, const TProperties& AProperties);
// Clears AProperties and fills it from AArray (elements that are not objects, lack a string "Name"
// or lack "Value" are skipped). Raises for malformed record values (see JSONToRttiValue).
void PropertiesFromJSON(const TJSONValue& AArray, TProperties& AProperties);
TJSONValue RttiValueToJSON(TJSONDocument& ADocument, const TValue& AValue);
// The value a property entry's "Value" stands for; AOwnerClass names the reader in messages.
TValue JSONToRttiValue(const TJSONValue& AValue, const std::string& AOwnerClass = "TCustomDef");

} // namespace velodra
