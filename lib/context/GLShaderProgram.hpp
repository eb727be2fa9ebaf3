#pragma once
// The OpenGL shader program: links the shaders with the fixed attribute locations, builds the
// variable table from the shaders' declared variables and sets uniforms through it.
#include "context/ShaderProgram.hpp"

namespace velodra {

class TOpenGLShaderProgram : public TShaderProgram {
public:
    explicit TOpenGLShaderProgram(TVelodraContext* AContext) : TShaderProgram(AContext) {}
    ~TOpenGLShaderProgram() override;

    void LinkProgram(TContextShader* AVertex, TContextShader* AGeometry, TContextShader* APixel,
                     TContextShader* ATessControl, TContextShader* ATessEvaluation) override;
    bool Available() const override;
    void Use() override;

    using TShaderProgram::SetIntegers;
    using TShaderProgram::SetMatrixMat4;
    using TShaderProgram::SetTexture;
    using TShaderProgram::SetVectors;
    void SetVectors(TShaderVariableSlot ASlot, const TVector3D* AValues, int ACount) override;
    void SetTexture(TShaderVariableSlot ASlot, TTexture* ATexture) override;
    void SetMatrixMat4(TShaderVariableSlot ASlot, const TMatrix3D& AMatrix) override;
    void SetIntegers(TShaderVariableSlot ASlot, const std::int32_t* AValues, int ACount) override;

    // One compile of shader text, the single place the backend compiles shaders: the shader object
    // (the caller keeps or deletes it), whether it compiled, and the compiler's log.
    struct TCompilation {
        std::uint32_t Shader = 0;
        bool Compiled = false;
        std::string Log;
    };
    static TCompilation Compile(std::uint32_t AType, const std::string& AText);
    // Compiles ACode as a shader of the API type AType and returns its handle, also when compiling
    // failed (the link then reports it); the compile log is reported as a shader compile error,
    // raised only in design-time mode with the raise flag on.
    static std::uint32_t BuildShader(std::uint32_t AType, const std::vector<std::uint8_t>& ACode, bool AIsInDesignTime);
    // Makes program 0 current.
    static void ActivateDefault();
    // The GLSL name of a declared variable: "_" + name, "_" after every ".".
    static std::string GLSLName(const std::string& AName);

protected:
    void ReleaseUniformBuffer(TUniformBufferStruct& ARecord) override;
    int MaxVertexUniformBlocks() const override;
    int MaxFragmentUniformBlocks() const override;
    std::int64_t MaxUniformBlockSize() const override;

private:
    void BuildVariableTable(TContextShader* const (&AShaders)[5]);
};

// Fills the shader-program class slot with the OpenGL program.
void InstallGLShaderProgramClass();

} // namespace velodra
