/*
 * Builds the GLSL sources of the composite, FXAA and Gaussian blur passes. Each is a
 * function-local static string that C++ initialises once, on the first call, and that later calls
 * return by reference. Every full stage text opens with the version line. The pixel shaders splice
 * PassSamplingFunctions in after their declarations, and each vertex shader here hands the texture
 * coordinate on in TEX0.
 */
#include "viewport/PassShaderTexts.hpp"

namespace velodra {

namespace {
const char* const Version = "#version 430\n\n\n";
}

const std::string& PassSamplingFunctions() {
    // Carries no version line because it is inserted mid-shader; the wrappers map the tex2D-style
    // names onto texture and textureProj.
    static const std::string text = R"(vec4 tex2D(sampler2D s, vec2 uv) { return texture(s, uv); }
vec4 tex2DProj(sampler2D s, vec4 uv) { return textureProj(s, uv); }
vec4 tex3D(sampler3D s, vec3 uv) { return texture(s, uv); }
vec4 texCube(samplerCube s, vec3 uv) { return texture(s, uv); }
)";
    return text;
}

const std::string& DeferredCompositeVertexShaderText() {
    // TEX0 is (u, v, 0, 1); the shaders here read only its xy.
    static const std::string text = std::string(Version) + R"(in vec3 a_Position;
in vec2 a_TexCoord0;
uniform mat4 _ModelViewProjMatrix;
out vec4 TEX0;
void main() {
    vec4 p = vec4(a_Position, 1.0);
    gl_Position = _ModelViewProjMatrix * p;
    TEX0 = vec4(a_TexCoord0.x, a_TexCoord0.y, 0.0, 1.0);
}
)";
    return text;
}

// std140 puts _VoxelCenter at offset 0 and packs _GlobalIllum into its free fourth slot at 12;
// likewise _Saturation sits at 16 and _EmissiveBlur at 28. The translucent target holds weighted
// colour sums with the total weight in alpha, so dividing by that weight gives the average colour.
// The alpha target then mixes this average over the opaque colour. Each saturation stage runs only
// above 0.001, so 0 means off, 1 keeps the colour, and values above 1 push it away from its
// luminance.
const std::string& DeferredCompositePixelShaderText() {
    // Global illumination adds g.rgb · _Reflection, then scales by 1 − g.a kept within
    // _ShadowLimit .. 1: g.a = 0.8 with limit 0.3 gives 0.2, which is raised to 0.3.
    static const std::string text = std::string(Version) + R"(#define MAX_LIGHTS 8
struct Light {
    int _LightType;
    vec4 _Position;
    vec4 _Direction;
    vec4 _Ambient;
    vec4 _Diffuse;
    vec4 _Specular;
    vec4 _Scattering;
    float _SpotCutOff;
    float _SpotCosCutoff;
    float _SpotExponent;
    float _ConstantAttenuation;
    float _LinearAttenuation;
    float _QuadraticAttenuation;
    float _Intensity;
    int _Enabled;
};
layout(std140, binding = 0) uniform CompositeShaderData {
    vec3 _VoxelCenter;
    int _GlobalIllum;
    vec3 _Saturation;
    int _EmissiveBlur;
    int _VoxelSize;
    float _ShadowLimit;
    float _Reflection;
    int _NumberOfLights;
    Light _Lights[MAX_LIGHTS];
};
uniform sampler2D _AlbedoTexture;
uniform sampler2D _TranslucentAlbedoTexture;
uniform sampler2D _AlphaTexture;
uniform sampler2D _PositionTexture;
uniform sampler2D _NormalsTexture;
uniform sampler2D _EmissiveTexture;
uniform sampler2D _GlobalIllumination;
in vec4 TEX0;
layout(location = 0) out vec4 o_FragColor;
)" + PassSamplingFunctions() + R"(const vec3 W = vec3(0.2125, 0.7154, 0.0721);
vec3 saturate(vec3 c, vec3 w, float s) { return mix(vec3(dot(c, w)), c, s); }
void main() {
    vec2 uv = TEX0.xy;
    vec4 accum = tex2D(_TranslucentAlbedoTexture, uv);
    float weight = accum.a;
    vec3 colour = tex2D(_AlbedoTexture, uv).rgb;
    if (_Saturation.x > 0.001) colour = saturate(colour, W, _Saturation.x);
    vec3 merged = colour;
    if (weight > 0.00000001) {
        float alpha = tex2D(_AlphaTexture, uv).r;
        accum.rgb = accum.rgb / weight;
        if (_Saturation.y > 0.001) accum.rgb = saturate(accum.rgb, W, _Saturation.y);
        merged = colour * (1.0 - alpha) + accum.rgb * alpha;
        if (_Saturation.z > 0.001) merged = saturate(merged, W, _Saturation.z);
    }
    if (_EmissiveBlur > 0) merged += tex2D(_EmissiveTexture, uv).rgb;
    if (_GlobalIllum > 0) {
        vec4 g = tex2D(_GlobalIllumination, uv);
        merged += g.rgb * _Reflection;
        merged *= clamp(1.0 - g.a, _ShadowLimit, 1.0);
    }
    o_FragColor = vec4(merged, 1.0);
}
)";
    return text;
}

const std::string& FXAAVertexShaderText() {
    static const std::string text = std::string(Version) + R"(in vec3 a_Position;
in vec2 a_TexCoord0;
uniform mat4 _ModelViewProjMatrix;
out vec4 v_Position;
out vec4 TEX0;
void main() {
    vec4 p = vec4(a_Position, 1.0);
    v_Position = p;
    TEX0 = vec4(a_TexCoord0, 0.0, 0.0);
    gl_Position = _ModelViewProjMatrix * p;
}
)";
    return text;
}

const std::string& FXAAPixelShaderText() {
    // In a flat area all five lumas are equal, so dir is 0 and every tap reads the centre;
    // dirReduce keeps the division finite there. Elsewhere dir is clamped to 8 texels per axis.
    // rgbA averages two inner taps and rgbB adds the two outer ones; rgbA is used instead when
    // rgbB's luma leaves the neighbourhood's range.
    static const std::string text = std::string(Version) + R"(in vec4 v_Position;
in vec4 TEX0;
uniform sampler2D _Input;
layout(location = 0) out vec4 o_FragColor;
)" + PassSamplingFunctions() + R"(#define FXAA_REDUCE_MIN (1.0 / 128.0)
#define FXAA_REDUCE_MUL (1.0 / 8.0)
#define FXAA_SPAN_MAX 8.0
float luma(vec4 c) { return dot(c.rgb, vec3(0.299, 0.587, 0.114)); }
vec4 fxaa(sampler2D tex, vec2 uv) {
    vec2 r = vec2(textureSize(tex, 0));
    vec2 inv = vec2(1.0 / r.x, 1.0 / r.y);
    vec4 rgbNW = tex2D(tex, uv + vec2(-1.0, -1.0) * inv);
    vec4 rgbNE = tex2D(tex, uv + vec2(1.0, -1.0) * inv);
    vec4 rgbSW = tex2D(tex, uv + vec2(-1.0, 1.0) * inv);
    vec4 rgbSE = tex2D(tex, uv + vec2(1.0, 1.0) * inv);
    vec4 rgbM = tex2D(tex, uv);
    float lumaNW = luma(rgbNW);
    float lumaNE = luma(rgbNE);
    float lumaSW = luma(rgbSW);
    float lumaSE = luma(rgbSE);
    float lumaM = luma(rgbM);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
    vec2 dir;
    dir.x = -((lumaNW + lumaNE) - (lumaSW + lumaSE));
    dir.y = ((lumaNW + lumaSW) - (lumaNE + lumaSE));
    float dirReduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * FXAA_REDUCE_MUL), FXAA_REDUCE_MIN);
    float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + dirReduce);
    dir = clamp(dir * rcpDirMin, vec2(-FXAA_SPAN_MAX), vec2(FXAA_SPAN_MAX)) * inv;
    vec4 rgbA = 0.5 * (tex2D(tex, uv + dir * (1.0 / 3.0 - 0.5)) + tex2D(tex, uv + dir * (2.0 / 3.0 - 0.5)));
    vec4 rgbB = rgbA * 0.5 + 0.25 * (tex2D(tex, uv + dir * (0.0 / 3.0 - 0.5)) + tex2D(tex, uv + dir * (3.0 / 3.0 - 0.5)));
    float lumaB = luma(rgbB);
    if (lumaB < lumaMin || lumaB > lumaMax) return rgbA;
    return rgbB;
}
void main() {
    o_FragColor = fxaa(_Input, TEX0.xy);
}
)";
    return text;
}

// The blur draws the same full-screen rectangle as the composite.
const std::string& GaussianBlurVertexShaderText() { return DeferredCompositeVertexShaderText(); }

// Texels are fetched, not filtered, and their coordinates clamped to the image: the edge texels
// repeat outward. The weights are normalised by their sum.
const std::string& GaussianBlurPixelShaderText() {
    // _Kernel holds the axis in xy (e.g. (1, 0) across), the radius in z and sigma in w. With
    // radius 1 and sigma 1, offsets −1, 0 and 1 weigh 0.607, 1 and 0.607, for a total of 2.213, so
    // the centre counts 45%. With sigma 0 the 1e-6 floor makes every weight but the centre's about
    // 0, which gives a copy.
    static const std::string text = std::string(Version) + R"(in vec4 TEX0;
uniform sampler2D _Input;
uniform vec4 _Kernel;
layout(location = 0) out vec4 o_FragColor;
void main() {
    ivec2 size = textureSize(_Input, 0);
    ivec2 last = size - ivec2(1);
    ivec2 centre = clamp(ivec2(TEX0.xy * vec2(size)), ivec2(0), last);
    ivec2 axis = ivec2(_Kernel.xy);
    int radius = int(_Kernel.z);
    float twoSigmaSquared = max(2.0 * _Kernel.w * _Kernel.w, 1e-6);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        float weight = exp(-float(i * i) / twoSigmaSquared);
        sum += weight * texelFetch(_Input, clamp(centre + axis * i, ivec2(0), last), 0);
        total += weight;
    }
    o_FragColor = sum / total;
}
)";
    return text;
}

} // namespace velodra
