#pragma once
// A linked GPU program made from the framework's shader objects: the shader handles, the table of
// declared variables (with their uniform locations, resolved once after linking) and optional
// uniform buffers. The graphics backend installs its program class in the shader-program class
// slot; the context caches programs keyed on the handles of all their shaders and creates them only
// through the slot.
#include "context/ShaderVariables.hpp"
#include "platform/gfx/BufferObject.hpp"
#include "platform/context/ContextShader.hpp"
#include "platform/math/Math3D.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace velodra {

class TVelodraContext;
class TTexture;

// Variable kinds the engine adds to the framework's: one integer and an integer array.
namespace TShaderVariableKindEx {
constexpr std::uint8_t Integer = 6;
constexpr std::uint8_t IntegerArray = 7;
} // namespace TShaderVariableKindEx

// The shader handles a program is linked from (0 = stage absent). Two programs are the same only when
// every stage is: a program with a geometry shader is not the program of its vertex/pixel pair.
struct TShaderProgramKey {
    std::uint32_t Vertex = 0;
    std::uint32_t Geometry = 0;
    std::uint32_t TessEvaluation = 0;
    std::uint32_t TessControl = 0;
    std::uint32_t Pixel = 0;

    bool operator==(const TShaderProgramKey&) const = default;
    bool Uses(std::uint32_t AHandle) const {
        return AHandle != 0 && (Vertex == AHandle || Geometry == AHandle || TessEvaluation == AHandle ||
                                TessControl == AHandle || Pixel == AHandle);
    }
};

struct TUniformBufferStruct {
    std::string Name;
    std::int32_t Binding = -1;
    const void* Data = nullptr;
    std::int64_t Size = 0;
    std::unique_ptr<TBufferObject> Buffer;
};

class TShaderProgram {
public:
    explicit TShaderProgram(TVelodraContext* AContext);
    virtual ~TShaderProgram();
    TShaderProgram(const TShaderProgram&) = delete;
    TShaderProgram& operator=(const TShaderProgram&) = delete;

    void AttachShaders(TContextShader* AVertex, TContextShader* APixel) {
        LinkProgram(AVertex, nullptr, APixel, nullptr, nullptr);
    }
    virtual void LinkProgram(TContextShader* AVertex, TContextShader* AGeometry, TContextShader* APixel,
                             TContextShader* ATessControl, TContextShader* ATessEvaluation) = 0;
    virtual bool Available() const = 0;
    virtual void Use() = 0;

    // Uniform buffers by name; the record and its buffer live until unregistered. Registering a name
    // again returns its record, pointed at AData (of the registered size) for the pushes that follow:
    // a program shared by several materials uploads the data of the one that registered last, so
    // each registers before it pushes.
    TUniformBufferStruct* RegisterUniformBuffer(const std::string& AName, const void* AData, std::int64_t ASize);
    void UnregisterUniformBufferByName(const std::string& AName);
    void UnregisterUniformBufferByIdx(int AIdx);
    void ClearUniformBuffers();
    int IndexOfUniformBuffer(const std::string& AName) const;
    TUniformBufferStruct* GetUniformBufferByName(const std::string& AName);
    int UniformBufferCount() const;
    // Links every buffer to the binding point of its index and uploads its data.
    void PushUniformBuffers();

    // Uniform setters by slot; an invalid slot (a name the program does not know) is skipped.
    virtual void SetVectors(TShaderVariableSlot ASlot, const TVector3D* AValues, int ACount) = 0;
    virtual void SetTexture(TShaderVariableSlot ASlot, TTexture* ATexture) = 0;
    virtual void SetMatrixMat4(TShaderVariableSlot ASlot, const TMatrix3D& AMatrix) = 0;
    virtual void SetIntegers(TShaderVariableSlot ASlot, const std::int32_t* AValues, int ACount) = 0;
    // Sets ACount records of the type the uniforms were resolved for, read from AData.
    void SetRecords(const TShaderRecordUniforms& AUniforms, const std::uint8_t* AData);
    // The same by declared name, looked up on every call: for one-off settings, not for draws.
    void SetVectors(const std::string& AName, const TVector3D* AValues, int ACount) {
        SetVectors(FindSlot(AName), AValues, ACount);
    }
    void SetTexture(const std::string& AName, TTexture* ATexture) { SetTexture(FindSlot(AName), ATexture); }
    void SetMatrixMat4(const std::string& AName, const TMatrix3D& AMatrix) { SetMatrixMat4(FindSlot(AName), AMatrix); }
    void SetIntegers(const std::string& AName, const std::int32_t* AValues, int ACount) {
        SetIntegers(FindSlot(AName), AValues, ACount);
    }

    // Never reused by another program, also when a new program lands at a freed one's address.
    std::uint64_t Id() const { return FId; }
    TShaderProgramKey Key() const { return {FVS, FGS, FTSE, FTSC, FPS}; }

    std::uint32_t VS() const { return FVS; }
    std::uint32_t GS() const { return FGS; }
    std::uint32_t TSE() const { return FTSE; }
    std::uint32_t TSC() const { return FTSC; }
    std::uint32_t PS() const { return FPS; }
    std::uint32_t Prog() const { return FProg; }
    TVelodraContext* Context() const { return FContext; }
    // The variable table in declaration order (vertex shader first); a slot indexes it.
    const std::vector<TContextShaderVariable>& Variables() const { return FVariables; }
    TShaderVariableSlot FindSlot(const std::string& AName) const;
    const TContextShaderVariable* Variable(TShaderVariableSlot ASlot) const;
    const TContextShaderVariable* FindVariable(const std::string& AName) const { return Variable(FindSlot(AName)); }
    // The uniforms of ACount records of AType under AName, resolved on first use and kept with the
    // program.
    const TShaderRecordUniforms& RecordUniforms(const std::string& AName, const TTypeInfo* AType, int ACount);

protected:
    // Releases a record's binding and buffer and zeroes it.
    virtual void ReleaseUniformBuffer(TUniformBufferStruct& ARecord);
    // Driver limits the registration checks against.
    virtual int MaxVertexUniformBlocks() const = 0;
    virtual int MaxFragmentUniformBlocks() const = 0;
    virtual std::int64_t MaxUniformBlockSize() const = 0;

    // Adds a declared variable to the table; a name declared twice raises EListError.
    void AddVariable(const TContextShaderVariable& AVariable);
    void ClearVariables();

    TVelodraContext* FContext;
    std::uint32_t FVS = 0, FGS = 0, FTSE = 0, FTSC = 0, FPS = 0;
    std::uint32_t FProg = 0;
    std::vector<TContextShaderVariable> FVariables;
    std::unordered_map<std::string, int> FSlotByName;
    std::map<std::tuple<const TTypeInfo*, int, std::string>, TShaderRecordUniforms> FRecordUniforms;
    std::vector<std::unique_ptr<TUniformBufferStruct>> FUniformBuffers;
    bool FUniformBuffersModified = false;
    mutable std::recursive_mutex FUniformBuffersLock;

private:
    const std::uint64_t FId;
};

using TShaderProgramClass = std::function<std::unique_ptr<TShaderProgram>(
    TVelodraContext* AContext, TContextShader* AVertex, TContextShader* AGeometry, TContextShader* ATessEvaluation,
    TContextShader* ATessControl, TContextShader* APixel)>;
void SetShaderProgramClass(TShaderProgramClass AClass);
bool ShaderProgramClassAssigned();
// A linked program through the slot; raises when no backend installed a class.
std::unique_ptr<TShaderProgram> CreateShaderProgram(TVelodraContext* AContext, TContextShader* AVertex,
                                                    TContextShader* AGeometry, TContextShader* ATessEvaluation,
                                                    TContextShader* ATessControl, TContextShader* APixel);

} // namespace velodra
