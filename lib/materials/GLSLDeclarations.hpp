#pragma once
// The declaration-level GLSL nodes both stages share: the version line, vertex attributes, the
// varyings, the initialisation of LOCALS, main(), texture uniforms and for loops.
#include "materials/ShaderNodes.hpp"

namespace velodra {

enum class TVelodraGLSLLayoutKind : std::uint8_t { LayoutInput, LayoutOutput };
enum class TVelodraGLSLInOutMode : std::uint8_t { VaryingIn, VaryingOut };

class TVelodraGLSLPragma : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

// The vertex attributes a_Position ... a_ModelMatrix; the context binds vertex data to them by name.
class TVelodraGLSLAttributesNode : public TVelodraDeclarationNode {
public:
    explicit TVelodraGLSLAttributesNode(TVelodraNodeBuilder* ABuilder);
    void Print(std::string& AOut) const override;
};

// The varyings, written by the vertex stage (VaryingOut) and read by the fragment stage (VaryingIn). With
// VARYING_STRUCTS they travel in one struct, so shader code reads and writes them as vars.<name>.
class TVelodraGLSLInOutNode : public TVelodraStructTypeNode {
public:
    TVelodraGLSLInOutNode(TVelodraNodeBuilder* ABuilder, TVelodraGLSLInOutMode AMode);

    TVelodraGLSLInOutMode Mode;

    void Print(std::string& AOut) const override;
};

// "  LOCALS.<member> = <value>;" for every active member of Struct that has a value.
class TVelodraGLSLLocalsNode : public TVelodraDeclarationNode {
public:
    TVelodraGLSLLocalsNode(TVelodraNodeBuilder* ABuilder, const TVelodraStructTypeNode* AStruct);

    const TVelodraStructTypeNode* Struct; // not owned

    void Print(std::string& AOut) const override;
};

class TVelodraGLSLVertexShaderLocalsNode : public TVelodraGLSLLocalsNode {
public:
    using TVelodraGLSLLocalsNode::TVelodraGLSLLocalsNode;
};

// "void main(){", the declaration of LOCALS, the children, "}".
class TVelodraGLSLMainNode : public TVelodraEntryPointNode {
public:
    using TVelodraEntryPointNode::TVelodraEntryPointNode;
    void Print(std::string& AOut) const override;
};

// One sampler or image uniform, named "_" + Id. TextureKind: 0 2D texture, 1 3D texture, 2 cube map,
// 3 3D image, 4 2D texture array.
class TVelodraGLSLTextureUniformNode : public TVelodraNodeEntity {
public:
    explicit TVelodraGLSLTextureUniformNode(TVelodraNodeBuilder* ABuilder, std::string AName = "Texture0",
                                            int ATextureKind = 0, bool AIsUnsigned = false);

    int TextureKind;
    bool IsUnsigned;

    void Print(std::string& AOut) const override;
};

// "  for(<variable>; <condition>; <operation>){" + every active child + "  }".
class TVelodraGLSLForLoopNode : public TVelodraForLoopNode {
public:
    using TVelodraForLoopNode::TVelodraForLoopNode;
    void Print(std::string& AOut) const override;
};

} // namespace velodra
