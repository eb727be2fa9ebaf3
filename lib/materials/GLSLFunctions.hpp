#pragma once
// Shader functions both stages print: the transform functions and the texture functions (gamma
// conversions, sampling wrappers, packed normals).
#include "materials/ShaderNodes.hpp"

namespace velodra {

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
