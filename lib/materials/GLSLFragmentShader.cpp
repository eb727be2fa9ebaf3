/*
 * Builds the node tree of a material's fragment program. The constructor calls BuildTree, and the
 * overrides here supply the defines and the nodes. CreateNodes adds, in this order: the version
 * and globals, the shared types, the fragment TLocals, the shader-data block, the incoming
 * varyings, the helper functions and the layout outputs. It then adds main with its preparation
 * steps, the lights loop and the surface steps. Most steps are text nodes whose printer functions
 * choose their statements from the defines when the program is printed.
 */
#include "materials/GLSLFragmentShader.hpp"

#include "materials/GLSLColorFunctions.hpp"
#include "materials/GLSLFragmentMainSteps.hpp"
#include "materials/GLSLFragmentNodes.hpp"
#include "materials/GLSLFunctions.hpp"
#include "materials/GLSLLightingFunctions.hpp"
#include "materials/GLSLLightsLoopSteps.hpp"
#include "materials/GLSLPBRFunctions.hpp"
#include "materials/GLSLStructTypes.hpp"
#include "materials/GLSLSurfaceFunctions.hpp"
#include "materials/GLSLSurfaceSteps.hpp"
#include "materials/GLSLVertexNodes.hpp"

namespace velodra {

namespace {

struct TTextPiece {
    const char* Id;
    TGLSLTextPrinter Printer;
};

// Each piece becomes a text node appended to AParent in list order with the same indent, so the
// list order is the order of the GLSL statements.
void AddTextNodes(TVelodraCompositeNode& AParent, std::initializer_list<TTextPiece> APieces, int AIndent = 2) {
    for (const auto& piece : APieces) AParent.AddNew<TVelodraGLSLFragmentTextNode>(piece.Id, piece.Printer, AIndent);
}

// DeferredOnly outputs are declared only under DEFERRED.
struct TOutput {
    const char* Name;
    TVelodraShaderNodeVariableType Type;
    bool DeferredOnly;
};

} // namespace

TVelodraGLSLFragmentShader::TVelodraGLSLFragmentShader(TVelodraDefaultMaterial* AMaterial)
    : TVelodraGLSLNodeBuilder(AMaterial) {
    BuildTree();
}

void TVelodraGLSLFragmentShader::InitDefines() {
    // The base defines come first. The four added here hold for every fragment program, so
    // fragment steps always read varyings as vars.<name> declared with "in".
    TVelodraGLSLNodeBuilder::InitDefines();
    AddDefine("FRAGMENTSHADER");
    AddDefine("VARYING_STRUCTS");
    AddDefine("INOUTVARS");
    AddDefine("USE_EMISSIVE");
}

void TVelodraGLSLFragmentShader::CreateNodes() {
    AddPragmaAndGlobals();
    AddSharedTypes();
    // The pointer is kept so that the locals initialisation in main reads this struct's members
    // and values.
    auto* locals = Globals->Types->AddNew<TVelodraGLSLFragmentShaderLocalsStructNode>();
    AddShaderDataBlock();
    // With INOUTVARS, VaryingIn makes the vars instance an "in" declaration.
    AddVaryings(TVelodraGLSLInOutMode::VaryingIn);
    AddFunctions();
    AddOutputs();
    TVelodraGLSLMainNode* main = AddMain();
    AddMainSteps(*main, locals);
    // Added after the main steps, so the per-light code runs once the normal, the view direction
    // and the PBR inputs are set.
    AddLightsLoop(*main);
    AddSurfaceSteps(*main);
}

void TVelodraGLSLFragmentShader::AddFunctions() {
    TVelodraCompositeNode& functions = *Globals->Functions;
    // GLSL requires a function to be declared before it is called, so the order of these pieces
    // matters.
    AddTextNodes(functions, {{"PackingFunctions", AppendPackingFunctions},
                             {"DirLightDirFunction", AppendDirLightDirFunction},
                             {"PointLightDirFunction", AppendPointLightDirFunction},
                             {"SpotLightDirFunction", AppendSpotLightDirFunction},
                             {"LightDirFunction", AppendLightDirFunction},
                             {"SpotFalloffFunction", AppendSpotFalloffFunction},
                             {"AttenuationFunction", AppendAttenuationFunction},
                             {"ShadingFunctions", AppendShadingFunctions}});
    // The texture-fetch functions node sits between the shading and atlas pieces; the surface
    // shader function comes last.
    functions.AddNew<TVelodraGLSLGetTextureFuncsNode>();
    AddTextNodes(functions, {{"TextureAtlasFunction", AppendTextureAtlasFunction},
                             {"ShadowFunction", AppendShadowFunction},
                             {"BumpFunctions", AppendBumpFunctions},
                             {"ParallaxFunction", AppendParallaxFunction},
                             {"PBRFunctions", AppendPBRFunctions},
                             {"ToneMappingFunctions", AppendToneMappingFunctions},
                             {"FogFunction", AppendFogFunction}});
    functions.AddNew<TVelodraSurfaceShaderFuncNode>();
}

// The outputs print after the seven global sections, before main().
void TVelodraGLSLFragmentShader::AddOutputs() {
    using VT = TVelodraShaderNodeVariableType;
    // The position in the table is the layout location, o_Albedo 0 through o_Specular 7. The
    // deferred-only outputs keep their numbers, so locations do not shift with DEFERRED.
    const TOutput outputs[] = {{"o_Albedo", VT::stVec4, false},    {"o_Alpha", VT::stFloat, false},
                               {"o_Position", VT::stVec4, false},  {"o_Normals", VT::stVec3, false},
                               {"o_Emissive", VT::stVec3, false},  {"o_Components", VT::stVec4, true},
                               {"o_Ambient", VT::stVec3, true},    {"o_Specular", VT::stVec3, true}};
    int location = 0;
    for (const auto& output : outputs) {
        auto* node = SourceCode->AddNew<TVelodraGLSLLayoutLocation>(location++, TVelodraGLSLLayoutKind::LayoutOutput,
                                                                    BuildVariable(output.Name, output.Type));
        // No output is declared under DEPRECATED.
        node->AddNotDefine("DEPRECATED");
        if (output.DeferredOnly) node->AddDefine("DEFERRED");
    }
}

void TVelodraGLSLFragmentShader::AddMainSteps(TVelodraCompositeNode& AMain,
                                              TVelodraGLSLFragmentShaderLocalsStructNode* ALocals) {
    AddTextNodes(AMain, {{"ClippingPlane", AppendClippingPlaneStep}});
    AMain.AddNew<TVelodraGLSLMatricesOutNode>();
    // The locals initialisation precedes every step that modifies LOCALS, such as the scaling of
    // Emissive.
    AMain.AddNew<TVelodraGLSLLightingLocalsNode>(ALocals);
    AddTextNodes(AMain, {{"SpecularColor", AppendSpecularColorStep},
                         {"EmissiveColor", AppendEmissiveStep},
                         {"FragmentPosition", AppendFragmentPositionStep},
                         {"Normal", AppendNormalStep},
                         {"ViewDirection", AppendViewDirectionStep},
                         {"TexCoords", AppendTexCoordStep},
                         {"Parallax", AppendParallaxStep},
                         {"EmissiveMap", AppendEmissiveMapStep},
                         {"BumpNormal", AppendBumpNormalStep},
                         {"FaceNormal", AppendFaceNormalStep},
                         {"PBRPreparation", AppendPBRPreparationStep}});
}

void TVelodraGLSLFragmentShader::AddLightsLoop(TVelodraCompositeNode& AMain) {
    // The lookup needs _LightsCount already in Globals, so this has to run after the section that
    // declares it.
    auto* loop = AMain.AddNew<TVelodraGLSLLightsLoopNode>(Globals->FindNode<TVelodraVariableNode>("_LightsCount", true));
    // The loop exists only for forward lighting, that is, lit programs without DEFERRED.
    loop->AddDefine("LIGHTING");
    loop->AddNotDefine("DEFERRED");
    // The loop body is indented four blanks, one level deeper than main's steps.
    AddTextNodes(*loop,
                 {{"LightShading", AppendLightShadingStep},
                  {"LightingSum", AppendLightingSumStep},
                  {"LightShadow", AppendLightShadowStep}},
                 4);
}

void TVelodraGLSLFragmentShader::AddSurfaceSteps(TVelodraCompositeNode& AMain) {
    // The surface steps come last in main: the base colour and the environment terms, then the
    // surface shader execution, then colour merging and the outputs.
    SurfaceShader = AMain.AddNew<TVelodraSurfaceShaderNode>();
    AddTextNodes(*SurfaceShader, {{"BaseColor", AppendBaseColorStep},
                                  {"AlphaCutoff", AppendAlphaCutoffStep},
                                  {"SpecularMap", AppendSpecularMapStep},
                                  {"Environment", AppendEnvironmentStep},
                                  {"Reflection", AppendReflectionStep},
                                  {"Refraction", AppendRefractionStep}});
    SurfaceShader->AddNew<TVelodraGLSLSurfaceShaderExec>();
    AddTextNodes(*SurfaceShader, {{"MergedColor", AppendMergedColorStep},
                                  {"ToneMapping", AppendToneMappingStep},
                                  {"Brightness", AppendBrightnessStep},
                                  {"ColorOutput", AppendColorOutputStep},
                                  {"ColorKey", AppendColorKeyStep},
                                  {"Fog", AppendFogStep},
                                  {"TranslucencyOutputs", AppendTranslucencyOutputsStep}});
}

} // namespace velodra
