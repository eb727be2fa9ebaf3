/*
 * Builds TPropertyInfo entries from typed getters and setters. Add inspects the getter's result
 * type at compile time and picks object, dynamic-array or value accessors. It wraps the typed
 * callables in lambdas that take a TObject, down-cast it to C through Cast, and convert values
 * through TPropertyValueTraits. Each lambda captures the metaclass pointer and the property name
 * for its error messages. The finished info is handed to the metaclass with AddProperty, so no
 * accessor refers back to the registrar itself.
 */
#pragma once
// Registration of a class's properties. A class declares
//     static void RegisterProperties(TPropertyRegistrar<TMyClass>& R);
// (public) and VELODRA_IMPLEMENT_CLASS calls it once, when its metaclass is built:
//     R.Add("Visible", &TMyClass::Visible, &TMyClass::SetVisible);
//     R.Add("Position", [](TMyClass& c) { return &c.Position(); }, nullptr);   // read-only object
// Getters and setters are anything std::invoke can call on the instance: member functions or lambdas.
// The kind follows from the getter's type: a pointer to (or reference of) a framework object is an
// object property, std::vector<E> a dynamic array, a record type a record, anything else a scalar.
#include "platform/comp/Property.hpp"
#include "platform/core/EnumerationNames.hpp"
#include "platform/core/Format.hpp"
#include "platform/math/Math3D.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace velodra {

namespace detail {

// How a C++ value type maps onto the property kinds and TValue.
template <class T, class = void> struct TPropertyValueTraits; // undefined: the type cannot be a property

// Traits for types TValue holds natively: the TValue constructor converts one way and AsType<T>
// the other, while each specialisation supplies the kind and the value kind.
template <class T, TPropertyKind AKind, TValueKind AValueKind> struct TDirectValueTraits {
    static constexpr TPropertyKind Kind = AKind;
    static constexpr TValueKind ValueKind = AValueKind;
    static TValue ToValue(const T& AValue) { return TValue(AValue); }
    static T FromValue(const TValue& AValue) { return AValue.AsType<T>(); }
};

template <> struct TPropertyValueTraits<bool> : TDirectValueTraits<bool, TPropertyKind::Scalar, TValueKind::Boolean> {};
template <> struct TPropertyValueTraits<std::string>
    : TDirectValueTraits<std::string, TPropertyKind::Scalar, TValueKind::String> {};
template <> struct TPropertyValueTraits<TAlphaColorValue>
    : TDirectValueTraits<TAlphaColorValue, TPropertyKind::Scalar, TValueKind::AlphaColor> {};
template <> struct TPropertyValueTraits<TPointF> : TDirectValueTraits<TPointF, TPropertyKind::Record, TValueKind::PointF> {};
template <> struct TPropertyValueTraits<TPoint3D>
    : TDirectValueTraits<TPoint3D, TPropertyKind::Record, TValueKind::Point3D> {};
template <> struct TPropertyValueTraits<TVector3D>
    : TDirectValueTraits<TVector3D, TPropertyKind::Record, TValueKind::Vector3D> {};
template <> struct TPropertyValueTraits<TMatrix3D>
    : TDirectValueTraits<TMatrix3D, TPropertyKind::Record, TValueKind::Matrix3D> {};
template <> struct TPropertyValueTraits<TAlphaColorF>
    : TDirectValueTraits<TAlphaColorF, TPropertyKind::Record, TValueKind::AlphaColorF> {};

// Every floating type travels as a double, so a double read back into a float property is rounded
// by the cast.
template <class T> struct TPropertyValueTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr TPropertyKind Kind = TPropertyKind::Scalar;
    static constexpr TValueKind ValueKind = TValueKind::Float;
    static TValue ToValue(T AValue) { return TValue(static_cast<double>(AValue)); }
    static T FromValue(const TValue& AValue) { return static_cast<T>(AValue.AsFloat()); }
};

// Integers travel as Int32 when they fit, else as Int64; a value outside T's range is refused.
template <class T> struct TPropertyValueTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    // Narrow covers the 8- and 16-bit types (signed or not) and the signed 32-bit type.
    // std::uint32_t and the 64-bit types go as Int64, so std::uint16_t maps to Int32 but
    // std::uint32_t maps to Int64.
    static constexpr bool Narrow = sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>);
    static constexpr TPropertyKind Kind = TPropertyKind::Scalar;
    static constexpr TValueKind ValueKind = Narrow ? TValueKind::Int32 : TValueKind::Int64;
    static TValue ToValue(T AValue) {
        if constexpr (Narrow) return TValue(static_cast<std::int32_t>(AValue));
        else return TValue(static_cast<std::int64_t>(AValue));
    }
    // Every integer is read through AsInt64 and checked against T's range before the cast, so
    // writing 300 to a std::uint8_t property throws instead of wrapping to 44.
    static T FromValue(const TValue& AValue) {
        const std::int64_t v = AValue.AsInt64();
        if constexpr (std::is_signed_v<T>) {
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
                throw EArgumentOutOfRangeException(Format("%d is out of the property's range", v));
            }
        } else if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) {
            throw EArgumentOutOfRangeException(Format("%d is out of the property's range", v));
        }
        return static_cast<T>(v);
    }
};

// An enumeration travels as its ordinal; one outside the named values is refused.
template <class T> struct TPropertyValueTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Names = TEnumerationNames<T>;
    static constexpr TPropertyKind Kind = TPropertyKind::Scalar;
    static constexpr TValueKind ValueKind = TValueKind::Int32;
    static TValue ToValue(T AValue) { return TValue(static_cast<std::int32_t>(AValue)); }
    static T FromValue(const TValue& AValue) {
        // Valid ordinals run from 0 to the number of names minus 1: with three names, -1 and 3
        // throw, and 0 to 2 are cast straight to T.
        const std::int32_t ordinal = AValue.AsInteger();
        if (ordinal < 0 || ordinal >= static_cast<std::int32_t>(Names::Names.size()))
            throw EArgumentOutOfRangeException(Format("%d is not a valid %s", ordinal, Names::TypeName));
        return static_cast<T>(ordinal);
    }
};

// A quaternion is carried as the vector (x, y, z, w).
template <> struct TPropertyValueTraits<TQuaternion3D> {
    static constexpr TPropertyKind Kind = TPropertyKind::Record;
    static constexpr TValueKind ValueKind = TValueKind::Vector3D;
    // The quaternion's components map in order onto X, Y, Z and W of a TVector3D, and FromValue
    // reverses this component by component.
    static TValue ToValue(const TQuaternion3D& Q) { return TValue(TVector3D(Q.X, Q.Y, Q.Z, Q.W)); }
    static TQuaternion3D FromValue(const TValue& AValue) {
        const auto v = AValue.AsType<TVector3D>();
        return {v.X, v.Y, v.Z, v.W};
    }
};

// Matches std::vector with any allocator and exposes its element type to the DynArray branch of
// Add.
template <class T> struct TIsVector : std::false_type {};
template <class E, class A> struct TIsVector<std::vector<E, A>> : std::true_type {
    using Element = E;
};

// True for a pointer to a TObject-derived class, const or not; a getter returning a reference is
// recognised separately in Add.
template <class T> constexpr bool IsObjectPointer =
    std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

} // namespace detail

// The enumeration value of an ordinal written to an enumeration property whose values run from 0
// to ALast; EArgumentOutOfRangeException (naming the property's kind, AName) outside that range.
template <class E> E EnumFromOrdinal(std::int32_t AOrdinal, E ALast, const char* AName) {
    // The range is 0 to ALast inclusive: with ALast at ordinal 4, the value 4 is accepted and 5
    // throws.
    if (AOrdinal < 0 || AOrdinal > static_cast<std::int32_t>(ALast)) {
        throw EArgumentOutOfRangeException(Format("%d is not a valid %s", AOrdinal, AName));
    }
    return static_cast<E>(AOrdinal);
}

template <class C> class TPropertyRegistrar {
public:
    explicit TPropertyRegistrar(TMetaClass& AClass) : FClass(AClass) {}

    // ASetter may be nullptr for a read-only property.
    template <class G, class S> TPropertyRegistrar& Add(std::string AName, G AGetter, S ASetter);

private:
    // Every accessor goes through this cast, so reading or writing the property on an instance of
    // an unrelated class throws EInvalidCast naming both classes, and the typed getter or setter
    // is never reached.
    static C& Cast(TObject& AInstance, const TMetaClass& AClass, const std::string& AName) {
        if (auto* c = dynamic_cast<C*>(&AInstance)) return *c;
        throw EInvalidCast(Format("property \"%s\" of %s read or written on a %s", AName, AClass.ClassName(),
                                  AInstance.ClassName()));
    }

    // Held by reference; Add stores its address in every accessor it builds.
    TMetaClass& FClass;
};

template <class C>
template <class G, class S>
TPropertyRegistrar<C>& TPropertyRegistrar<C>::Add(std::string AName, G AGetter, S ASetter) {
    using Raw = std::invoke_result_t<G&, C&>;
    using Bare = std::remove_cvref_t<Raw>;
    // Only a setter of type std::nullptr_t makes the property read-only; no setter is built for it
    // then.
    constexpr bool ReadOnly = std::is_same_v<S, std::nullptr_t>;
    const TMetaClass* cls = &FClass;

    // The object branch takes a getter that returns a pointer to a TObject-derived class or an
    // lvalue reference to one. An object returned by value falls through to the traits, which have
    // no definition for it, so it does not compile.
    if constexpr (detail::IsObjectPointer<Bare> ||
                  (std::is_lvalue_reference_v<Raw> && std::is_base_of_v<TObject, Bare>)) {
        using T = std::conditional_t<detail::IsObjectPointer<Bare>, std::remove_cv_t<std::remove_pointer_t<Bare>>, Bare>;
        auto info = std::make_unique<TPropertyInfo>(AName, TPropertyKind::Object, TValueKind::Empty, FClass,
                                                    &T::StaticClass);
        // const is cast away, so a getter that returns a const pointer or reference still yields a
        // writable TObject*.
        auto getter = [AGetter, cls, AName](TObject& AInstance) -> TObject* {
            C& c = Cast(AInstance, *cls, AName);
            if constexpr (detail::IsObjectPointer<Bare>) return const_cast<T*>(std::invoke(AGetter, c));
            else return const_cast<T*>(&std::invoke(AGetter, c));
        };
        TPropertyInfo::TObjectSetter setter;
        if constexpr (!ReadOnly) {
            setter = [ASetter, cls, AName](TObject& AInstance, TObject* AValue) {
                // A null value is passed on to the setter as null. A non-null object of the wrong
                // class throws before the setter runs.
                T* value = dynamic_cast<T*>(AValue);
                if (AValue && !value) {
                    throw EInvalidCast(Format("property \"%s\" of %s takes a %s, not a %s", AName, cls->ClassName(),
                                              T::StaticClass().ClassName(), AValue->ClassName()));
                }
                std::invoke(ASetter, Cast(AInstance, *cls, AName), value);
            };
        }
        info->SetObjectAccessors(std::move(getter), std::move(setter));
        FClass.AddProperty(std::move(info));
    } else if constexpr (detail::TIsVector<Bare>::value) {
        using E = typename detail::TIsVector<Bare>::Element;
        using ET = detail::TPropertyValueTraits<E>;
        auto info = std::make_unique<TPropertyInfo>(AName, TPropertyKind::DynArray, ET::ValueKind, FClass);
        // The array getter always returns its own vector, copied from whatever the typed getter
        // returns.
        TPropertyInfo::TArrayGetter<E> getter = [AGetter, cls, AName](TObject& AInstance) -> std::vector<E> {
            return std::invoke(AGetter, Cast(AInstance, *cls, AName));
        };
        TPropertyInfo::TArraySetter<E> setter;
        if constexpr (!ReadOnly) {
            setter = [ASetter, cls, AName](TObject& AInstance, const std::vector<E>& AValue) {
                std::invoke(ASetter, Cast(AInstance, *cls, AName), AValue);
            };
        }
        info->template SetArrayAccessors<E>(std::move(getter), std::move(setter));
        FClass.AddProperty(std::move(info));
    } else {
        using VT = detail::TPropertyValueTraits<Bare>;
        // Scalar and record properties share this branch. Kind and ValueKind come from the traits,
        // so a type without a specialisation fails to compile here.
        auto info = std::make_unique<TPropertyInfo>(AName, VT::Kind, VT::ValueKind, FClass);
        // Enumeration properties also carry their name table.
        if constexpr (std::is_enum_v<Bare>) info->SetEnumerationNames(TEnumerationNames<Bare>::Names);
        auto getter = [AGetter, cls, AName](TObject& AInstance) -> TValue {
            return VT::ToValue(std::invoke(AGetter, Cast(AInstance, *cls, AName)));
        };
        TPropertyInfo::TValueSetter setter;
        if constexpr (!ReadOnly) {
            setter = [ASetter, cls, AName](TObject& AInstance, const TValue& AValue) {
                C& c = Cast(AInstance, *cls, AName);
                // FromValue runs before the setter, so a range exception leaves the instance
                // untouched.
                std::invoke(ASetter, c, VT::FromValue(AValue));
            };
        }
        info->SetValueAccessors(std::move(getter), std::move(setter));
        FClass.AddProperty(std::move(info));
    }
    // Returning the registrar lets Add calls be chained.
    return *this;
}

} // namespace velodra
