#pragma once
// TVelodraGLSLNodeBuilder: the base of the two GLSL stage builders. Its variables and constants print
// as GLSL; its defines name the current OpenGL context (vendor, renderer, version, extensions), so
// shader code may test them. Without a current context those defines are simply absent.
#include "materials/GLSLDeclarations.hpp"
#include "materials/ShaderNodes.hpp"

#include <string>
#include <vector>

namespace velodra {

class TVelodraGLSLUBOShaderData;

class TVelodraGLSLNodeBuilder : public TVelodraNodeBuilder {
public:
    using TVelodraNodeBuilder::TVelodraNodeBuilder;

    std::string Vendor;
    std::string Renderer;
    std::string Version;
    std::vector<std::string> Extensions;

    // "MSWINDOWS" and the upper-cased context names: vendor, renderer, the first word of the version,
    // every extension.
    void InitDefines() override;

    std::unique_ptr<TVelodraVariableNode> BuildVariable(const std::string& AName,
                                                        TVelodraShaderNodeVariableType AType) override;
    std::unique_ptr<TVelodraConstantNode> BuildConstant(const std::string& AName, const TValue& AValue) override;

protected:
    // Pieces of the tree both stages build the same way, each appended where the program prints it.
    void AddPragmaAndGlobals();             // the version line, then Globals
    void AddSharedTypes();                  // Light, Texture, Material, PassData into Globals->Types
    TVelodraGLSLUBOShaderData* AddShaderDataBlock(); // the last child of Globals->Uniforms
    void AddVaryings(TVelodraGLSLInOutMode AMode);   // into Globals->Varying
    TVelodraGLSLMainNode* AddMain();        // sets EntryPoint
};

} // namespace velodra
