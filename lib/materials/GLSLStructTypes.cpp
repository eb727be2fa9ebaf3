/*
 * Builds the shared GLSL struct and uniform-block declaration nodes: each constructor adds its
 * members in order, and each Print writes a header, the members, and a closing brace. PrintMembers
 * walks the node's children in insertion order, so the order of the Declare calls is the GLSL
 * member order and so the std140 layout. Struct bodies print members without values; uniform
 * blocks print them with their conditional values. Members of custom type name other structs
 * (Texture, Material, Light, PassData), and GLSL needs a struct declared before its use, so those
 * struct nodes must be printed ahead of whatever refers to them.
 */
#include "materials/GLSLStructTypes.hpp"

#include "materials/GLSLPrinting.hpp"

namespace velodra {

namespace {

using VT = TVelodraShaderNodeVariableType;

void Declare(TVelodraDeclarationNode& ANode, const char* AName, VT AType) { ANode.AddDeclaration(AName, AType); }

void DeclareArray(TVelodraDeclarationNode& ANode, const char* AName, VT AType, const char* ATypeName,
                  std::int32_t ACount) {
    // The true flag and ACount make an array member of ACount elements. ATypeName is the struct
    // name for a custom type, or empty for a built-in one as with _ShadowMapMatrix. TValue() gives
    // no initial value.
    ANode.AddDeclaration(AName, AType, ATypeName, true, ACount, TValue());
}

// Members with type and value, each as "  member;".
void PrintMembers(const TVelodraCompositeNode& ANode, bool AWithValue, std::string& AOut) {
    // Children print in the order they were added; that order is fixed by the constructors below.
    for (const TVelodraNodePtr& node : ANode.Nodes) {
        const auto* variable = dynamic_cast<const TVelodraVariableNode*>(node.get());
        // Children that are not variable nodes, and variables that report themselves inactive, are
        // left out of the body entirely.
        if (!variable || !variable->IsActive()) continue;
        AOut += "  ";
        // The value is the conditional one, and it only prints when AWithValue is set: true for
        // uniform blocks, false for structs.
        PrintGLSLVariable(variable->Definition, variable->GetConditionalValue(), true, AWithValue, AOut);
        AOut += ";\r\n";
    }
}

} // namespace

TVelodraGLSLStructType::TVelodraGLSLStructType(TVelodraNodeBuilder* ABuilder, std::string AName)
    : TVelodraStructTypeNode(ABuilder) {
    // Id is the name printed after "struct " and the name that custom-typed members elsewhere
    // refer to.
    Id = std::move(AName);
}

void TVelodraGLSLStructType::Print(std::string& AOut) const {
    AOut += "struct ";
    AOut += Id;
    // No space before the brace: the header prints as "struct Light{".
    AOut += "{\r\n";
    PrintMembers(*this, false, AOut);
    AOut += "};\r\n\r\n";
}

TVelodraGLSLLightType::TVelodraGLSLLightType(TVelodraNodeBuilder* ABuilder)
    : TVelodraGLSLStructType(ABuilder, "Light") {
    // Member order here is the std140 order of Light; moving or retyping a member shifts every
    // offset after it.
    Declare(*this, "_LightType", VT::stInt);
    Declare(*this, "_Position", VT::stVec4);
    Declare(*this, "_Direction", VT::stVec4);
    Declare(*this, "_Ambient", VT::stVec4);
    Declare(*this, "_Diffuse", VT::stVec4);
    Declare(*this, "_Specular", VT::stVec4);
    Declare(*this, "_Scattering", VT::stVec4);
    Declare(*this, "_SpotCutOff", VT::stFloat);
    Declare(*this, "_SpotCosCutoff", VT::stFloat);
    Declare(*this, "_SpotExponent", VT::stFloat);
    Declare(*this, "_ConstantAttenuation", VT::stFloat);
    Declare(*this, "_LinearAttenuation", VT::stFloat);
    Declare(*this, "_QuadraticAttenuation", VT::stFloat);
    Declare(*this, "_Intensity", VT::stFloat);
    Declare(*this, "_Enabled", VT::stInt);
}

TVelodraGLSLTextureType::TVelodraGLSLTextureType(TVelodraNodeBuilder* ABuilder)
    : TVelodraGLSLStructType(ABuilder, "Texture") {
    Declare(*this, "_Feature", VT::stVec4);
    Declare(*this, "_Tiling", VT::stVec2);
}

TVelodraGLSLMaterialType::TVelodraGLSLMaterialType(TVelodraNodeBuilder* ABuilder)
    : TVelodraGLSLStructType(ABuilder, "Material") {
    Declare(*this, "_Emissive", VT::stVec4);
    Declare(*this, "_Ambient", VT::stVec4);
    Declare(*this, "_Diffuse", VT::stVec4);
    Declare(*this, "_Specular", VT::stVec4);
    Declare(*this, "_Clipping", VT::stVec4);
    Declare(*this, "_AlphaCutoff", VT::stVec2);
    Declare(*this, "_ToneMapExp", VT::stFloat);
    Declare(*this, "_Displacement", VT::stVec4);
    Declare(*this, "_Features", VT::stVec4);
    Declare(*this, "_Shininess", VT::stFloat);
    Declare(*this, "_Textures", VT::stInt);
    Declare(*this, "_PoolTexturesOffset", VT::stInt);
    Declare(*this, "_PoolTextures", VT::stInt);
    // Sixteen Texture structs, named by the string "Texture", so the Texture struct must be
    // printed before Material.
    DeclareArray(*this, "_Texture", VT::stCustom, "Texture", 16);
}

TVelodraGLSLPassDataType::TVelodraGLSLPassDataType(TVelodraNodeBuilder* ABuilder)
    : TVelodraGLSLStructType(ABuilder, "PassData") {
    // An array of eight built-in mat4, hence the empty type name.
    DeclareArray(*this, "_ShadowMapMatrix", VT::stMat44, "", 8);
    Declare(*this, "_ReflectTextureMatrix", VT::stMat44);
    Declare(*this, "_RefractTextureMatrix", VT::stMat44);
    Declare(*this, "_ReflectionPower", VT::stFloat);
    Declare(*this, "_RefractionPower", VT::stFloat);
    Declare(*this, "_TranslucentDistance", VT::stFloat);
    Declare(*this, "_NormalIntensity", VT::stFloat);
    Declare(*this, "_ParallaxLevels", VT::stInt);
    Declare(*this, "_PBRMetallic", VT::stFloat);
    Declare(*this, "_PBRRoughness", VT::stFloat);
    Declare(*this, "_PBRAO", VT::stFloat);
}

TVelodraGLSLUBO::TVelodraGLSLUBO(TVelodraNodeBuilder* ABuilder, std::string AName)
    : TVelodraDeclarationNode(ABuilder), Binding(ABuilder->IncNumberOfUBOs()) {
    Id = std::move(AName);
}

void TVelodraGLSLUBO::Print(std::string& AOut) const {
    AOut += "layout (binding=";
    AOut += std::to_string(Binding);
    AOut += ", std140) uniform ";
    AOut += Id;
    AOut += "{\r\n";
    // Block members print with their values, unlike struct members.
    PrintMembers(*this, true, AOut);
    AOut += "};\r\n\r\n";
}

TVelodraGLSLUBOShaderData::TVelodraGLSLUBOShaderData(TVelodraNodeBuilder* ABuilder)
    : TVelodraGLSLUBO(ABuilder, "ShaderData") {
    Declare(*this, "_ModelViewProjectionMatrix", VT::stMat44);
    Declare(*this, "_ViewMatrix", VT::stMat44);
    Declare(*this, "_ProjectionMatrix", VT::stMat44);
    Declare(*this, "_TimeInfo", VT::stVec4);
    Declare(*this, "_EyePos", VT::stVec4);
    Declare(*this, "_ViewDir", VT::stVec3);
    Declare(*this, "_ShadingModel", VT::stInt);
    // A one-element array, which is why fragment code reads it as _Material[0].
    DeclareArray(*this, "_Material", VT::stCustom, "Material", 1);
    // A fixed 32 Light entries sit in the block whatever the scene holds.
    DeclareArray(*this, "_Lights", VT::stCustom, "Light", 32);
    Declare(*this, "_LightsCount", VT::stInt);
    Declare(*this, "_Options", VT::stInt);
    Declare(*this, "_ShadingIntensity", VT::stFloat);
    Declare(*this, "_Brightness", VT::stFloat);
    Declare(*this, "_FogMode", VT::stInt);
    Declare(*this, "_FogDensity", VT::stFloat);
    Declare(*this, "_FogStart", VT::stFloat);
    Declare(*this, "_FogEnd", VT::stFloat);
    // Nine vec4 members follow _FogEnd in exactly this list order.
    for (const char* name : {"_FogColor", "_FrustumMin", "_FrustumMax", "_SceneMin", "_SceneMax", "_BoundaryMin",
                             "_BoundaryMax", "_ViewSize", "_ClippingPlane"}) {
        Declare(*this, name, VT::stVec4);
    }
    // Also a one-element array, read as _PassData[0] by the surface steps.
    DeclareArray(*this, "_PassData", VT::stCustom, "PassData", 1);
}

TVelodraGLSLLocalsStructNode::TVelodraGLSLLocalsStructNode(TVelodraNodeBuilder* ABuilder)
    : TVelodraGLSLStructType(ABuilder, "TLocals") {}

TVelodraGLSLVertexShaderLocalsStructNode::TVelodraGLSLVertexShaderLocalsStructNode(TVelodraNodeBuilder* ABuilder)
    : TVelodraGLSLLocalsStructNode(ABuilder) {
    const struct {
        const char* Name;
        VT Type;
        // A second define a member needs, or null for none.
        const char* Define; // besides VERTEXSHADER
    } members[] = {
        {"Position", VT::stVec4, nullptr},         {"TransfVertexPos", VT::stVec4, nullptr},
        {"WorldViewProjVertPos", VT::stVec4, nullptr}, {"TexCoord0", VT::stVec2, nullptr},
        {"TexCoord1", VT::stVec2, "USE_TEXCOORD1"}, {"TexCoord2", VT::stVec2, "USE_TEXCOORD2"},
        {"TexCoord3", VT::stVec2, "USE_TEXCOORD3"}, {"Color0", VT::stVec4, nullptr},
        {"Normal", VT::stVec3, nullptr},           {"Tangent", VT::stVec3, nullptr},
        {"Binormal", VT::stVec3, nullptr},         {"Displace", VT::stVec4, "DISPLACEMENT"},
        {"ClippingPlane", VT::stVec4, "CLIPPINGPLANE"},
    };
    for (const auto& m : members) {
        TVelodraVariableNode* member = AddDeclaration(m.Name, m.Type);
        // Every member carries VERTEXSHADER; TexCoord1, for instance, also carries USE_TEXCOORD1.
        // Members the node then reports inactive are dropped by PrintMembers.
        member->AddDefine("VERTEXSHADER");
        if (m.Define) member->AddDefine(m.Define);
    }
}

} // namespace velodra
