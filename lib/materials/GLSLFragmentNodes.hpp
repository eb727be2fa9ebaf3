#pragma once
// The nodes only the fragment stage has: text pieces printed against the builder's defines, the
// layout-qualified outputs, the fragment TLocals struct and its initialisation, and the lights loop.
#include "materials/GLSLDeclarations.hpp"
#include "materials/GLSLStructTypes.hpp"
#include "materials/GLSLTextWriter.hpp"

#include <memory>
#include <string>

namespace velodra {

// A function or main step of the fragment program: APrinter decides from the builder's defines what
// it prints, with statements indented by AIndent blanks.
class TVelodraGLSLFragmentTextNode : public TVelodraNodeEntity {
public:
    TVelodraGLSLFragmentTextNode(TVelodraNodeBuilder* ABuilder, std::string AId, TGLSLTextPrinter APrinter,
                                 int AIndent = 2);

    TGLSLTextPrinter Printer;
    int Indent;

    void Print(std::string& AOut) const override;
};

// "layout (location = N) out <variable>;" (or in), or without the layout flag "out <variable>;".
// The node owns its variable.
class TVelodraGLSLLayoutLocation : public TVelodraNodeEntity {
public:
    TVelodraGLSLLayoutLocation(TVelodraNodeBuilder* ABuilder, int ALocation, TVelodraGLSLLayoutKind AKind,
                               std::unique_ptr<TVelodraVariableNode> AVariable);

    int Location;
    TVelodraGLSLLayoutKind Kind;
    bool UseLayout = true;
    std::unique_ptr<TVelodraVariableNode> Variable;

    // Raises "layout location, missing variable declaration" without a variable and "invalid kind of
    // layout location" for a kind that is neither input nor output.
    void Print(std::string& AOut) const override;
};

// The fragment stage's TLocals: lighting terms, colours, coordinates and the normal, with the
// initial values main() starts from (deferred rendering starts the light sums at one).
class TVelodraGLSLFragmentShaderLocalsStructNode : public TVelodraGLSLLocalsStructNode {
public:
    explicit TVelodraGLSLFragmentShaderLocalsStructNode(TVelodraNodeBuilder* ABuilder);
};

class TVelodraGLSLLightingLocalsNode : public TVelodraGLSLLocalsNode {
public:
    using TVelodraGLSLLocalsNode::TVelodraGLSLLocalsNode;
};

// for(int i = 0; i < _LightsCount; i++) over the lights of the ShaderData block; its children are
// the body.
class TVelodraGLSLLightsLoopNode : public TVelodraGLSLForLoopNode {
public:
    // ALightsCount is the declaration of _LightsCount; null raises "failed to create reference to
    // different node - owner node not assigned".
    TVelodraGLSLLightsLoopNode(TVelodraNodeBuilder* ABuilder, TVelodraNodeEntity* ALightsCount);
};

} // namespace velodra
