#pragma once
// Shader objects of the framework: a shader of one kind with sources per shader architecture, the
// variables each source declares, and the API handle the context gives it when it is initialised.
#include "platform/context/ContextTypes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velodra {

// The variable kinds a source declares. Engines may use further ordinals (integer, integer array).
enum class TContextShaderVariableKind : std::uint8_t { Float, Float2, Float3, Vector, Matrix, Texture };

struct TContextShaderVariable {
    std::string Name;
    std::uint8_t Kind = 0;       // TContextShaderVariableKind ordinal, or an engine's own
    std::int32_t Index = -1;     // the declared index; an engine replaces it with the uniform location
    std::int32_t Size = 1;       // array length (4 for a matrix declared with size 4)
    std::uint8_t ShaderKind = 0; // the kind of the shader that declared it
    std::int32_t TextureUnit = 0;

    TContextShaderVariable() = default;
    TContextShaderVariable(std::string AName, TContextShaderVariableKind AKind, std::int32_t AIndex = 0,
                           std::int32_t ASize = 1)
        : Name(std::move(AName)), Kind(static_cast<std::uint8_t>(AKind)), Index(AIndex), Size(ASize) {}
};

struct TContextShaderSource {
    TContextShaderArch Arch = TContextShaderArch::Undefined;
    std::vector<std::uint8_t> Code;
    std::vector<TContextShaderVariable> Variables;

    TContextShaderSource() = default;
    TContextShaderSource(TContextShaderArch AArch, std::vector<std::uint8_t> ACode,
                         std::vector<TContextShaderVariable> AVariables)
        : Arch(AArch), Code(std::move(ACode)), Variables(std::move(AVariables)) {}
    // From source text.
    TContextShaderSource(TContextShaderArch AArch, const std::string& AText,
                         std::vector<TContextShaderVariable> AVariables)
        : Arch(AArch), Code(AText.begin(), AText.end()), Variables(std::move(AVariables)) {}

    bool IsDefined() const { return !Code.empty(); }
};

enum class TContextShaderKind : std::uint8_t { VertexShader, PixelShader, GeometryShader, TessEvalShader, TessCtrlShader };

class TContextShader {
public:
    TContextShader(TContextShaderKind AKind, std::string AName, std::vector<TContextShaderSource> ASources);
    // Releases the API shader through the context manager when it has one.
    ~TContextShader();
    TContextShader(const TContextShader&) = delete;
    TContextShader& operator=(const TContextShader&) = delete;

    TContextShaderKind Kind() const { return FKind; }
    const std::string& Name() const { return FName; }
    std::uint32_t Handle() const { return FHandle; }
    void SetHandle(std::uint32_t AHandle) { FHandle = AHandle; }
    const std::vector<TContextShaderSource>& Sources() const { return FSources; }

    // The source for AArch, else the GLSL source, else an empty one.
    const TContextShaderSource& GetSourceByArch(TContextShaderArch AArch) const;

private:
    TContextShaderKind FKind;
    std::string FName;
    std::uint32_t FHandle = 0;
    std::vector<TContextShaderSource> FSources;
};

} // namespace velodra
