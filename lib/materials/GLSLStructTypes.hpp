#pragma once
// The shared GLSL types of both stages: the structs Light, Texture, Material and PassData, the std140
// ShaderData uniform block that carries all per-draw data (its CPU mirror must keep the same byte
// layout), and the per-stage TLocals struct.
#include "materials/ShaderNodes.hpp"

namespace velodra {

// "struct Id{" + every active member with its type + "};" and an empty line.
class TVelodraGLSLStructType : public TVelodraStructTypeNode {
public:
    TVelodraGLSLStructType(TVelodraNodeBuilder* ABuilder, std::string AName);
    void Print(std::string& AOut) const override;
};

class TVelodraGLSLLightType : public TVelodraGLSLStructType {
public:
    explicit TVelodraGLSLLightType(TVelodraNodeBuilder* ABuilder);
};

class TVelodraGLSLTextureType : public TVelodraGLSLStructType {
public:
    explicit TVelodraGLSLTextureType(TVelodraNodeBuilder* ABuilder);
};

class TVelodraGLSLMaterialType : public TVelodraGLSLStructType {
public:
    explicit TVelodraGLSLMaterialType(TVelodraNodeBuilder* ABuilder);
};

class TVelodraGLSLPassDataType : public TVelodraGLSLStructType {
public:
    explicit TVelodraGLSLPassDataType(TVelodraNodeBuilder* ABuilder);
};

// A std140 uniform block named by Id; its binding is the builder's next uniform-block number.
class TVelodraGLSLUBO : public TVelodraDeclarationNode {
public:
    TVelodraGLSLUBO(TVelodraNodeBuilder* ABuilder, std::string AName);

    std::int32_t Binding;

    void Print(std::string& AOut) const override;
};

// The ShaderData block (6352 bytes).
class TVelodraGLSLUBOShaderData : public TVelodraGLSLUBO {
public:
    explicit TVelodraGLSLUBOShaderData(TVelodraNodeBuilder* ABuilder);
};

// The struct TLocals of a stage; the stage's subclass declares its members.
class TVelodraGLSLLocalsStructNode : public TVelodraGLSLStructType {
public:
    explicit TVelodraGLSLLocalsStructNode(TVelodraNodeBuilder* ABuilder);
};

class TVelodraGLSLVertexShaderLocalsStructNode : public TVelodraGLSLLocalsStructNode {
public:
    explicit TVelodraGLSLVertexShaderLocalsStructNode(TVelodraNodeBuilder* ABuilder);
};

} // namespace velodra
