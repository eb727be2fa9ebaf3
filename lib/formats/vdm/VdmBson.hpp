#pragma once
// BSON form of a JSON document tree, as the model package file stores it.
#include "platform/json/JsonValue.hpp"

#include <string>
#include <string_view>

namespace velodra {

// The BSON bytes of a JSON object, keys in the object's order. A number is stored as a double when
// its text reads as one, else as int32, else as int64 ("failed to read number value" when none fits).
std::string JSONToBSON(const TJSONValue& AObject);

// A JSON tree built from one BSON document occupying all of ABytes. Raises "failed to read bson data"
// when ABytes is no such document; corrupt elements, strings that are not UTF-8, element types that
// have no JSON form and nesting deeper than TJSONDocument::MaxDepth raise a message that names them.
// A double is given back the text of an integer when it holds one exactly.
TJSONDocument BSONToJSON(std::string_view ABytes);

} // namespace velodra
