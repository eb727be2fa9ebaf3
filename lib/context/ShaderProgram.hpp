#pragma once
// A linked GPU program made from the framework's shader objects: the shader handles, the table of
// declared variables by name (with their uniform locations) and optional uniform buffers. The
// graphics backend installs its program class in the shader-program class slot; the context caches
// programs per vertex/pixel handle pair and creates them only through the slot.
#include "platform/gfx/BufferObject.hpp"
#include "platform/context/ContextShader.hpp"
#include "platform/math/Math3D.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velodra {

class TVelodraContext;
class TTexture;

// Variable kinds the engine adds to the framework's: one integer and an integer array.
namespace TShaderVariableKindEx {
constexpr std::uint8_t Integer = 6;
constexpr std::uint8_t IntegerArray = 7;
} // namespace TShaderVariableKindEx

struct TUniformBufferStruct {
    std::string Name;
    std::int32_t Binding = -1;
    const void* Data = nullptr;
    std::int64_t Size = 0;
    std::unique_ptr<TBufferObject> Buffer;
};

class TShaderProgram {
public:
    TShaderProgram(TVelodraContext* AContext) : FContext(AContext) {}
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

    // Uniform buffers by name; the record and its buffer live until unregistered.
    TUniformBufferStruct* RegisterUniformBuffer(const std::string& AName, const void* AData, std::int64_t ASize);
    void UnregisterUniformBufferByName(const std::string& AName);
    void UnregisterUniformBufferByIdx(int AIdx);
    void ClearUniformBuffers();
    int IndexOfUniformBuffer(const std::string& AName) const;
    TUniformBufferStruct* GetUniformBufferByName(const std::string& AName);
    int UniformBufferCount() const;
    // Links every buffer to the binding point of its index and uploads its data.
    void PushUniformBuffers();

    // Uniform setters by declared variable name; names the program does not know are skipped.
    virtual void SetVectors(const std::string& AName, const TVector3D* AValues, int ACount) = 0;
    virtual void SetTexture(const std::string& AName, TTexture* ATexture) = 0;
    virtual void SetMatrixMat4(const std::string& AName, const TMatrix3D& AMatrix) = 0;
    virtual void SetIntegers(const std::string& AName, const std::int32_t* AValues, int ACount) = 0;

    std::uint32_t VS() const { return FVS; }
    std::uint32_t GS() const { return FGS; }
    std::uint32_t TSE() const { return FTSE; }
    std::uint32_t TSC() const { return FTSC; }
    std::uint32_t PS() const { return FPS; }
    std::uint32_t Prog() const { return FProg; }
    TVelodraContext* Context() const { return FContext; }
    const std::map<std::string, TContextShaderVariable>& Variables() const { return FVariables; }
    const TContextShaderVariable* FindVariable(const std::string& AName) const;

protected:
    // Releases a record's binding and buffer and zeroes it.
    virtual void ReleaseUniformBuffer(TUniformBufferStruct& ARecord);
    // Driver limits the registration checks against.
    virtual int MaxVertexUniformBlocks() const = 0;
    virtual int MaxFragmentUniformBlocks() const = 0;
    virtual std::int64_t MaxUniformBlockSize() const = 0;

    TVelodraContext* FContext;
    std::uint32_t FVS = 0, FGS = 0, FTSE = 0, FTSC = 0, FPS = 0;
    std::uint32_t FProg = 0;
    std::map<std::string, TContextShaderVariable> FVariables;
    std::vector<std::unique_ptr<TUniformBufferStruct>> FUniformBuffers;
    bool FUniformBuffersModified = false;
    mutable std::recursive_mutex FUniformBuffersLock;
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
