/*
 * Prints the statements of the vertex stage's main(): each node appends fixed GLSL lines, two
 * blanks in and ending in CR LF. Several nodes ask the builder's defines which lines to add or
 * which form to use: extra texture-coordinate sets, the normal-frame form, reflection coordinates,
 * clip distance and the fields carried only in the varying struct. The nodes share the LOCALS
 * struct. Position and displacement are filled first, the output node derives world and clip
 * positions and the normal frame from them, and the position-output node copies LOCALS into vars
 * and gl_Position.
 */
#include "materials/GLSLVertexNodes.hpp"

namespace velodra {

namespace {

// Pairs a define with the digit appended to the names of the texture-coordinate set it enables.
struct TTexCoordSet {
    const char* Define;
    const char* Number;
};
constexpr TTexCoordSet TexCoordSets[] = {{"USE_TEXCOORD1", "1"}, {"USE_TEXCOORD2", "2"}, {"USE_TEXCOORD3", "3"}};

// "  <ATarget><set> = <ASource><set>;" for every extra texture-coordinate set that is defined.
void PrintTexCoordCopies(const TVelodraNodeBuilder& ABuilder, const char* ATarget, const char* ASource,
                         std::string& AOut) {
    // Example: with only USE_TEXCOORD2 set, target "LOCALS.TexCoord" and source "a_TexCoord" give
    // "  LOCALS.TexCoord2 = a_TexCoord2;". Set 0 is never handled here.
    for (const TTexCoordSet& set : TexCoordSets) {
        if (!ABuilder.Defined(set.Define)) continue;
        AOut += "  ";
        AOut += ATarget;
        AOut += set.Number;
        AOut += " = ";
        AOut += ASource;
        AOut += set.Number;
        AOut += ";\r\n";
    }
}

} // namespace

void TVelodraGLSLMatricesOutNode::Print(std::string& AOut) const {
    if (!Builder->Defined("VERTEXSHADER")) return;
    AOut += "\r\n";
    if (Builder->Defined("SHADOW")) AOut += "\r\n";
}

void TVelodraGLSLGetVertexPositionNode::Print(std::string& AOut) const {
    AOut += "  LOCALS.Position = vec4(a_Position, 1.0);\r\n";
}

void TVelodraGLSLDisplacementMappingGetNode::Print(std::string& AOut) const {
    // The second statement scales the texel componentwise by the normal and the xyz weights, then
    // by the w strength. The w of each vec4 is 0, so adding the result leaves Position.w
    // unchanged.
    AOut += "  LOCALS.Displace = vec4(texture(_DisplacementMapTexture, a_TexCoord0).rgb, 0.0);\r\n"
            "  LOCALS.Displace = _Material[0]._Displacement.w * (vec4(a_Normal, 0.0) * LOCALS.Displace * "
            "vec4(_Material[0]._Displacement.xyz, 0.0));\r\n";
}

void TVelodraGLSLDisplacementMappingApplyNode::Print(std::string& AOut) const {
    AOut += "  LOCALS.Position += LOCALS.Displace;\r\n";
}

void TVelodraGLSLClippingPlaneGetNode::Print(std::string& AOut) const {
    AOut += "  LOCALS.ClippingPlane = _ClippingPlane;\r\n";
}

void TVelodraGLSLVertexShaderOutputNode::Print(std::string& AOut) const {
    const TVelodraNodeBuilder& b = *Builder;
    // The divide by w turns the model-transformed position into a Cartesian world position.
    AOut += "  LOCALS.TransfVertexPos = a_ModelMatrix * LOCALS.Position;\r\n"
            "  LOCALS.TransfVertexPos.xyz = LOCALS.TransfVertexPos.xyz / LOCALS.TransfVertexPos.w;\r\n"
            "  LOCALS.WorldViewProjVertPos = _ProjectionMatrix * _ViewMatrix * a_ModelMatrix * LOCALS.Position;\r\n"
            "  LOCALS.TexCoord0 = a_TexCoord0;\r\n"
            "  LOCALS.Color0 = a_Color;\r\n";
    PrintTexCoordCopies(b, "LOCALS.TexCoord", "a_TexCoord", AOut);
    // With POM or a normal map, the model matrix itself turns the normal and tangent. Otherwise
    // the inverse transpose is used, which keeps normals perpendicular under non-uniform scale.
    if (b.Defined("POM") || b.Defined("NORMALMAP")) {
        AOut += "  LOCALS.Normal = normalize((a_ModelMatrix * vec4(a_Normal, 0.0)).xyz);\r\n"
                "  LOCALS.Tangent = normalize((a_ModelMatrix * vec4(a_Tangent, 0.0)).xyz);\r\n";
    } else {
        AOut += "  mat3 NormalMatrix = mat3(transpose(inverse(a_ModelMatrix)));\r\n"
                "  LOCALS.Normal = normalize(NormalMatrix * a_Normal);\r\n"
                "  LOCALS.Tangent = normalize(NormalMatrix * a_Tangent);\r\n";
    }
    AOut += "  LOCALS.Binormal = normalize((a_ModelMatrix * vec4(cross(a_Normal, a_Tangent), 0.0)).xyz);\r\n";
    if (b.Defined("REFLECTION")) {
        AOut += "  vars.v_ReflProjTextureCoords = (_PassData[0]._ReflectTextureMatrix * a_ModelMatrix) * "
                "LOCALS.Position;\r\n";
    }
}

void TVelodraGLSLAdjustPointSizeNode::Print(std::string& AOut) const {
    // Distance is clamped so the division stays finite, and a zero a_Color2 means size 1. Example:
    // size 1, aspect 2 and distance 4 give ((1*2*2)/4)*2 = 2.
    AOut += "  float SpriteDistance = clamp(LOCALS.WorldViewProjVertPos.w, 0.00001, 1000.0);\r\n"
            "  float SpriteSize = (length(a_Color2) < 0.00001) ? 1.0 : a_Color2.x;\r\n"
            "  float SpriteAspect = _ViewSize.x / _ViewSize.y;\r\n"
            "  gl_PointSize = ((SpriteSize * 2.0 * SpriteAspect) / SpriteDistance) * SpriteAspect;\r\n"
            "  vars.v_ParticleSettings = a_Color2;\r\n"
            "  vars.v_ParticleTimeInfo = a_Color3;\r\n";
}

void TVelodraGLSLVertexPositionOutputNode::Print(std::string& AOut) const {
    const TVelodraNodeBuilder& b = *Builder;
    if (b.Defined("CLIPPINGPLANE")) {
        // Signed distance of the world position from the plane in LOCALS, so the clipping-plane
        // node must have printed before this one.
        AOut += "  vars.v_ClipDistance = dot(vec4(LOCALS.TransfVertexPos.xyz, 1.0), LOCALS.ClippingPlane);\r\n";
    }
    AOut += "  vars.v_TBN = mat3(LOCALS.Tangent, LOCALS.Binormal, LOCALS.Normal);\r\n"
            "  vars.v_TBN_UT = mat3(a_Tangent, cross(a_Normal, a_Tangent), a_Normal);\r\n"
            "  vars.v_TexCoord0 = LOCALS.TexCoord0;\r\n";
    PrintTexCoordCopies(b, "vars.v_TexCoord", "LOCALS.TexCoord", AOut);
    AOut += "  vars.v_Color0 = LOCALS.Color0;\r\n"
            "  vars.v_VertPos = LOCALS.Position;\r\n"
            "  vars.v_TransfVertPos = LOCALS.TransfVertexPos.xyz;\r\n"
            "  vars.v_WorldViewProjVertPos = LOCALS.WorldViewProjVertPos;\r\n"
            "  gl_Position = LOCALS.WorldViewProjVertPos;\r\n";
    // The model matrix and displacement travel only in the varying struct.
    if (!b.Defined("VARYING_STRUCTS")) return;
    AOut += "  vars.v_ModelMatrix = a_ModelMatrix;\r\n";
    // Copied only when DISPLACEMENT is also set, because the vertex shader adds the node that
    // fills LOCALS.Displace only under that define.
    if (b.Defined("DISPLACEMENT") && b.Defined("DISPLACE_VAR")) AOut += "  vars.v_Displace = LOCALS.Displace;\r\n";
}

} // namespace velodra
