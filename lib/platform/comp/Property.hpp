#pragma once
// One registered property of a class: its name, its kind and type-erased accessors that call the
// class's real getter and setter (so setting a property fires the same change events as code does).
// Classes register their properties with TPropertyRegistrar (PropertyRegistrar.hpp).
#include "platform/comp/Object.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Value.hpp"

#include <any>
#include <functional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

namespace velodra {

enum class TPropertyKind : std::uint8_t {
    Scalar,   // bool, integer, enumeration ordinal, float, string, colour
    Record,   // TPointF, TPoint3D, TVector3D, TQuaternion3D (as a TVector3D x, y, z, w), TMatrix3D, TAlphaColorF
    Object,   // an instance of a framework class, e.g. a TPosition3D point object
    DynArray, // a std::vector of records or scalars, e.g. TPoint3D[]
};

class TPropertyInfo {
public:
    using TValueGetter = std::function<TValue(TObject& AInstance)>;
    using TValueSetter = std::function<void(TObject& AInstance, const TValue& AValue)>;
    using TObjectGetter = std::function<TObject*(TObject& AInstance)>;
    using TObjectSetter = std::function<void(TObject& AInstance, TObject* AValue)>;
    template <class E> using TArrayGetter = std::function<std::vector<E>(TObject& AInstance)>;
    template <class E> using TArraySetter = std::function<void(TObject& AInstance, const std::vector<E>& AValue)>;

    // The declared class of an object property, looked up on use (a class may hold a property of its
    // own type, whose metaclass is not built yet while its properties are registered).
    using TClassGetter = const TMetaClass& (*)();

    // AValueKind: the TValue kind of a scalar or record, the element kind of an array, Empty for an object.
    TPropertyInfo(std::string AName, TPropertyKind AKind, TValueKind AValueKind, const TMetaClass& ADeclaringClass,
                  TClassGetter AObjectClass = nullptr)
        : FName(std::move(AName)), FKind(AKind), FValueKind(AValueKind), FDeclaringClass(&ADeclaringClass),
          FObjectClass(AObjectClass) {}

    const std::string& Name() const { return FName; }
    TPropertyKind Kind() const { return FKind; }
    TValueKind ValueKind() const { return FValueKind; }
    const TMetaClass& DeclaringClass() const { return *FDeclaringClass; }
    const TMetaClass* ObjectClass() const { return FObjectClass ? &FObjectClass() : nullptr; }
    // The names of an enumeration property's values by ordinal; empty for other properties.
    std::span<const std::string_view> EnumerationNames() const { return FEnumerationNames; }
    void SetEnumerationNames(std::span<const std::string_view> ANames) { FEnumerationNames = ANames; }
    bool IsReadable() const;
    bool IsWritable() const;

    // Scalars and records. Reading a value of another kind raises EInvalidCast (through TValue);
    // a read-only property or one of another kind raises Exception. The instance must be of the
    // declaring class (EInvalidCast otherwise).
    TValue GetValue(TObject& AInstance) const;
    void SetValue(TObject& AInstance, const TValue& AValue) const;
    // Object properties (the current instance; nullptr allowed).
    TObject* GetObject(TObject& AInstance) const;
    void SetObject(TObject& AInstance, TObject* AValue) const;
    // Dynamic arrays of E (E must be the registered element type, else EInvalidCast).
    template <class E> std::vector<E> GetArray(TObject& AInstance) const;
    template <class E> void SetArray(TObject& AInstance, const std::vector<E>& AValue) const;

    // Accessors, filled by the registrar.
    void SetValueAccessors(TValueGetter AGetter, TValueSetter ASetter);
    void SetObjectAccessors(TObjectGetter AGetter, TObjectSetter ASetter);
    template <class E> void SetArrayAccessors(TArrayGetter<E> AGetter, TArraySetter<E> ASetter);

private:
    [[noreturn]] void RaiseWrongKind(const char* AOperation) const;
    [[noreturn]] void RaiseReadOnly() const;
    [[noreturn]] void RaiseWrongElementType() const;

    std::string FName;
    TPropertyKind FKind;
    TValueKind FValueKind;
    const TMetaClass* FDeclaringClass;
    TClassGetter FObjectClass;
    std::span<const std::string_view> FEnumerationNames;
    TValueGetter FGetValue;
    TValueSetter FSetValue;
    TObjectGetter FGetObject;
    TObjectSetter FSetObject;
    std::any FGetArray; // TArrayGetter<E>
    std::any FSetArray; // TArraySetter<E>
};

template <class E> std::vector<E> TPropertyInfo::GetArray(TObject& AInstance) const {
    if (FKind != TPropertyKind::DynArray) RaiseWrongKind("GetArray");
    const auto* getter = std::any_cast<TArrayGetter<E>>(&FGetArray);
    if (!getter) RaiseWrongElementType();
    return (*getter)(AInstance);
}

template <class E> void TPropertyInfo::SetArray(TObject& AInstance, const std::vector<E>& AValue) const {
    if (FKind != TPropertyKind::DynArray) RaiseWrongKind("SetArray");
    if (!FSetArray.has_value()) RaiseReadOnly();
    const auto* setter = std::any_cast<TArraySetter<E>>(&FSetArray);
    if (!setter) RaiseWrongElementType();
    (*setter)(AInstance, AValue);
}

template <class E> void TPropertyInfo::SetArrayAccessors(TArrayGetter<E> AGetter, TArraySetter<E> ASetter) {
    FGetArray = std::move(AGetter);
    if (ASetter) FSetArray = std::move(ASetter);
    else FSetArray.reset();
}

} // namespace velodra
