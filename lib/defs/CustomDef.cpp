/*
 * Implements the value map as a list searched by exact key, and the base definition's name, size
 * estimate and document form. The typed tag getters of TMetaDef return an empty string, 0, 0.0 or
 * false for a missing tag, and otherwise convert through TValue.
 */
#include "defs/CustomDef.hpp"

#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>

namespace velodra {

bool TValueMap::ContainsKey(const std::string& AKey) const {
    // Each lookup is a linear scan, so its cost grows with the number of entries.
    return std::any_of(FItems.begin(), FItems.end(), [&](const Entry& e) { return e.first == AKey; });
}

TValue TValueMap::Get(const std::string& AKey) const {
    TValue value;
    // A missing key leaves value default-constructed, which is the result returned.
    TryGetValue(AKey, value);
    return value;
}

bool TValueMap::TryGetValue(const std::string& AKey, TValue& AValue) const {
    for (const Entry& e : FItems) {
        if (e.first == AKey) {
            AValue = e.second;
            return true;
        }
    }
    return false;
}

void TValueMap::Set(const std::string& AKey, TValue AValue) {
    for (Entry& e : FItems) {
        if (e.first == AKey) {
            e.second = std::move(AValue);
            return;
        }
    }
    // A new key goes to the end, which keeps the insertion order.
    FItems.emplace_back(AKey, std::move(AValue));
}

bool TValueMap::Remove(const std::string& AKey) {
    const auto it = std::find_if(FItems.begin(), FItems.end(), [&](const Entry& e) { return e.first == AKey; });
    if (it == FItems.end()) return false;
    // Erasing keeps the remaining entries in their order.
    FItems.erase(it);
    return true;
}

std::int64_t TValueMap::GetSize() const {
    std::int64_t size = static_cast<std::int64_t>(sizeof(TValueMap));
    for (const Entry& e : FItems) {
        // Each entry counts its pair size plus two bytes per UTF-16 unit of its name, and only
        // string values add their text: name "Title" with value "Cube" adds sizeof(Entry) + 10 +
        // 8.
        size += static_cast<std::int64_t>(sizeof(Entry)) + 2 * static_cast<std::int64_t>(Utf16Length(e.first));
        if (const auto* text = std::get_if<std::string>(&e.second.Data())) {
            size += 2 * static_cast<std::int64_t>(Utf16Length(*text));
        }
    }
    return size;
}

std::string TCustomDef::QualifiedClassName() const { return std::string("Velodra.DefTypes.") + ClassName(); }

std::int64_t TCustomDef::GetSize() const {
    // InstanceSize comes from the most derived class through VELODRA_DEF_CLASS, so the estimate
    // uses the real object's size.
    return InstanceSize() + 2 * static_cast<std::int64_t>(Utf16Length(Id));
}

void* TCustomDef::GetAssetsPackage() {
    // A class that does not override this raises an Exception that names the class.
    throw Exception(Format("TODO: override TCustomDef.GetAssetsPackage() in %s", ClassName()));
}

TJSONValue TCustomDef::ToJSON(TJSONDocument& ADocument) const {
    TJSONValue object = ADocument.NewObject();
    ADocument.AddString(object, "Type", QualifiedClassName());
    ADocument.AddString(object, "Id", Id);
    return object;
}

void TCustomDef::FromJSON(TModelDef* /*AModel*/, const TJSONValue& AValue) {
    // A string or a number gives its text; anything else keeps the current id.
    if (const TJSONValue* id = AValue.Find("Id"); id != nullptr && (id->IsString() || id->IsNumber())) {
        Id = std::string(id->Text());
    }
}

// The base reads no references, so it always reports that nothing is left.
bool TCustomDef::LateResolveFromJSON(TModelDef* /*AModel*/, const TJSONValue& /*AValue*/) { return true; }

std::string TMetaDef::GetTagAsString(const std::string& AName) const {
    TValue v;
    // A present tag is converted by TValue, whatever type it was stored with.
    return Tags.TryGetValue(AName, v) ? v.AsString() : std::string();
}

std::int64_t TMetaDef::GetTagAsInt(const std::string& AName) const {
    TValue v;
    return Tags.TryGetValue(AName, v) ? v.AsInt64() : 0;
}

double TMetaDef::GetTagAsFloat(const std::string& AName) const {
    TValue v;
    return Tags.TryGetValue(AName, v) ? v.AsFloat() : 0.0;
}

bool TMetaDef::GetTagAsBool(const std::string& AName) const {
    TValue v;
    return Tags.TryGetValue(AName, v) ? v.AsBoolean() : false;
}

std::int64_t TMetaDef::GetSize() const { return TCustomDef::GetSize() + Tags.GetSize(); }

} // namespace velodra
