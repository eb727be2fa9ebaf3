/*
 * Checks a property's kind and the presence of an accessor before calling its type-erased
 * accessors, raising Exception with the property and class names otherwise. Scalar and Record
 * properties share the value accessors, and Object properties have their own. Dynamic arrays keep
 * their element-typed accessors in std::any, so GetArray and SetArray must name the registered
 * element type.
 */
#include "platform/comp/Property.hpp"

#include "platform/core/Format.hpp"

namespace velodra {

bool TPropertyInfo::IsReadable() const {
    switch (FKind) {
    case TPropertyKind::Object: return static_cast<bool>(FGetObject);
    case TPropertyKind::DynArray: return FGetArray.has_value();
    // Covers Scalar and Record, which share the value accessors.
    default: return static_cast<bool>(FGetValue);
    }
}

bool TPropertyInfo::IsWritable() const {
    switch (FKind) {
    case TPropertyKind::Object: return static_cast<bool>(FSetObject);
    // SetArrayAccessors resets FSetArray when no setter is given, so has_value reflects
    // writability.
    case TPropertyKind::DynArray: return FSetArray.has_value();
    default: return static_cast<bool>(FSetValue);
    }
}

TValue TPropertyInfo::GetValue(TObject& AInstance) const {
    if (FKind == TPropertyKind::Object || FKind == TPropertyKind::DynArray) RaiseWrongKind("GetValue");
    // A missing getter gets its own message instead of the read-only one used by the setters.
    if (!FGetValue) throw Exception(Format("property \"%s\" of %s cannot be read", FName, FDeclaringClass->ClassName()));
    return FGetValue(AInstance);
}

void TPropertyInfo::SetValue(TObject& AInstance, const TValue& AValue) const {
    if (FKind == TPropertyKind::Object || FKind == TPropertyKind::DynArray) RaiseWrongKind("SetValue");
    if (!FSetValue) RaiseReadOnly();
    FSetValue(AInstance, AValue);
}

TObject* TPropertyInfo::GetObject(TObject& AInstance) const {
    if (FKind != TPropertyKind::Object) RaiseWrongKind("GetObject");
    return FGetObject(AInstance);
}

void TPropertyInfo::SetObject(TObject& AInstance, TObject* AValue) const {
    if (FKind != TPropertyKind::Object) RaiseWrongKind("SetObject");
    if (!FSetObject) RaiseReadOnly();
    FSetObject(AInstance, AValue);
}

void TPropertyInfo::SetValueAccessors(TValueGetter AGetter, TValueSetter ASetter) {
    FGetValue = std::move(AGetter);
    FSetValue = std::move(ASetter);
}

void TPropertyInfo::SetObjectAccessors(TObjectGetter AGetter, TObjectSetter ASetter) {
    FGetObject = std::move(AGetter);
    FSetObject = std::move(ASetter);
}

void TPropertyInfo::RaiseWrongKind(const char* AOperation) const {
    // Indexed by the TPropertyKind ordinal, listed in the enumeration's declaration order.
    static constexpr const char* KindNames[] = {"scalar", "record", "object", "dynamic array"};
    throw Exception(Format("%s: property \"%s\" of %s is a %s property", AOperation, FName,
                           FDeclaringClass->ClassName(), KindNames[static_cast<int>(FKind)]));
}

void TPropertyInfo::RaiseReadOnly() const {
    throw Exception(Format("property \"%s\" of %s is read-only", FName, FDeclaringClass->ClassName()));
}

void TPropertyInfo::RaiseWrongElementType() const {
    // Raised as EInvalidCast, the same type TValue raises for a kind mismatch.
    throw EInvalidCast(Format("property \"%s\" of %s holds elements of another type", FName,
                              FDeclaringClass->ClassName()));
}

} // namespace velodra
