#pragma once
// How a declared shader variable is found in a linked program without a name lookup per draw: a
// program resolves every declared name to a slot once after linking, a caller keeps a
// TShaderVariableRef that remembers its slot for the program it last met, and an array of records
// is resolved once into the flat list of uniforms it sets.
#include "platform/context/RecordType.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velodra {

class TShaderProgram;

// A variable's place in a linked program's variable table.
struct TShaderVariableSlot {
    int Index = -1;
    bool Valid() const { return Index >= 0; }
};

// One uniform set from an array of records: where its value sits in the caller's data (from the
// start of the first record) and how it is read and sent.
struct TShaderRecordUniform {
    TShaderVariableSlot Slot;
    std::size_t Offset = 0;
    TTypeKind Kind = TTypeKind::Integer;
    std::size_t Size = 0; // bytes of the value (a boolean may be 1 or 4)
};
using TShaderRecordUniforms = std::vector<TShaderRecordUniform>;

// The uniforms of ACount records of AType set under AName ("AName[i].field", nested static arrays
// of records recursing under the composed name), in element and field order, resolved against
// AProgram. Raises for a type that is not a record, a record without fields and a field type that
// has no shader counterpart.
TShaderRecordUniforms ResolveRecordArray(const TShaderProgram& AProgram, const std::string& AName,
                                         const TTypeInfo* AType, int ACount);

// A shader variable name kept by a caller between draws. It resolves its slot by name only when
// the program differs from the one it last resolved against; programs are told apart by an id that
// is never reused, so a program made at the address of a freed one is still a different program.
class TShaderVariableRef {
public:
    explicit TShaderVariableRef(std::string AName) : FName(std::move(AName)) {}
    const std::string& Name() const { return FName; }

    TShaderVariableSlot SlotIn(const TShaderProgram& AProgram);
    // The uniforms of ACount records of AType under this name in AProgram (resolved once per
    // program, type and count; the list lives as long as the program).
    const TShaderRecordUniforms& RecordUniformsIn(TShaderProgram& AProgram, const TTypeInfo* AType, int ACount);

private:
    std::string FName;
    std::uint64_t FProgramId = 0;
    TShaderVariableSlot FSlot;
    const TShaderRecordUniforms* FRecords = nullptr;
    const TTypeInfo* FRecordType = nullptr;
    int FRecordCount = 0;
};

} // namespace velodra
