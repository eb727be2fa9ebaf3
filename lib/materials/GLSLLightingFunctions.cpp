/*
 * Writes the fragment program's lighting functions as GLSL text through the writer. Each function
 * prints only when LIGHTING is defined, and packing also needs PACKED_NORMAL. GLSL needs a
 * function declared before it is called, so the three per-type direction functions must be written
 * before GetLightDir.
 */
#include "materials/GLSLLightingFunctions.hpp"

namespace velodra {

void AppendPackingFunctions(TGLSLTextWriter& AWriter) {
    // This is the same pair of defines the texture functions test before printing
    // Texture_GetNormal, which calls Common_UnpackNormal. Unpacking maps 0..1 to -1..1, so 0.5
    // gives 0 and 1 gives 1; Common_PackNormal is its inverse.
    if (!AWriter.AllDefined({"LIGHTING", "PACKED_NORMAL"})) return;
    AWriter.Text(R"(vec3 Common_UnpackNormal(vec3 n){
  return n * 2.0 - 1.0;
}

vec3 Common_UnpackNormalLA(vec4 n){
  vec3 r = n.agb;
  r.b = sqrt(max(1.0 - r.x * r.x - r.y * r.y, 0.0));
  return r * 2.0 - 1.0;
}

vec3 Common_PackNormal(vec3 n){
  return n * 0.5 + 0.5;
}

)");
}

// Every direction function leaves the second vector to its caller unless its light type has one.
void AppendDirLightDirFunction(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING")) return;
    AWriter.Text(R"(float GetDirLightDir(Light light, vec3 P, inout vec4 lightDir, inout vec3 lightVec){
  lightDir = -light._Direction;
  return length(light._Position.xyz - P);
}

)");
}

void AppendPointLightDirFunction(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING")) return;
    AWriter.Text(R"(float GetPointLightDir(Light light, vec3 P, inout vec4 lightDir, inout vec3 lightVec){
  vec3 VP = light._Position.xyz - P;
  lightDir = vec4(normalize(VP), 0.0);
  lightVec = normalize(VP - P);
  return length(VP);
}

)");
}

void AppendSpotLightDirFunction(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING")) return;
    AWriter.Text(R"(float GetSpotLightDir(Light light, vec3 P, inout vec4 lightDir, inout vec3 lightVec){
  vec3 VP = light._Position.xyz - P;
  lightDir = -light._Direction;
  lightVec = normalize(VP);
  return length(VP);
}

)");
}

void AppendLightDirFunction(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING")) return;
    // Type 0 is directional, 1 is point, and any other value falls through to the spot function.
    // The directional branch zeroes lightVec first, because its function never writes it.
    AWriter.Text(R"(float GetLightDir(Light light, vec3 P, inout vec4 lightDir, inout vec3 lightVec){
  if (light._LightType == 0){
    lightVec = vec3(0.0, 0.0, 0.0);
    return GetDirLightDir(light, P, lightDir, lightVec);
  }
  if (light._LightType == 1)
    return GetPointLightDir(light, P, lightDir, lightVec);
  return GetSpotLightDir(light, P, lightDir, lightVec);
}

)");
}

// The direction's w carries the cone: the inner cosine in thousandths in its integer part, the outer
// cosine in its fraction; a w of at most 0.001 means no cone.
void AppendSpotFalloffFunction(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING")) return;
    // A w of 900.5 gives inner 0.9 and outer 0.5, so a fragment at cosine 0.7 gets (0.7 - 0.5) /
    // 0.4 = 0.5. When w is at most 0.001, step yields 1, both clamp bounds are 1, and the light is
    // not attenuated.
    AWriter.Text(R"(float computeSpotFalloff(vec4 D, vec3 H){
  float cur = dot(-normalize(H), normalize(D.xyz));
  float inner = floor(D.w) * 0.001;
  float outer = fract(D.w);
  return clamp((cur - outer) / (inner - outer), step(D.w, 0.001), 1.0);
}

)");
}

void AppendAttenuationFunction(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING")) return;
    // The distance term is 1 / (c + l·d + q·d²): with c = 1, l = 0, q = 1 and d = 2 it is 0.2.
    // Type 2 lights then drop to zero below the cutoff cosine and are scaled by that cosine raised
    // to the spot exponent above it.
    AWriter.Text(R"(float getAttenuation(Light light, float d, vec3 H){
  float a = 1.0 / (light._ConstantAttenuation + light._LinearAttenuation * d + light._QuadraticAttenuation * d * d);
  if (light._LightType == 2){
    float s = dot(-H, normalize(light._Direction.xyz));
    if (s < light._SpotCosCutoff)
      a *= 0.0;
    else
      a *= pow(s, light._SpotExponent);
  }
  return a;
}

)");
}

void AppendShadingFunctions(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING")) return;
    AWriter.Text(R"(float lightComputeDiffuse(vec3 N, vec3 L){
  return max(0.0, dot(N, L));
}

)");
    // PHONG wins when both are defined. The lights loop picks its specular call with the same
    // precedence, so the name it prints matches the function declared here.
    if (AWriter.Defined("PHONG"))
        AWriter.Text(R"(float lightComputeSpecularPhong(vec3 N, vec3 V, vec3 L, float shininess){
  return pow(max(dot(-reflect(L, N), V), 0.0), shininess);
}

)");
    else if (AWriter.Defined("BLINNPHONG"))
        AWriter.Text(R"(float lightComputeSpecular(vec3 N, vec3 V, vec3 L, float shininess){
  return pow(max(0.0, dot(normalize(V + L), N)), shininess);
}

)");
}

} // namespace velodra
