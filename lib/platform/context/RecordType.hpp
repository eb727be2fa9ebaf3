#pragma once
// Type descriptors for plain records, in place of run-time type information: a record type lists
// its fields in declaration order with their offsets and types, so that a record can be sent to a
// shader field by field. Scalars, the math types and static arrays have descriptors of their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velodra {

enum class TTypeKind : std::uint8_t {
    Integer,     // 32-bit signed or unsigned integer
    Enumeration, // enumeration stored in 32 bits
    Boolean,     // stored in 32 bits (shader languages have no smaller booleans)
    Float,
    PointF,
    Point3D,
    Vector3D,
    AlphaColorF,
    Matrix3D,
    StaticArray,
    Record,
    String // no shader counterpart
};

struct TTypeInfo;

struct TRecordField {
    std::string Name;
    std::size_t Offset = 0;
    const TTypeInfo* Type = nullptr;
};

struct TTypeInfo {
    TTypeKind Kind = TTypeKind::Integer;
    std::string Name;
    std::size_t Size = 0;
    std::vector<TRecordField> Fields;       // records
    const TTypeInfo* ElementType = nullptr; // static arrays
    int ElementCount = 0;                   // static arrays
};

// Descriptors of the built-in types.
namespace TTypeInfos {
const TTypeInfo& Int32();
const TTypeInfo& Enumeration32();
const TTypeInfo& Boolean32();
const TTypeInfo& Float();
const TTypeInfo& PointF();
const TTypeInfo& Point3D();
const TTypeInfo& Vector3D();
const TTypeInfo& AlphaColorF();
const TTypeInfo& Matrix3D();
const TTypeInfo& String();
} // namespace TTypeInfos

} // namespace velodra
