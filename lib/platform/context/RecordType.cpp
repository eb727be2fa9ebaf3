/*
 * Builds the descriptors of the built-in types. Each one is a function-local static, made on its
 * first call and kept for the program's life, so the returned reference stays valid and record
 * fields can point to it through TRecordField::Type.
 */
#include "platform/context/RecordType.hpp"

#include "platform/math/Math3D.hpp"

#include <string>

namespace velodra::TTypeInfos {

namespace {
// Only the kind, name and size are set. Fields, ElementType and ElementCount keep their empty
// defaults, since none of these types is a record or an array.
TTypeInfo Make(TTypeKind AKind, const char* AName, std::size_t ASize) {
    TTypeInfo t;
    t.Kind = AKind;
    t.Name = AName;
    t.Size = ASize;
    return t;
}
} // namespace

const TTypeInfo& Int32() {
    // Integers, enumerations and booleans all take 4 bytes, matching their 32-bit storage.
    static const TTypeInfo t = Make(TTypeKind::Integer, "Integer", 4);
    return t;
}
const TTypeInfo& Enumeration32() {
    static const TTypeInfo t = Make(TTypeKind::Enumeration, "Enumeration", 4);
    return t;
}
const TTypeInfo& Boolean32() {
    static const TTypeInfo t = Make(TTypeKind::Boolean, "Boolean", 4);
    return t;
}
const TTypeInfo& Float() {
    static const TTypeInfo t = Make(TTypeKind::Float, "Single", 4);
    return t;
}
const TTypeInfo& PointF() {
    static const TTypeInfo t = Make(TTypeKind::PointF, "TPointF", sizeof(TPointF));
    return t;
}
const TTypeInfo& Point3D() {
    static const TTypeInfo t = Make(TTypeKind::Point3D, "TPoint3D", sizeof(TPoint3D));
    return t;
}
const TTypeInfo& Vector3D() {
    static const TTypeInfo t = Make(TTypeKind::Vector3D, "TVector3D", sizeof(TVector3D));
    return t;
}
const TTypeInfo& AlphaColorF() {
    static const TTypeInfo t = Make(TTypeKind::AlphaColorF, "TAlphaColorF", sizeof(TAlphaColorF));
    return t;
}
const TTypeInfo& Matrix3D() {
    static const TTypeInfo t = Make(TTypeKind::Matrix3D, "TMatrix3D", sizeof(TMatrix3D));
    return t;
}
const TTypeInfo& String() {
    // The size is that of the string object itself on this platform, not of its text.
    static const TTypeInfo t = Make(TTypeKind::String, "string", sizeof(std::string));
    return t;
}

} // namespace velodra::TTypeInfos
