#pragma once
// TVelodraGLSLVertexShader: the vertex stage of the default material's programs. It transforms the
// vertex by the per-instance model matrix, optionally displaces it, builds the normal frame and passes
// everything to the fragment stage in the varying struct.
#include "materials/GLSLNodeBuilder.hpp"

namespace velodra {

class TVelodraGLSLVertexShader : public TVelodraGLSLNodeBuilder {
public:
    // Builds the defines and the whole tree.
    explicit TVelodraGLSLVertexShader(TVelodraDefaultMaterial* AMaterial);

    // The context's defines, then "VERTEXSHADER", "VARYING_STRUCTS", "INOUTVARS".
    void InitDefines() override;
    void CreateNodes() override;
};

} // namespace velodra
