/*
 * Prints the declaration-level text of a GLSL program from the node tree: the version line, the
 * vertex attribute and varying declarations, the assignments that seed LOCALS, the main() wrapper,
 * sampler and image uniforms, and for loops. Each node's Print appends to one shared output
 * string. The attribute and varying nodes fill their child variable lists once, in their
 * constructors. At print time the builder's defines (INOUTVARS, VARYING_STRUCTS) choose the
 * storage keyword and layout, and only children whose IsActive is true appear, so one tree yields
 * different programs for different define sets.
 */
#include "materials/GLSLDeclarations.hpp"

#include "materials/GLSLPrinting.hpp"

namespace velodra {

namespace {

using VT = TVelodraShaderNodeVariableType;

// Visits the direct children of ANode in order and skips any that is not a variable node (the
// dynamic_cast gives null) or is inactive. Nested composites are not descended into.
template <class F> void ForEachActiveVariable(const TVelodraCompositeNode& ANode, F AVisit) {
    for (const TVelodraNodePtr& node : ANode.Nodes) {
        const auto* variable = dynamic_cast<const TVelodraVariableNode*>(node.get());
        if (variable && variable->IsActive()) AVisit(*variable);
    }
}

// The value passed is the one GetConditionalValue returns. Unlike the locals node below, there is
// no fallback to Definition.Value here.
void PrintDeclaration(const TVelodraVariableNode& AVariable, std::string& AOut) {
    PrintGLSLVariable(AVariable.Definition, AVariable.GetConditionalValue(), true, true, AOut);
}

} // namespace

// GLSL accepts #version only before any other statement, so this node has to be printed first.
void TVelodraGLSLPragma::Print(std::string& AOut) const { AOut += "#version 430\r\n\r\n\r\n"; }

TVelodraGLSLAttributesNode::TVelodraGLSLAttributesNode(TVelodraNodeBuilder* ABuilder)
    : TVelodraDeclarationNode(ABuilder) {
    // Each attribute is a name and a type, and this table's order is the order in which they
    // print.
    const struct {
        const char* Name;
        VT Type;
    } attributes[] = {
        {"a_Position", VT::stVec3},  {"a_Normal", VT::stVec3},    {"a_Color", VT::stVec4},
        {"a_Color1", VT::stVec4},    {"a_Color2", VT::stVec4},    {"a_Color3", VT::stVec4},
        {"a_TexCoord0", VT::stVec2}, {"a_TexCoord1", VT::stVec2}, {"a_TexCoord2", VT::stVec2},
        {"a_TexCoord3", VT::stVec2}, {"a_Binormal", VT::stVec3},  {"a_Tangent", VT::stVec3},
        {"a_ModelMatrix", VT::stMat44},
    };
    // No define or not-define is attached to the attributes, unlike the varyings below.
    for (const auto& a : attributes) AddDeclaration(a.Name, a.Type);
}

void TVelodraGLSLAttributesNode::Print(std::string& AOut) const {
    // INOUTVARS selects the "in" qualifier; without it the older "attribute" qualifier is written.
    const char* storage = Builder->Defined("INOUTVARS") ? "in " : "attribute ";
    ForEachActiveVariable(*this, [&](const TVelodraVariableNode& v) {
        AOut += storage;
        PrintDeclaration(v, AOut);
        AOut += ";\r\n";
    });
    // A blank line ends the attribute block, even when no attribute is active.
    AOut += "\r\n";
}

TVelodraGLSLInOutNode::TVelodraGLSLInOutNode(TVelodraNodeBuilder* ABuilder, TVelodraGLSLInOutMode AMode)
    : TVelodraStructTypeNode(ABuilder), Mode(AMode) {
    // Each varying is either unconditional or tied to one or more defines. v_Displace needs three
    // defines, and v_ViewDir is the only one tied to the absence of a define (VARYING_STRUCTS).
    const struct {
        const char* Name;
        VT Type;
        std::initializer_list<const char*> Defines;
        std::initializer_list<const char*> NotDefines;
    } varyings[] = {
        {"v_VertPos", VT::stVec4, {}, {}},
        {"v_TransfVertPos", VT::stVec3, {}, {}},
        {"v_WorldViewProjVertPos", VT::stVec4, {}, {}},
        {"v_TexCoord0", VT::stVec2, {}, {}},
        {"v_TexCoord1", VT::stVec2, {"USE_TEXCOORD1"}, {}},
        {"v_TexCoord2", VT::stVec2, {"USE_TEXCOORD2"}, {}},
        {"v_TexCoord3", VT::stVec2, {"USE_TEXCOORD3"}, {}},
        {"v_Color0", VT::stVec4, {}, {}},
        {"v_TBN", VT::stMat33, {}, {}},
        {"v_TBN_UT", VT::stMat33, {}, {}},
        {"v_ModelMatrix", VT::stMat44, {"VARYING_STRUCTS"}, {}},
        {"v_ReflProjTextureCoords", VT::stVec4, {"REFLECTION"}, {}},
        {"v_ClipDistance", VT::stFloat, {"CLIPPINGPLANE"}, {}},
        {"v_Displace", VT::stVec4, {"DISPLACEMENT", "DISPLACE_VAR", "VARYING_STRUCTS"}, {}},
        {"v_ViewDir", VT::stVec3, {}, {"VARYING_STRUCTS"}},
        {"v_ParticleSettings", VT::stVec4, {"USE_POINTSPRITE", "VARYING_STRUCTS"}, {}},
        {"v_ParticleTimeInfo", VT::stVec4, {"USE_POINTSPRITE", "VARYING_STRUCTS"}, {}},
    };
    for (const auto& v : varyings) {
        TVelodraVariableNode* variable = AddDeclaration(v.Name, v.Type);
        for (const char* d : v.Defines) variable->AddDefine(d);
        for (const char* d : v.NotDefines) variable->AddNotDefine(d);
    }
}

void TVelodraGLSLInOutNode::Print(std::string& AOut) const {
    // "varying" is the default; Mode matters only when INOUTVARS is defined.
    const char* storage = "varying ";
    if (Builder->Defined("INOUTVARS")) {
        switch (Mode) {
        case TVelodraGLSLInOutMode::VaryingOut: storage = "out "; break;
        case TVelodraGLSLInOutMode::VaryingIn: storage = "in "; break;
        // A Mode outside the two enumerators raises only here, and only when INOUTVARS is defined.
        default: throw Exception("invalid output/input indicator");
        }
    }
    // Without VARYING_STRUCTS, shader code names each varying directly instead of as vars.<name>.
    if (!Builder->Defined("VARYING_STRUCTS")) {
        // One global per varying.
        ForEachActiveVariable(*this, [&](const TVelodraVariableNode& v) {
            AOut += storage;
            PrintDeclaration(v, AOut);
            AOut += ";\r\n";
        });
        return;
    }
    // With VARYING_STRUCTS, the active varyings become members of TVaryingStruct, and a single
    // global named vars carries them with the same storage keyword. Both stages build their member
    // list from the same table.
    AOut += "struct TVaryingStruct{\r\n";
    ForEachActiveVariable(*this, [&](const TVelodraVariableNode& v) {
        AOut += "  ";
        PrintDeclaration(v, AOut);
        AOut += ";\r\n";
    });
    AOut += "};\r\n";
    AOut += storage;
    AOut += "TVaryingStruct vars;\r\n";
}

TVelodraGLSLLocalsNode::TVelodraGLSLLocalsNode(TVelodraNodeBuilder* ABuilder, const TVelodraStructTypeNode* AStruct)
    : TVelodraDeclarationNode(ABuilder), Struct(AStruct) {}

void TVelodraGLSLLocalsNode::Print(std::string& AOut) const {
    // A null Struct prints nothing.
    if (!Struct) return;
    ForEachActiveVariable(*Struct, [&](const TVelodraVariableNode& v) {
        // The value is chosen in order: the conditional value, else Definition.Value, else the
        // member is skipped. For example, the fragment Diffuse is white under DEFERRED and black
        // otherwise, while LightDir, which has no value, is never assigned.
        TValue value = v.GetConditionalValue();
        if (value.IsEmpty()) value = v.Definition.Value;
        if (value.IsEmpty()) return;
        AOut += "  LOCALS.";
        AOut += v.Definition.Name;
        AOut += " = ";
        PrintGLSLConstant(value, AOut);
        AOut += ";\r\n";
    });
}

void TVelodraGLSLMainNode::Print(std::string& AOut) const {
    // LOCALS is declared before the body so that the locals initialisation and every later step
    // can assign its members. The TLocals type has to be declared earlier in the program.
    AOut += "void main(){\r\n  TLocals LOCALS;\r\n";
    // The inherited Print supplies the body between the header and the closing brace.
    TVelodraEntryPointNode::Print(AOut);
    AOut += "}\r\n";
}

TVelodraGLSLTextureUniformNode::TVelodraGLSLTextureUniformNode(TVelodraNodeBuilder* ABuilder, std::string AName,
                                                               int ATextureKind, bool AIsUnsigned)
    : TVelodraNodeEntity(ABuilder), TextureKind(ATextureKind), IsUnsigned(AIsUnsigned) {
    // Id is the uniform name without the underscore that Print prepends; the default "Texture0"
    // prints as _Texture0.
    Id = std::move(AName);
}

void TVelodraGLSLTextureUniformNode::Print(std::string& AOut) const {
    // IsUnsigned counts only for kinds 1 and 3. Kind 0 and any value outside 1 to 4 print a plain
    // 2D sampler.
    switch (TextureKind) {
    case 1: AOut += IsUnsigned ? "uniform usampler3D _" : "uniform sampler3D _"; break;
    case 2: AOut += "uniform samplerCube _"; break;
    case 3:
        // An image declaration ends without a line end.
        AOut += IsUnsigned ? "layout(rgba8) uniform uimage3D _" : "layout(rgba8) uniform image3D _";
        AOut += Id;
        AOut += ';';
        return;
    case 4: AOut += "uniform sampler2DArray _"; break;
    default: AOut += "uniform sampler2D _"; break;
    }
    AOut += Id;
    AOut += ";\r\n";
}

// Each of the three header parts may be null and then leaves its slot empty; with all three null
// the header is "for(; ; )".
void TVelodraGLSLForLoopNode::Print(std::string& AOut) const {
    AOut += "  for(";
    if (LoopVariable) LoopVariable->Print(AOut);
    AOut += "; ";
    if (Condition) Condition->Print(AOut);
    AOut += "; ";
    if (LoopOp) LoopOp->Print(AOut);
    AOut += "){\r\n";
    // The loop body is this composite's children, placed between the header and the closing brace.
    TVelodraCompositeNode::Print(AOut);
    AOut += "  }\r\n";
}

} // namespace velodra
