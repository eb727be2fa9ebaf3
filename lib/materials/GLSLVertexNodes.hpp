#pragma once
// The steps of the vertex stage's main(): each node prints its statements, two blanks in, one per line.
// Nodes that belong to one feature are made conditional on its define by the builder.
#include "materials/ShaderNodes.hpp"

namespace velodra {

// An empty line in the vertex stage (two with SHADOW); nothing in the fragment stage.
class TVelodraGLSLMatricesOutNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

class TVelodraGLSLGetVertexPositionNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

// The displacement along the normal, read from _DisplacementMapTexture.
class TVelodraGLSLDisplacementMappingGetNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

class TVelodraGLSLDisplacementMappingApplyNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

class TVelodraGLSLClippingPlaneGetNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

// World and clip positions, texture coordinates, colour, normal frame, reflection coordinates.
class TVelodraGLSLVertexShaderOutputNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

// gl_PointSize of a point sprite from its distance and the view's aspect; the particle varyings.
class TVelodraGLSLAdjustPointSizeNode : public TVelodraDeclarationNode {
public:
    using TVelodraDeclarationNode::TVelodraDeclarationNode;
    void Print(std::string& AOut) const override;
};

// The varyings and gl_Position, after the user vertex function ran.
class TVelodraGLSLVertexPositionOutputNode : public TVelodraNodeEntity {
public:
    using TVelodraNodeEntity::TVelodraNodeEntity;
    void Print(std::string& AOut) const override;
};

} // namespace velodra
