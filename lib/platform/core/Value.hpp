#pragma once
// TValue: a tagged value of one of the kinds definitions and properties carry (free-form property
// maps, meta-data tags, shader constants). Reading it as a kind it does not hold raises EInvalidCast.
#include "platform/core/Exceptions.hpp"
#include "platform/math/Math3D.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace velodra {

enum class TValueKind : std::uint8_t {
    Empty, Boolean, Int32, Int64, Float, String, PointF, Point3D, Vector3D, AlphaColor, AlphaColorF, Matrix3D, Point,
    Matrix
};

// A packed colour kept apart from the integers so that its kind survives a round trip.
struct TAlphaColorValue {
    TAlphaColor Value = 0;
    constexpr bool operator==(const TAlphaColorValue&) const = default;
};

class TValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, TPointF,
                                 TPoint3D, TVector3D, TAlphaColorValue, TAlphaColorF, TMatrix3D, TPoint, TMatrix>;

    TValue() = default;
    TValue(bool AValue) : FValue(AValue) {}
    TValue(std::int32_t AValue) : FValue(AValue) {}
    TValue(std::int64_t AValue) : FValue(AValue) {}
    TValue(float AValue) : FValue(static_cast<double>(AValue)) {}
    TValue(double AValue) : FValue(AValue) {}
    TValue(std::string AValue) : FValue(std::move(AValue)) {}
    TValue(const char* AValue) : FValue(std::string(AValue ? AValue : "")) {}
    TValue(const TPointF& AValue) : FValue(AValue) {}
    TValue(const TPoint3D& AValue) : FValue(AValue) {}
    TValue(const TVector3D& AValue) : FValue(AValue) {}
    TValue(const TAlphaColorValue& AValue) : FValue(AValue) {}
    TValue(const TAlphaColorF& AValue) : FValue(AValue) {}
    TValue(const TMatrix3D& AValue) : FValue(AValue) {}
    TValue(const TPoint& AValue) : FValue(AValue) {}
    TValue(const TMatrix& AValue) : FValue(AValue) {}
    static TValue FromAlphaColor(TAlphaColor AColor) { return TValue(TAlphaColorValue{AColor}); }

    TValueKind Kind() const { return static_cast<TValueKind>(FValue.index()); }
    bool IsEmpty() const { return Kind() == TValueKind::Empty; }
    const Storage& Data() const { return FValue; }

    // True when the value can be read as T (integers widen; an integer reads as a float).
    template <typename T> bool IsType() const;
    // The value as T; EInvalidCast when it cannot be read so.
    template <typename T> T AsType() const;

    bool AsBoolean() const { return AsType<bool>(); }
    std::int64_t AsInt64() const { return AsType<std::int64_t>(); }
    std::int32_t AsInteger() const { return AsType<std::int32_t>(); }
    double AsFloat() const { return AsType<double>(); }
    std::string AsString() const { return AsType<std::string>(); }
    TAlphaColor AsAlphaColor() const { return AsType<TAlphaColorValue>().Value; }

    // The value's text form, "." as decimal separator.
    std::string ToString() const;

    bool operator==(const TValue& B) const { return FValue == B.FValue; }

private:
    Storage FValue;
};

template <typename T> bool TValue::IsType() const {
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        return std::holds_alternative<double>(FValue) || std::holds_alternative<std::int32_t>(FValue) ||
               std::holds_alternative<std::int64_t>(FValue);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return std::holds_alternative<std::int64_t>(FValue) || std::holds_alternative<std::int32_t>(FValue);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (std::holds_alternative<std::int32_t>(FValue)) return true;
        if (const auto* v = std::get_if<std::int64_t>(&FValue)) return *v >= INT32_MIN && *v <= INT32_MAX;
        return false;
    } else {
        return std::holds_alternative<T>(FValue);
    }
}

template <typename T> T TValue::AsType() const {
    if (!IsType<T>()) throw EInvalidCast();
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        if (const auto* i = std::get_if<std::int32_t>(&FValue)) return static_cast<T>(*i);
        if (const auto* l = std::get_if<std::int64_t>(&FValue)) return static_cast<T>(*l);
        return static_cast<T>(std::get<double>(FValue));
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        if (const auto* i = std::get_if<std::int32_t>(&FValue)) return *i;
        return std::get<std::int64_t>(FValue);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (const auto* l = std::get_if<std::int64_t>(&FValue)) return static_cast<std::int32_t>(*l);
        return std::get<std::int32_t>(FValue);
    } else {
        return std::get<T>(FValue);
    }
}

} // namespace velodra
