/*
 * Implements the fragment-stage nodes. The text node wraps the output string and the builder's
 * Defined in a TGLSLTextWriter at print time, so a single printer function yields different text
 * for each define set. The layout location prints an owned variable as an in or out declaration.
 * The fragment TLocals struct is filled from a table of members, defines and start values. The
 * lights loop builds its initialisation, condition and increment as operation nodes in its
 * constructor, and all three share one index variable.
 */
#include "materials/GLSLFragmentNodes.hpp"

#include "materials/GLSLPrinting.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/math/Points.hpp"
#include "platform/math/Vector3D.hpp"

#include <utility>
#include <vector>

namespace velodra {

TVelodraGLSLFragmentTextNode::TVelodraGLSLFragmentTextNode(TVelodraNodeBuilder* ABuilder, std::string AId,
                                                           TGLSLTextPrinter APrinter, int AIndent)
    : TVelodraNodeEntity(ABuilder), Printer(APrinter), Indent(AIndent) {
    Id = std::move(AId);
}

void TVelodraGLSLFragmentTextNode::Print(std::string& AOut) const {
    // Defines are looked up in the builder while the printer runs, not when the node is built.
    TGLSLTextWriter writer(AOut, [this](const std::string& AName) { return Builder->Defined(AName); }, Indent);
    Printer(writer);
}

TVelodraGLSLLayoutLocation::TVelodraGLSLLayoutLocation(TVelodraNodeBuilder* ABuilder, int ALocation,
                                                       TVelodraGLSLLayoutKind AKind,
                                                       std::unique_ptr<TVelodraVariableNode> AVariable)
    : TVelodraNodeEntity(ABuilder), Location(ALocation), Kind(AKind), Variable(std::move(AVariable)) {
    // The node takes the variable's Id; a null variable leaves Id unchanged and is rejected only
    // at print time.
    if (Variable) Id = Variable->Id;
}

void TVelodraGLSLLayoutLocation::Print(std::string& AOut) const {
    if (!Variable) throw Exception("layout location, missing variable declaration");
    const char* storage = nullptr;
    switch (Kind) {
    case TVelodraGLSLLayoutKind::LayoutInput: storage = "in "; break;
    case TVelodraGLSLLayoutKind::LayoutOutput: storage = "out "; break;
    default: throw Exception("invalid kind of layout location");
    }
    // With UseLayout off, only the storage keyword and the declaration are written.
    if (UseLayout) AOut += Format("layout (location = %d) ", Location);
    AOut += storage;
    // An empty TValue is passed, so the declaration carries no initial value.
    PrintGLSLVariable(Variable->Definition, TValue(), true, true, AOut);
    AOut += ";\r\n\r\n";
}

namespace {

using VT = TVelodraShaderNodeVariableType;

// Value is the member's start value; a non-empty DeferredValue replaces it under DEFERRED.
struct TLocalsMember {
    const char* Name;
    VT Type;
    std::vector<const char*> Defines;
    TValue Value;
    TValue DeferredValue;
};

} // namespace

TVelodraGLSLFragmentShaderLocalsStructNode::TVelodraGLSLFragmentShaderLocalsStructNode(TVelodraNodeBuilder* ABuilder)
    : TVelodraGLSLLocalsStructNode(ABuilder) {
    const TPoint3D black(0, 0, 0);
    const TPoint3D white(1, 1, 1);
    // Members with defines exist only when all of those are set; for example, ShadowSum needs
    // LIGHTING and SHADOW, and TexCoord1 needs USE_TEXTURE and USE_TEXCOORD1.
    const TLocalsMember members[] = {
        {"LightDir", VT::stVec4, {"LIGHTING"}, {}, {}},
        {"LightVec", VT::stVec3, {"LIGHTING"}, {}, {}},
        {"LightType", VT::stInt, {"LIGHTING"}, {}, {}},
        {"LightDist", VT::stFloat, {"LIGHTING"}, {}, {}},
        {"Attenuation", VT::stFloat, {"LIGHTING"}, 1.0, {}},
        {"SceneAttenuation", VT::stFloat, {"LIGHTING"}, 0.0, {}},
        {"Ambient", VT::stVec3, {"LIGHTING"}, black, white},
        {"Diffuse", VT::stVec3, {"LIGHTING"}, black, white},
        {"Specular", VT::stVec3, {"LIGHTING"}, black, white},
        {"Emissive", VT::stVec3, {}, black, black},
        {"TexCoord0", VT::stVec2, {"USE_TEXTURE"}, {}, {}},
        {"TexCoord1", VT::stVec2, {"USE_TEXTURE", "USE_TEXCOORD1"}, {}, {}},
        {"TexCoord2", VT::stVec2, {"USE_TEXTURE", "USE_TEXCOORD2"}, {}, {}},
        {"TexCoord3", VT::stVec2, {"USE_TEXTURE", "USE_TEXCOORD3"}, {}, {}},
        {"TransfVertPos", VT::stVec3, {}, {}, {}},
        {"FragDepth", VT::stFloat, {}, {}, {}},
        {"Normal", VT::stVec3, {}, {}, {}},
        {"FragViewDir", VT::stVec3, {}, {}, {}},
        {"SpecularColor", VT::stVec3, {"LIGHTING"}, black, {}},
        {"BaseColor", VT::stVec4, {}, TVector3D(1, 1, 1, 1), {}},
        {"SumColor", VT::stVec3, {}, white, {}},
        {"Alpha", VT::stFloat, {}, 1.0, {}},
        {"Shading", VT::stVec2, {"LIGHTING"}, {}, {}},
        {"ShadowSum", VT::stFloat, {"LIGHTING", "SHADOW"}, 0.0, {}},
        {"BumpSum", VT::stVec2, {}, TPointF(1, 1), {}},
    };
    for (const auto& member : members) {
        TVelodraVariableNode* variable = AddDeclaration(member.Name, member.Type, "", false, 0, member.Value);
        for (const char* define : member.Defines) variable->AddDefine(define);
        // Only non-empty deferred values become conditional. Ambient starts black and becomes
        // white under DEFERRED, while Emissive's deferred value is black like its normal one.
        if (member.DeferredValue.Kind() != TValueKind::Empty) variable->SetConditionalValue("DEFERRED", member.DeferredValue);
    }
}

TVelodraGLSLLightsLoopNode::TVelodraGLSLLightsLoopNode(TVelodraNodeBuilder* ABuilder, TVelodraNodeEntity* ALightsCount)
    : TVelodraGLSLForLoopNode(ABuilder) {
    Id = "LightsLoop";
    // The count is only referenced, so its declaration stays where it is among the globals.
    auto lightsCount = TVelodraReferenceNode::Build(ABuilder, ALightsCount);
    auto index = ABuilder->BuildVariable("i", VT::stInt);
    // The raw pointer is taken before index is moved into the assignment, so the condition and the
    // increment can reference the same variable node.
    TVelodraNodeEntity* indexNode = index.get();
    LoopVariable = TVelodraOperationNode::Build(ABuilder, TVelodraShaderNodeOperator::snopAssign, std::move(index),
                                                ABuilder->BuildConstant("", std::int32_t(0)));
    Condition = TVelodraOperationNode::Build(ABuilder, TVelodraShaderNodeOperator::snopLT,
                                             TVelodraReferenceNode::Build(ABuilder, indexNode), std::move(lightsCount));
    LoopOp = TVelodraOperationNode::Build(ABuilder, TVelodraShaderNodeOperator::snopPostInc,
                                          TVelodraReferenceNode::Build(ABuilder, indexNode));
}

} // namespace velodra
