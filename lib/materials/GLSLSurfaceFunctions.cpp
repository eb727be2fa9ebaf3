#include "materials/GLSLSurfaceFunctions.hpp"

namespace velodra {

// The atlas geometry comes as two uniforms of their own (they are no part of the ShaderData block);
// the program declares them with the function so that it compiles wherever the atlas is used.
void AppendTextureAtlasFunction(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("USE_TEXTURE_ATLAS")) return;
    AWriter.Text(R"(uniform vec2 _TextureSize;
uniform vec2 _TextureOfs;

bool GetTextureAtlasColor(sampler2D p_Texture, vec4 settings, vec2 p_Point, vec2 p_TexCoord, vec2 p_TexSize, inout vec4 color){
  vec2 point = p_Point;
  if (abs(settings.y) > 0.0001){
    float angle = radians(settings.y);
    float c = cos(angle);
    float s = sin(angle);
    point = mat2(c, s, -s, c) * (point - vec2(0.5, 0.5)) + vec2(0.5, 0.5);
  }
  color = texture(p_Texture, p_TexCoord + point * p_TexSize);
  color.a = clamp(log(1.0 + color.a), 0.0, 1.0) * settings.z;
  if (settings.w > 0.1)
    color.a *= clamp(pow(1.0 - distance(point, vec2(0.5, 0.5)), settings.w), 0.0, 1.0);
  return color.a > 0.04;
}

)");
}

bool UsesShadowMap(const TGLSLTextWriter& AWriter) {
    return AWriter.Defined("SHADOW") && AWriter.AnyDefined({"SHADOWMAPPING", "VARIANCESHADOWMAPPING"});
}

bool UsesPlainShadowMap(const TGLSLTextWriter& AWriter) {
    return AWriter.Defined("SHADOW") && AWriter.Defined("SHADOWMAPPING");
}

// The plain form never darkens below one half: a shadowed fragment keeps the ambient look.
void AppendShadowFunction(TGLSLTextWriter& AWriter) {
    if (!UsesShadowMap(AWriter)) return;
    if (UsesPlainShadowMap(AWriter)) {
        AWriter.Text(R"(float ShadowCalculation(sampler2D p_ShadowMap, mat4 p_ShadowMapMatrix, mat4 p_ModelMatrix, vec4 p_LightDir){
  vec4 pos = p_ShadowMapMatrix * (p_ModelMatrix * vars.v_VertPos);
  vec3 proj = pos.xyz / pos.w;
  if (proj.z > 1.0)
    return 0.5;
  float bias = max(0.05 * (1.0 - dot(vars.v_TBN[2], p_LightDir.xyz)), 0.005);
  float closest = texture(p_ShadowMap, proj.xy).r;
  float shadow = (proj.z - bias > closest) ? 0.0 : 1.0;
  return max(shadow, 0.5);
}

)");
        return;
    }
    AWriter.Text(R"(float ShadowCalculation(sampler2D p_ShadowMap, mat4 p_ShadowMapMatrix, mat4 p_ModelMatrix){
  vec4 pos = p_ShadowMapMatrix * vec4(vars.v_TransfVertPos, 1.0);
  vec3 proj = pos.xyz / pos.w;
  vec2 moments = texture(p_ShadowMap, proj.xy).rg;
  if (proj.z <= moments.x)
    return 1.0;
  float variance = max(moments.y - moments.x * moments.x, 0.00002);
  float d = proj.z - moments.x;
  return variance / (variance + d * d);
}

)");
}

// The tangent frame's columns are tangent, binormal and normal, so a tangent-space normal goes to
// the surface through p_TBN itself; a missing (black) normal map leaves the geometric normal.
void AppendBumpFunctions(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("BUMP")) return;
    const bool parallax = AWriter.Defined("POM");
    if (!parallax)
        AWriter.Text(R"(vec3 ConvertDirectXNormalToOpenGL(vec3 n){
  return vec3(n.x, n.y, sqrt(max(1.0 - n.x * n.x - n.y * n.y, 0.0)));
}

)");
    AWriter.Text(R"(vec3 CalcBumpedNormal(mat3 p_TBN, float p_NormalIntensity, sampler2D p_NormalMap, vec2 p_TexCoord){
  vec3 n = texture(p_NormalMap, p_TexCoord).rgb;
  if (length(n) < 0.001)
    return normalize(p_TBN[2]);
  n = normalize(n * 2.0 - 1.0);
)");
    if (!parallax)
        AWriter.Text(R"(  n.z *= p_NormalIntensity;
  n = normalize(n);
)");
    AWriter.Text(R"(  return normalize(p_TBN * n);
}

vec4 BumpSum(sampler2D p_Texture, vec2 p_TexCoord, vec3 p_Normal){
  return texture(p_Texture, p_TexCoord);
}

)");
}

// Steep parallax with a final interpolation between the layers around the hit. The loop samples
// with explicit gradients (its trip count differs between neighbouring fragments) and is bounded
// by the largest layer count a material allows.
void AppendParallaxFunction(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("POM")) return;
    AWriter.Text(R"(vec2 ParallaxOcclusionMapping(float p_NormalIntensity, int p_Levels, sampler2D p_DepthMap, vec2 p_TexCoord, vec3 p_ViewDir, float p_Pivot){
  float layers = mix(float(max(p_Levels, 4)), 4.0, max(dot(vec3(0.0, 0.0, 1.0), p_ViewDir), 0.0));
  float layerDepth = 1.0 / layers;
  float viewZ = (abs(p_ViewDir.z) > 0.00001) ? p_ViewDir.z : 0.00001;
  vec2 deltaTexCoord = p_ViewDir.xy / viewZ / layers * p_NormalIntensity;
  vec2 dx = dFdx(p_TexCoord);
  vec2 dy = dFdy(p_TexCoord);
  vec2 texCoord = p_TexCoord;
  float currentLayerDepth = 0.0;
  float depth = textureGrad(p_DepthMap, texCoord, dx, dy).r - p_Pivot;
  for (int i = 0; i < 256 && currentLayerDepth < depth; i++){
    texCoord -= deltaTexCoord;
    depth = textureGrad(p_DepthMap, texCoord, dx, dy).r - p_Pivot;
    currentLayerDepth += layerDepth;
  }
  vec2 prevTexCoord = texCoord + deltaTexCoord;
  float afterDepth = depth - currentLayerDepth;
  float beforeDepth = textureGrad(p_DepthMap, prevTexCoord, dx, dy).r - p_Pivot - currentLayerDepth + layerDepth;
  float range = afterDepth - beforeDepth;
  float weight = (abs(range) > 0.00001) ? afterDepth / range : 0.0;
  return prevTexCoord * weight + texCoord * (1.0 - weight);
}

)");
}

} // namespace velodra
