#pragma once
// Dotted property paths ("Position.Point", "RotationAngle.X", "Bone1.Position") resolved on an
// object through its registered properties:
//  - a leading segment that names an object property of the current instance moves to that object;
//  - otherwise, on a scene object, the first child whose name matches the segment (without regard to
//    case) and on which the rest of the path resolves is taken;
//  - the last segment names the property itself.
// A segment that matches neither fails the whole path (nothing is skipped).
#include "platform/comp/Property.hpp"

#include <string_view>

namespace velodra {

class TSceneObject;

// A resolved path: the property and the instance it is read and written on. Cache it as long as
// the objects on the path live: a path through a child belongs to that child (Via, the last child
// passed; nullptr when the path stayed on the object's own properties), which may go on its own.
struct TPropertyTarget {
    TObject* Instance = nullptr;
    const TPropertyInfo* Property = nullptr;
    TSceneObject* Via = nullptr;

    explicit operator bool() const { return Instance && Property; }
    TValue GetValue() const { return Property->GetValue(*Instance); }
    void SetValue(const TValue& AValue) const { Property->SetValue(*Instance, AValue); }
};

// Empty result for an empty or malformed path, or one that does not resolve.
TPropertyTarget ResolvePropertyPath(TObject& AObject, std::string_view APath);

// Read or write through a path; Exception when the path does not resolve, and the errors of
// TPropertyInfo::GetValue/SetValue.
TValue GetPropertyValue(TObject& AObject, std::string_view APath);
void SetPropertyValue(TObject& AObject, std::string_view APath, const TValue& AValue);

} // namespace velodra
