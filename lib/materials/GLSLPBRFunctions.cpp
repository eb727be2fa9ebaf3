/*
 * Holds the physically based GLSL functions as three fixed texts and prints them only for PBR
 * materials. Their order follows GLSL's declare-before-use rule: the constants come first because
 * D_GGX, D_Charlie and BRDF_lambertian divide by PBR_PI. Within the microfacet text, F_Schlick,
 * V_GGX and D_GGX come before the BRDFs that call them. The lights loop calls BRDF_lambertian and
 * BRDF_specularGGX once per light, and the image-based functions depend only on EnvBRDFApprox and
 * each other.
 */
#include "materials/GLSLPBRFunctions.hpp"

namespace velodra {

namespace {

// Must be printed ahead of every function text, because several of them read PBR_PI.
const char* const PBRConstants = R"(const float PBR_PI = 3.141592653589793;
const float PBR_Epsilon = 0.002;
const float PBR_EmissiveFac = 0.3;
const vec3 Fdielectric = vec3(0.04, 0.04, 0.04);

)";

// The programs have no split-sum lookup texture: the scale and bias of the GGX environment BRDF
// come from its analytic fit (Karis), good to a few percent.
const char* const ImageBasedLighting = R"(vec2 EnvBRDFApprox(float NdotV, float roughness){
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * NdotV)) * r.x + r.y;
  return vec2(-1.04, 1.04) * a004 + r.zw;
}

vec3 getIBLRadianceGGX(vec3 radiance, vec3 n, vec3 v, float roughness, vec3 F0, float specularWeight){
  float NdotV = clamp(dot(n, v), 0.0, 1.0);
  vec2 f_ab = EnvBRDFApprox(NdotV, roughness);
  vec3 Fr = max(vec3(1.0 - roughness), F0) - F0;
  vec3 k_S = F0 + Fr * pow(1.0 - NdotV, 5.0);
  vec3 FssEss = k_S * f_ab.x + f_ab.y;
  return specularWeight * radiance * FssEss;
}

vec3 getIBLRadianceLambertian(vec3 irradiance, vec3 n, vec3 v, float roughness, vec3 diffuseColor, vec3 F0, float specularWeight){
  float NdotV = clamp(dot(n, v), 0.0, 1.0);
  vec2 f_ab = EnvBRDFApprox(NdotV, roughness);
  vec3 Fr = max(vec3(1.0 - roughness), F0) - F0;
  vec3 k_S = F0 + Fr * pow(1.0 - NdotV, 5.0);
  vec3 FssEss = specularWeight * k_S * f_ab.x + f_ab.y;
  float Ems = 1.0 - (f_ab.x + f_ab.y);
  vec3 F_avg = specularWeight * (F0 + (1.0 - F0) / 21.0);
  vec3 FmsEms = Ems * FssEss * F_avg / (1.0 - F_avg * Ems);
  vec3 k_D = diffuseColor * (1.0 - FssEss + FmsEms);
  return (FmsEms + k_D) * irradiance;
}

float applyIorToRoughness(float roughness, float ior){
  return roughness * clamp(ior * 2.0 - 2.0, 0.0, 1.0);
}

)";

// V_GGX returns 0 when its denominator is not positive, as when both N·L and N·V are 0, instead of
// dividing by zero. D_GGX with alpha 1 gives 1/π for every N·H. The sheen terms clamp roughness to
// 1e-6 so that 1/alphaG stays finite. lambdaSheen evaluates its fit directly below a cosine of
// 0.5, and by reflection about 0.5 above it.
const char* const MicrofacetTerms = R"(vec3 F_Schlick(vec3 f0, vec3 f90, float VdotH){
  return f0 + (f90 - f0) * pow(clamp(1.0 - VdotH, 0.0, 1.0), 5.0);
}

float V_GGX(float NdotL, float NdotV, float alphaRoughness){
  float alphaRoughnessSq = alphaRoughness * alphaRoughness;
  float GGXV = NdotL * sqrt(NdotV * NdotV * (1.0 - alphaRoughnessSq) + alphaRoughnessSq);
  float GGXL = NdotV * sqrt(NdotL * NdotL * (1.0 - alphaRoughnessSq) + alphaRoughnessSq);
  float GGX = GGXV + GGXL;
  if (GGX > 0.0)
    return 0.5 / GGX;
  return 0.0;
}

float D_GGX(float NdotH, float alphaRoughness){
  float alphaRoughnessSq = alphaRoughness * alphaRoughness;
  float f = (NdotH * NdotH) * (alphaRoughnessSq - 1.0) + 1.0;
  return alphaRoughnessSq / (PBR_PI * f * f);
}

float lambdaSheenNumericHelper(float x, float alphaG){
  float oneMinusAlphaSq = (1.0 - alphaG) * (1.0 - alphaG);
  float a = mix(21.5473, 25.3245, oneMinusAlphaSq);
  float b = mix(3.82987, 3.32435, oneMinusAlphaSq);
  float c = mix(0.19823, 0.16801, oneMinusAlphaSq);
  float d = mix(-1.97760, -1.27393, oneMinusAlphaSq);
  float e = mix(-4.32054, -4.85967, oneMinusAlphaSq);
  return a / (1.0 + b * pow(x, c)) + d * x + e;
}

float lambdaSheen(float cosTheta, float alphaG){
  if (abs(cosTheta) < 0.5)
    return exp(lambdaSheenNumericHelper(cosTheta, alphaG));
  return exp(2.0 * lambdaSheenNumericHelper(0.5, alphaG) - lambdaSheenNumericHelper(1.0 - cosTheta, alphaG));
}

float V_Sheen(float NdotL, float NdotV, float sheenRoughness){
  sheenRoughness = max(sheenRoughness, 0.000001);
  float alphaG = sheenRoughness * sheenRoughness;
  return clamp(1.0 / ((1.0 + lambdaSheen(NdotV, alphaG) + lambdaSheen(NdotL, alphaG)) * (4.0 * NdotV * NdotL)), 0.0, 1.0);
}

float D_Charlie(float sheenRoughness, float NdotH){
  sheenRoughness = max(sheenRoughness, 0.000001);
  float alphaG = sheenRoughness * sheenRoughness;
  float invR = 1.0 / alphaG;
  float cos2h = NdotH * NdotH;
  float sin2h = 1.0 - cos2h;
  return (2.0 + invR) * pow(sin2h, invR * 0.5) / (2.0 * PBR_PI);
}

vec3 BRDF_lambertian(vec3 f0, vec3 f90, vec3 diffuseColor, float specularWeight, float VdotH){
  return (1.0 - specularWeight * F_Schlick(f0, f90, VdotH)) * (diffuseColor / PBR_PI);
}

vec3 BRDF_specularGGX(vec3 f0, vec3 f90, float alphaRoughness, float specularWeight, float VdotH, float NdotL, float NdotV, float NdotH){
  vec3 F = F_Schlick(f0, f90, VdotH);
  float Vis = V_GGX(NdotL, NdotV, alphaRoughness);
  float D = D_GGX(NdotH, alphaRoughness);
  return specularWeight * F * Vis * D;
}

vec3 BRDF_specularSheen(vec3 sheenColor, float sheenRoughness, float NdotL, float NdotV, float NdotH){
  float sheenDistribution = D_Charlie(sheenRoughness, NdotH);
  float sheenVisibility = V_Sheen(NdotL, NdotV, sheenRoughness);
  return sheenColor * sheenDistribution * sheenVisibility;
}

)";

} // namespace

void AppendPBRFunctions(TGLSLTextWriter& AWriter) {
    // Nothing prints without PBR, so the lights loop's BRDF calls must sit behind the same define,
    // as its shading step does.
    if (!AWriter.Defined("PBR")) return;
    AWriter.Text(PBRConstants);
    // getIBLRadianceLambertian adds multiple-scattering energy. Ems is the energy the
    // single-scatter fit misses, 1 - (scale + bias), and F_avg is the average Fresnel, so k_D
    // shrinks as specular takes more. applyIorToRoughness scales roughness by clamp(2·ior - 2, 0,
    // 1): an ior of 1.5 keeps it, 1.25 halves it and 1.0 zeroes it.
    AWriter.Text(ImageBasedLighting);
    AWriter.Text(MicrofacetTerms);
}

} // namespace velodra
