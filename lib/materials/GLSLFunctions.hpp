#pragma once
// Shader functions both stages print: the transform functions and the texture functions (gamma
// conversions, sampling wrappers, packed normals).
#include "materials/ShaderNodes.hpp"

namespace velodra {

// The texture functions' texts: the gamma conversions every stage has, and the sampling wrappers
// (tex2D, tex2DProj, tex3D, texCube) of stages that sample. Fixed-text shaders print them too.
const std::string& GLSLGammaFunctionsText();
const std::string& GLSLSamplingFunctionsText();

class TVelodraGLSLTransformFuncsNode : public TVelodraDeclarationNode {
public:
    using TVelodraDeclarationNode::TVelodraDeclarationNode;
    void Print(std::string& AOut) const override;
};

class TVelodraGLSLGetTextureFuncsNode : public TVelodraDeclarationNode {
public:
    using TVelodraDeclarationNode::TVelodraDeclarationNode;
    void Print(std::string& AOut) const override;
};

} // namespace velodra
