#pragma once
// JSON text of a value tree: compact (no white space) or indented by two blanks per level.
#include "platform/json/JsonValue.hpp"

#include <string>

namespace velodra {

enum class TJSONTextStyle { Compact, Indented };

// Appends the JSON text of AValue to AOut. Strings are escaped as JSON requires; a string that is
// not valid UTF-8 raises EJSONError (its text could not be read back), as does nesting deeper than
// TJSONDocument::MaxDepth.
void AppendJSONText(const TJSONValue& AValue, TJSONTextStyle AStyle, std::string& AOut);

inline std::string ToJSONText(const TJSONValue& AValue, TJSONTextStyle AStyle = TJSONTextStyle::Compact) {
    std::string text;
    AppendJSONText(AValue, AStyle, text);
    return text;
}

} // namespace velodra
