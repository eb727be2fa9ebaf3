/*
 * Emits the statements of one iteration of the fragment lights loop, reading _Lights[i] and
 * writing the LOCALS struct. The shading step must come first: it declares light_FallOff and sets
 * LightDir, Attenuation and Shading, which the sum step then reads. Of those values the shadow
 * step reads only LightDir. PBR materials accumulate inside the shading step itself, so the sum
 * step prints nothing for them.
 */
#include "materials/GLSLLightsLoopSteps.hpp"

#include "materials/GLSLSurfaceFunctions.hpp"

#include <string>

namespace velodra {

namespace {

void AppendPhongShading(TGLSLTextWriter& AWriter) {
    AWriter.Statement("LOCALS.Shading.x = lightComputeDiffuse(LOCALS.Normal, LOCALS.LightDir.xyz)");
    AWriter.Statement("LOCALS.Shading.y = 0.0");
    // PHONG takes precedence over BLINNPHONG, as in the lighting functions' declarations. With
    // neither defined, Shading.y stays 0 and no specular function is called.
    const char* specular = AWriter.Defined("PHONG")        ? "lightComputeSpecularPhong"
                           : AWriter.Defined("BLINNPHONG") ? "lightComputeSpecular"
                                                           : nullptr;
    if (specular)
        AWriter.Statement(std::string("LOCALS.Shading.y = (_Material[0]._Shininess > 0.001) ? ") + specular +
                          "(LOCALS.Normal, LOCALS.FragViewDir, LOCALS.LightDir.xyz, _Material[0]._Shininess) : 0.0");
    AWriter.Statement("LOCALS.Shading = LOCALS.Shading * vec2(LOCALS.Attenuation) * vec2(light_FallOff)");
}

// Relies on pbr_F0, pbr_F90, pbr_DiffuseColor, pbr_SpecularWeight, pbr_AlphaRoughness and
// pbr_LightIntensity being declared in main before the loop. Each light adds Lambert diffuse and
// GGX specular, weighted by its colour, attenuation and N·L.
void AppendPBRShading(TGLSLTextWriter& AWriter) {
    AWriter.Statement("vec3 pbr_L = normalize(LOCALS.LightDir.xyz)");
    AWriter.Statement("vec3 pbr_H = normalize(pbr_L + LOCALS.FragViewDir)");
    AWriter.Statement("float pbr_NdotL = clamp(dot(LOCALS.Normal, pbr_L), 0.0, 1.0)");
    AWriter.Statement("float pbr_NdotV = clamp(dot(LOCALS.Normal, LOCALS.FragViewDir), 0.0, 1.0)");
    AWriter.Statement("float pbr_NdotH = clamp(dot(LOCALS.Normal, pbr_H), 0.0, 1.0)");
    AWriter.Statement("float pbr_VdotH = clamp(dot(LOCALS.FragViewDir, pbr_H), 0.0, 1.0)");
    AWriter.Statement("vec3 pbr_Radiance = _Lights[i]._Diffuse.rgb * LOCALS.Attenuation * max(dot(LOCALS.Normal, pbr_L), 0.0)");
    AWriter.Statement("LOCALS.Diffuse += pbr_Radiance * BRDF_lambertian(pbr_F0, pbr_F90, pbr_DiffuseColor, pbr_SpecularWeight, pbr_VdotH)");
    AWriter.Statement("LOCALS.Specular += pbr_Radiance * BRDF_specularGGX(pbr_F0, pbr_F90, pbr_AlphaRoughness, pbr_SpecularWeight, "
                      "pbr_VdotH, pbr_NdotL, pbr_NdotV, pbr_NdotH)");
    AWriter.Statement("pbr_LightIntensity += _Lights[i]._Intensity");
    AWriter.Statement("LOCALS.Shading *= vec2(LOCALS.Attenuation) * vec2(light_FallOff)");
}

} // namespace

bool UsesLightsLoop(const TGLSLTextWriter& AWriter) { return AWriter.Defined("LIGHTING") && !AWriter.Defined("DEFERRED"); }

void AppendLightShadingStep(TGLSLTextWriter& AWriter) {
    AWriter.Statement("LOCALS.LightType = _Lights[i]._LightType");
    AWriter.Statement("LOCALS.LightDist = GetLightDir(_Lights[i], vars.v_TransfVertPos, LOCALS.LightDir, LOCALS.LightVec)");
    AWriter.Statement("float light_FallOff = 1.0");
    // Only spot lights (type 2) get a cone fall-off; every other light keeps a fall-off of 1.
    AWriter.OpenBlock("if (LOCALS.LightType == 2)");
    AWriter.Statement("light_FallOff = computeSpotFalloff(LOCALS.LightDir, LOCALS.LightVec)");
    AWriter.CloseBlock();
    // Directional lights (type 0) are never attenuated by distance. SceneAttenuation sums every
    // light's factor across the loop.
    AWriter.Statement("LOCALS.Attenuation = (LOCALS.LightType == 0) ? 1.0 : getAttenuation(_Lights[i], LOCALS.LightDist, LOCALS.LightVec)");
    AWriter.Statement("LOCALS.SceneAttenuation += LOCALS.Attenuation");
    if (AWriter.Defined("PBR"))
        AppendPBRShading(AWriter);
    else
        AppendPhongShading(AWriter);
}

void AppendLightingSumStep(TGLSLTextWriter& AWriter) {
    if (AWriter.Defined("PBR")) return;
    AWriter.Statement("LOCALS.Shading *= _ShadingIntensity");
    AWriter.Statement("LOCALS.Ambient += _Lights[i]._Ambient.rgb");
    AWriter.Statement("LOCALS.Diffuse += _Lights[i]._Diffuse.rgb * _Lights[i]._Intensity * LOCALS.Shading.x");
    if (AWriter.Defined("USE_SPECULAR")) AWriter.Statement("LOCALS.Specular += _Lights[i]._Specular.rgb * LOCALS.Shading.y");
}

void AppendLightShadowStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING") || !UsesShadowMap(AWriter)) return;
    // Both forms read the first shadow map and its matrix for every light i; the plain form also
    // passes the light direction.
    AWriter.Statement(UsesPlainShadowMap(AWriter)
                          ? "LOCALS.ShadowSum += ShadowCalculation(_ShadowMapTexture0, _PassData[0]._ShadowMapMatrix[0], "
                            "vars.v_ModelMatrix, LOCALS.LightDir)"
                          : "LOCALS.ShadowSum += ShadowCalculation(_ShadowMapTexture0, _PassData[0]._ShadowMapMatrix[0], "
                            "vars.v_ModelMatrix)");
}

} // namespace velodra
