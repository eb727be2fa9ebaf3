/*
 * Builds the vertex stage's node tree. It adds the defines that mark the stage and its varying
 * structs, then the shared globals and types, the locals struct, the attributes, the out varyings
 * and the helper functions. After that come main's steps in the order they run. Feature steps are
 * attached together with their define.
 */
#include "materials/GLSLVertexShader.hpp"

#include "materials/GLSLFunctions.hpp"
#include "materials/GLSLStructTypes.hpp"
#include "materials/GLSLVertexNodes.hpp"

namespace velodra {

namespace {

// Adds a T child to AParent and ties that child to ADefine.
template <class T> T* AddConditional(TVelodraCompositeNode& AParent, const char* ADefine) {
    T* node = AParent.AddNew<T>();
    node->AddDefine(ADefine);
    return node;
}

} // namespace

TVelodraGLSLVertexShader::TVelodraGLSLVertexShader(TVelodraDefaultMaterial* AMaterial)
    : TVelodraGLSLNodeBuilder(AMaterial) {
    BuildTree();
}

void TVelodraGLSLVertexShader::InitDefines() {
    TVelodraGLSLNodeBuilder::InitDefines();
    AddDefine("VERTEXSHADER");
    AddDefine("VARYING_STRUCTS");
    AddDefine("INOUTVARS");
}

void TVelodraGLSLVertexShader::CreateNodes() {
    AddPragmaAndGlobals();
    AddSharedTypes();
    // The struct node is kept so that main's locals node declares a variable of exactly this type.
    auto* locals = Globals->Types->AddNew<TVelodraGLSLVertexShaderLocalsStructNode>();
    Globals->Attributes->AddNew<TVelodraGLSLAttributesNode>();
    AddShaderDataBlock();
    AddVaryings(TVelodraGLSLInOutMode::VaryingOut);
    Globals->Functions->AddNew<TVelodraGLSLTransformFuncsNode>();
    Globals->Functions->AddNew<TVelodraGLSLGetTextureFuncsNode>();
    Globals->Functions->AddNew<TVelodraVertexShaderFuncNode>();

    TVelodraGLSLMainNode* main = AddMain();
    main->AddNew<TVelodraGLSLVertexShaderLocalsNode>(locals);
    main->AddNew<TVelodraGLSLMatricesOutNode>();
    main->AddNew<TVelodraGLSLGetVertexPositionNode>();
    AddConditional<TVelodraGLSLDisplacementMappingGetNode>(*main, "DISPLACEMENT");
    AddConditional<TVelodraGLSLDisplacementMappingApplyNode>(*main, "DISPLACEMENT");
    AddConditional<TVelodraGLSLClippingPlaneGetNode>(*main, "CLIPPINGPLANE");
    main->AddNew<TVelodraGLSLVertexShaderOutputNode>();
    AddConditional<TVelodraGLSLAdjustPointSizeNode>(*main, "USE_POINTSPRITE");
    // The user vertex function and the position output sit under the surface-shader node in this
    // order. Because of that order, the varyings are written after the user code may have changed
    // LOCALS.
    SurfaceShader = main->AddNew<TVelodraSurfaceShaderNode>();
    SurfaceShader->AddNew<TVelodraGLSLVertexShaderExec>();
    SurfaceShader->AddNew<TVelodraGLSLVertexPositionOutputNode>();
}

} // namespace velodra
