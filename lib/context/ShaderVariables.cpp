/*
 * Flattens arrays of records into lists of uniforms and keeps per-caller slot caches. The walk is
 * depth-first, element by element and field by field. Offsets count from the start of the first
 * record: for "lights" with 48-byte records, a field at offset 16 gives "lights[1].color" at
 * offset 64.
 */
#include "context/ShaderVariables.hpp"

#include "context/ShaderProgram.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

namespace {

void CheckRecordType(const TTypeInfo* AType) {
    if (!AType || AType->Kind != TTypeKind::Record)
        throw Exception("TVelodraContext.DoSetShaderVariableArrayOfStruct - structure type not found by RTTI!");
    if (AType->Fields.empty())
        throw Exception("TVelodraContext.DoSetShaderVariableArrayOfStruct - structure fields missing");
}

void AddRecordArray(const TShaderProgram& AProgram, const std::string& AName, const TTypeInfo* AType, int ACount,
                    std::size_t ABase, TShaderRecordUniforms& AOut) {
    CheckRecordType(AType);
    for (int i = 0; i < ACount; ++i) {
        const std::size_t element = ABase + static_cast<std::size_t>(i) * AType->Size;
        for (const TRecordField& field : AType->Fields) {
            const std::string name = Format("%s[%d].%s", AName, i, field.Name);
            const TTypeInfo* type = field.Type;
            // A field without type information is treated as a string and so falls to the raising
            // default.
            switch (type ? type->Kind : TTypeKind::String) {
            case TTypeKind::Integer:
            case TTypeKind::Enumeration:
            case TTypeKind::Boolean:
            case TTypeKind::Float:
            case TTypeKind::PointF:
            case TTypeKind::Point3D:
            case TTypeKind::Vector3D:
            case TTypeKind::AlphaColorF:
            case TTypeKind::Matrix3D:
                // FindSlot may return an invalid slot. The entry is still kept, and SetRecords
                // skips it.
                AOut.push_back({AProgram.FindSlot(name), element + field.Offset, type->Kind, type->Size});
                break;
            case TTypeKind::StaticArray:
                // Nested arrays recurse with the composed name and the field's absolute offset,
                // giving names like "lights[0].cones[1].angle".
                AddRecordArray(AProgram, name, type->ElementType, type->ElementCount, element + field.Offset, AOut);
                break;
            default:
                throw Exception(Format("structure field \"%s\" - type not supported in shader language!", name));
            }
        }
    }
}

} // namespace

TShaderRecordUniforms ResolveRecordArray(const TShaderProgram& AProgram, const std::string& AName,
                                         const TTypeInfo* AType, int ACount) {
    TShaderRecordUniforms uniforms;
    AddRecordArray(AProgram, AName, AType, ACount, 0, uniforms);
    return uniforms;
}

TShaderVariableSlot TShaderVariableRef::SlotIn(const TShaderProgram& AProgram) {
    // Program ids are never 0, so the first call after construction always resolves.
    if (FProgramId != AProgram.Id()) {
        FProgramId = AProgram.Id();
        FSlot = AProgram.FindSlot(FName);
        // Records resolved against another program are dropped with its slot.
        FRecords = nullptr;
    }
    return FSlot;
}

const TShaderRecordUniforms& TShaderVariableRef::RecordUniformsIn(TShaderProgram& AProgram, const TTypeInfo* AType,
                                                                  int ACount) {
    SlotIn(AProgram);
    // A change of record type or count also resolves the list again.
    if (!FRecords || FRecordType != AType || FRecordCount != ACount) {
        FRecords = &AProgram.RecordUniforms(FName, AType, ACount);
        FRecordType = AType;
        FRecordCount = ACount;
    }
    return *FRecords;
}

} // namespace velodra
