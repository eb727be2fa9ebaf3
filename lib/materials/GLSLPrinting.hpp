#pragma once
// How variables and constant values print as GLSL, and the GLSL variable and constant node classes.
#include "materials/ShaderNodes.hpp"

#include <string>

namespace velodra {

// The GLSL type word of AType ("vec3", "mat4" ...); stCustom prints ATypeName.
void PrintGLSLType(TVelodraShaderNodeVariableType AType, const std::string& ATypeName, std::string& AOut);

// A float in its shortest round-trip form as a GLSL float literal: "1.0", "0.5", "1.0e-05".
void PrintGLSLFloat(float AValue, std::string& AOut);

// AValue as a GLSL constant: integers, true/false, floats, ivec2/vec2/vec3/vec4/mat3/mat4 forms (matrices
// row after row). Raises "failed to serialize constant value: %s" for a kind GLSL has no constant of.
void PrintGLSLConstant(const TValue& AValue, std::string& AOut);

// [type ]name[[count]|{}][ = value]; the given value wins over the definition's own initial value.
void PrintGLSLVariable(const TVelodraShaderNodeVariable& ADefinition, const TValue& AValue, bool AWithType,
                       bool AWithValue, std::string& AOut);

// A declared variable: type, name and its initial value (the conditional value while its define is set).
class TVelodraGLSLVariable : public TVelodraVariableNode {
public:
    explicit TVelodraGLSLVariable(TVelodraNodeBuilder* ABuilder);

    static std::unique_ptr<TVelodraVariableNode> Build(TVelodraNodeBuilder* ABuilder, const std::string& AName,
                                                       TVelodraShaderNodeVariableType AType);

    void Print(std::string& AOut) const override;
};

class TVelodraGLSLConstantValue : public TVelodraConstantNode {
public:
    using TVelodraConstantNode::TVelodraConstantNode;

    static std::unique_ptr<TVelodraConstantNode> Build(TVelodraNodeBuilder* ABuilder, const std::string& AName,
                                                       const TValue& AValue);

    void Print(std::string& AOut) const override { PrintGLSLConstant(Value, AOut); }
};

} // namespace velodra
