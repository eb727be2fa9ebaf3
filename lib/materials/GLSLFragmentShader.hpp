#pragma once
// TVelodraGLSLFragmentShader: the fragment stage of the default material's programs. Per-pixel
// lighting over the lights of the ShaderData block, texturing, the optional normal, parallax,
// shadow, reflection, refraction, environment and physically based paths, tone mapping, fog and the
// outputs of forward and deferred rendering; the material's defines choose what prints.
#include "materials/GLSLNodeBuilder.hpp"

namespace velodra {

class TVelodraGLSLLightsLoopNode;
class TVelodraGLSLFragmentShaderLocalsStructNode;

class TVelodraGLSLFragmentShader : public TVelodraGLSLNodeBuilder {
public:
    // Builds the defines and the whole tree.
    explicit TVelodraGLSLFragmentShader(TVelodraDefaultMaterial* AMaterial);

    // The context's defines, then "FRAGMENTSHADER", "VARYING_STRUCTS", "INOUTVARS", "USE_EMISSIVE".
    void InitDefines() override;
    void CreateNodes() override;

private:
    void AddFunctions();
    void AddOutputs();
    void AddMainSteps(TVelodraCompositeNode& AMain, TVelodraGLSLFragmentShaderLocalsStructNode* ALocals);
    void AddLightsLoop(TVelodraCompositeNode& AMain);
    void AddSurfaceSteps(TVelodraCompositeNode& AMain);
};

} // namespace velodra
