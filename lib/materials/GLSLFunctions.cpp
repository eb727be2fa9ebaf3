/*
 * Prints GLSL helper functions as text: three transform helpers, and texture helpers whose extent
 * grows with the builder's defines. Gamma conversions always print, sampling wrappers only when
 * something is sampled, and packed-normal reads only in a lit fragment stage. The texts are
 * appended to the caller's output, each function followed by a blank line, with CRLF line endings.
 */
#include "materials/GLSLFunctions.hpp"

namespace velodra {

// The view-projection helper refers to _ViewMatrix and _ProjectionMatrix, so the program this text
// lands in must declare those uniforms before it.
void TVelodraGLSLTransformFuncsNode::Print(std::string& AOut) const {
    AOut += "vec4 TransformModel(mat4 modelMatrix, vec4 position){\r\n"
            "  return modelMatrix * position;\r\n"
            "}\r\n\r\n"
            "vec4 TransformModelViewProjection(mat4 modelMatrix, vec4 position){\r\n"
            "  return _ProjectionMatrix * _ViewMatrix * modelMatrix * position;\r\n"
            "}\r\n\r\n"
            "vec3 TransformModelNormal(mat3 normalMatrix, vec3 normal){\r\n"
            "  return normalize(normalMatrix * normal);\r\n"
            "}\r\n\r\n";
}

// Built once on first call and returned by reference. The conversions use a pure 2.2 power, so
// sFloatToLinear(0.5) gives about 0.218, and linearTosRGB of that returns 0.5.
const std::string& GLSLGammaFunctionsText() {
    static const std::string text = "const float GAMMA = 2.2;\r\n"
                                    "const float INV_GAMMA = 1.0 / GAMMA;\r\n\r\n"
                                    "vec3 linearTosRGB(vec3 color){\r\n"
                                    "  return pow(color, vec3(INV_GAMMA));\r\n"
                                    "}\r\n\r\n"
                                    "vec3 sRGBToLinear(vec3 srgbIn){\r\n"
                                    "  return vec3(pow(srgbIn.xyz, vec3(GAMMA)));\r\n"
                                    "}\r\n\r\n"
                                    "vec4 sRGBToLinear(vec4 srgbIn){\r\n"
                                    "  return vec4(sRGBToLinear(srgbIn.xyz), srgbIn.w);\r\n"
                                    "}\r\n\r\n"
                                    "float sFloatToLinear(float value){\r\n"
                                    "  return pow(value, GAMMA);\r\n"
                                    "}\r\n\r\n";
    return text;
}

// Also one shared copy; each wrapper forwards its arguments unchanged to texture or textureProj.
const std::string& GLSLSamplingFunctionsText() {
    static const std::string text = "vec4 tex2D(sampler2D tex, vec2 coord){\r\n"
                                    "  return texture(tex, coord);\r\n"
                                    "}\r\n\r\n"
                                    "vec4 tex2DProj(sampler2D tex, vec4 coord){\r\n"
                                    "  return textureProj(tex, coord);\r\n"
                                    "}\r\n\r\n"
                                    "vec4 tex3D(sampler3D tex, vec3 coord){\r\n"
                                    "  return texture(tex, coord);\r\n"
                                    "}\r\n\r\n"
                                    "vec4 texCube(samplerCube tex, vec3 coord){\r\n"
                                    "  return texture(tex, coord);\r\n"
                                    "}\r\n\r\n";
    return text;
}

void TVelodraGLSLGetTextureFuncsNode::Print(std::string& AOut) const {
    // The gamma conversions print in every stage, even when nothing is sampled.
    AOut += GLSLGammaFunctionsText();
    const TVelodraNodeBuilder& b = *Builder;
    // Any one of texturing, environment or displacement is enough to need the sampling wrappers.
    if (!b.Defined("USE_TEXTURE") && !b.Defined("ENVIRONMENT") && !b.Defined("DISPLACEMENT")) return;
    AOut += GLSLSamplingFunctionsText();
    // Common_UnpackNormal exists only where the fragment stage prints its packing functions (it lights);
    // elsewhere these two would not compile.
    if (!b.Defined("PACKED_NORMAL") || !b.Defined("FRAGMENTSHADER") || !b.Defined("LIGHTING")) return;
    AOut += "vec3 Texture_GetNormal(sampler2D tex, vec2 coord){\r\n"
            "  return Common_UnpackNormal(texture(tex, coord).xyz);\r\n"
            "}\r\n\r\n"
            "vec4 Texture_GetColor(sampler2D tex, vec2 coord){\r\n"
            "  return texture(tex, coord);\r\n"
            "}\r\n\r\n";
}

} // namespace velodra
