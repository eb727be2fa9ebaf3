// The sky box's vertex stages, the cube-map and blank fragment stages and the pieces every text
// shares. The procedural fragment stage is in SkyBoxProceduralShader.cpp.
#include "environment/SkyBoxShaderTexts.hpp"

#include "materials/GLSLColorFunctions.hpp"
#include "materials/GLSLDeclarations.hpp"
#include "materials/GLSLFunctions.hpp"

namespace velodra {

namespace {

// Member for member the layout of TSkyBoxShaderData.
const char* const UniformBlock = R"(layout(std140, binding = 0) uniform SkyBoxShaderData {
  mat4 _ModelViewProjMatrix;
  mat4 _ModelMatrix;
  mat4 _ViewMatrix;
  mat4 _ProjMatrix;
  vec4 _TimeInfo;
  vec4 _EyePos;
  vec4 _Diffuse;
  vec4 _Emissive;
  vec4 _Resolution;
  vec2 _CrescentOfs;
  float _CrescentMoon;
  float _MoonSurface;
  float _DepolarizationFactor;
  float _Luminance;
  float _MieCoefficient;
  float _MieDirectionalG;
  float _MieV;
  float _MieZenithLength;
  vec2 _Reserve1;
  vec4 _MieKCoefficient;
  vec3 _Primaries;
  float _NumMolecules;
  float _Rayleigh;
  float _RayleighZenithLength;
  float _RefractiveIndex;
  float _SunAngularDiameterDegrees;
  float _SunIntensityFactor;
  float _SunIntensityFalloffSteepness;
  float _TonemapWeighting;
  float _Turbidity;
  float _Inclination;
  float _Azimuth;
  float _StarDensity;
  float _StarProbe;
  float _StarSize;
  float _StarSpark;
  float _StarBrightness;
  float _Reserve2;
  vec4 _StarColor;
  vec4 _CloudColor;
  int _CloudIterations;
  float _CloudFrequency;
  float _CloudAmplitude;
  int _FogMode;
  float _FogDensity;
  float _FogStart;
  float _FogEnd;
  float _Reserve3;
  vec4 _FogColor;
  vec4 _Settings;
};

struct TCloudParams {
  int Iterations;
  float Frequency;
  float Amplitude;
  vec3 Color;
};

struct TStarsParams {
  float Density;
  float Probe;
  float Size;
  float Spark;
  float Brightness;
  vec3 Color;
};

)";

std::string VersionLine() {
    std::string text;
    TVelodraGLSLPragma(nullptr).Print(text);
    return text;
}

// Collects the fog function's GLSL into a string through a text writer; the fragment preamble
// places it ahead of the block and skyFog.
std::string FogFunction() {
    std::string text;
    TGLSLTextWriter writer(text, [](const std::string&) { return false; });
    AppendFogFunction(writer);
    return text;
}

// Both vertex stages declare these after their own inputs. The names and types match the fragment
// preamble's inputs v_Position, v_EyeVertPos and v_Normal.
const char* const VertexOutputs = R"(out vec4 v_Position;
out vec4 v_EyeVertPos;
out vec3 v_Normal;
)";

const char* const CubeMapVertexMain = R"(in vec3 a_Position;
in vec3 a_Normal;
out vec3 v_TexCoord0;
)";

// Unlike the cube-map stage, this one also reads a_TexCoord0, which its main turns into
// v_TexCoord0 with a z of 1.
const char* const ProceduralVertexMain = R"(in vec3 a_Position;
in vec2 a_TexCoord0;
in vec3 a_Normal;
out vec3 v_TexCoord0;
)";

// Samples the cube map along the interpolated v_TexCoord0, which the cube-map vertex stage sets to
// the cube's own vertex position. skyFog gives how much sky shows, so 1 minus it is the fog
// colour's weight: with 0.7 showing, the result is 30% fog. Emissive is the tinted albedo scaled
// by Emissive's alpha.
const char* const CubeMapFragment = R"(uniform samplerCube _CubeMap;

void main(){
  vec4 albedo = texCube(_CubeMap, v_TexCoord0) * _Diffuse;
  o_Albedo = mix(albedo, _FogColor, 1.0 - skyFog());
  o_Alpha = 0.0;
  o_Position = vec4(v_EyeVertPos.xyz, v_Position.z);
  o_Normals = v_Normal;
  o_Emissive = albedo.rgb * _Emissive.rgb * _Emissive.a;
}
)";

// Shows only the Diffuse colour, fogged the same way as the other stages, and emits nothing.
const char* const BlankFragment = R"(void main(){
  o_Albedo = mix(_Diffuse, _FogColor, 1.0 - skyFog());
  o_Alpha = 0.0;
  o_Position = vec4(v_EyeVertPos.xyz, v_Position.z);
  o_Normals = v_Normal;
  o_Emissive = vec3(0.0, 0.0, 0.0);
}
)";

} // namespace

// Carries no fog function and no stage inputs or outputs; each vertex text adds its own after
// this.
std::string SkyBoxVertexPreamble() {
    return VersionLine() + GLSLGammaFunctionsText() + GLSLSamplingFunctionsText() + UniformBlock;
}

// Shared by all three fragment stages. It declares every v_ input, including v_TexCoord0, which
// the blank and procedural mains never read.
std::string SkyBoxFragmentPreamble() {
    return VersionLine() + FogFunction() + GLSLGammaFunctionsText() + GLSLSamplingFunctionsText() + UniformBlock +
           R"(in vec3 v_TexCoord0;
in vec4 v_Position;
in vec4 v_EyeVertPos;
in vec3 v_Normal;

layout(location = 0) out vec4 o_Albedo;
layout(location = 1) out float o_Alpha;
layout(location = 2) out vec4 o_Position;
layout(location = 3) out vec3 o_Normals;
layout(location = 4) out vec3 o_Emissive;

// How much of the sky shows through the fog at this fragment.
float skyFog(){
  return computeFog(_FogMode, _FogStart, _FogEnd, _FogDensity, v_EyeVertPos.xyz, _EyePos.xyz);
}

)";
}

const std::string& SkyBoxCubeMapVertexShaderText() {
    // The vertex position itself becomes the cube-map lookup direction. v_EyeVertPos is the
    // model-transformed position that skyFog measures from _EyePos.
    static const std::string text = SkyBoxVertexPreamble() + CubeMapVertexMain + VertexOutputs + R"(
void main(){
  vec4 position = vec4(a_Position, 1.0);
  v_TexCoord0 = a_Position;
  v_Position = _ModelViewProjMatrix * position;
  v_EyeVertPos = _ModelMatrix * position;
  v_Normal = (_ModelMatrix * vec4(a_Normal, 1.0)).xyz;
  gl_Position = v_Position;
}
)";
    return text;
}

const std::string& SkyBoxProceduralVertexShaderText() {
    // Serves the procedural and blank modes; unlike the cube-map stage, it normalizes the
    // transformed normal.
    static const std::string text = SkyBoxVertexPreamble() + ProceduralVertexMain + VertexOutputs + R"(
void main(){
  vec4 position = vec4(a_Position, 1.0);
  v_TexCoord0 = vec3(a_TexCoord0, 1.0);
  v_Position = _ModelViewProjMatrix * position;
  v_EyeVertPos = _ModelMatrix * position;
  v_Normal = normalize((_ModelMatrix * vec4(a_Normal, 1.0)).xyz);
  gl_Position = v_Position;
}
)";
    return text;
}

const std::string& SkyBoxCubeMapFragmentShaderText() {
    // Both fragment texts are built once, on first call, and returned by reference to a static.
    static const std::string text = SkyBoxFragmentPreamble() + CubeMapFragment;
    return text;
}

const std::string& SkyBoxBlankFragmentShaderText() {
    static const std::string text = SkyBoxFragmentPreamble() + BlankFragment;
    return text;
}

} // namespace velodra
