/*
 * Emits the fragment stage's surface-colour statements, with each public step choosing its GLSL
 * text from the writer's defines and writing nothing when its feature is off. The steps share the
 * GLSL LOCALS fields and the o_* outputs, so they depend on order. The alpha cutoff reads the
 * BaseColor that the base-colour step wrote. The colour key reads the o_Albedo that the colour
 * output step set. The weighted blend uses the c_IsTranslucent constant declared just before it by
 * the translucency step. Helper functions the text calls (GetTextureAtlasColor, BumpSum, toneMap,
 * linearTosRGB) have to be appended to the program elsewhere.
 */
#include "materials/GLSLSurfaceSteps.hpp"

#include "materials/GLSLColorFunctions.hpp"
#include "materials/GLSLFragmentMainSteps.hpp"
#include "materials/GLSLSurfaceFunctions.hpp"

#include <string>

namespace velodra {

namespace {

// Both defines must be set; USE_TEXTURE alone falls back to vertex or material colour.
bool UsesBaseTexture(const TGLSLTextWriter& AWriter) { return AWriter.AllDefined({"USE_TEXTURE", "USE_TEXTURE0"}); }

// A colour image sampled into a linear-colour program is decoded from sRGB.
std::string ColorSample(const TGLSLTextWriter& AWriter, const std::string& ASample) {
    return UsesLinearColor(AWriter) ? "sRGBToLinear(" + ASample + ")" : ASample;
}

// Texture and vertex colour multiply; lit surfaces also take their alpha from both, unlit ones
// from the texture alone.
void AppendMaterialBaseColor(TGLSLTextWriter& AWriter, bool ALit) {
    // Alpha is read before the vertex colour multiply. With texture alpha 0.5 and vertex alpha
    // 0.4, a lit surface gets 0.2 and an unlit one gets 0.5.
    const bool vertexColor = AWriter.Defined("USE_VERTEXCOLOR");
    if (UsesBaseTexture(AWriter)) {
        AWriter.Statement("LOCALS.BaseColor = " + ColorSample(AWriter, "texture(_Texture0, " + FragmentTexCoord(AWriter) + ")"));
        AWriter.Statement(vertexColor && ALit ? "LOCALS.Alpha = LOCALS.BaseColor.a * vars.v_Color0.a"
                                              : "LOCALS.Alpha = LOCALS.BaseColor.a");
        if (vertexColor) AWriter.Statement("LOCALS.BaseColor *= vars.v_Color0");
        return;
    }
    // Without a texture, the vertex colour replaces the material diffuse rather than tinting it.
    AWriter.Statement(vertexColor ? "LOCALS.BaseColor = vars.v_Color0" : "LOCALS.BaseColor = _Material[0]._Diffuse");
    AWriter.Statement("LOCALS.Alpha = LOCALS.BaseColor.a");
}

void AppendBumpBaseColor(TGLSLTextWriter& AWriter) {
    if (AWriter.Defined("PBR")) {
        // Lit physically based programs took their albedo in the preparation step.
        if (!AWriter.Defined("LIGHTING")) AppendMaterialBaseColor(AWriter, false);
        return;
    }
    // BumpSum samples at LOCALS.TexCoord0, not at FragmentTexCoord, so parallax-shifted
    // coordinates must already be stored there.
    AWriter.Statement(UsesBaseTexture(AWriter) ? "LOCALS.BaseColor = " + ColorSample(AWriter, "BumpSum(_Texture0, LOCALS.TexCoord0, LOCALS.Normal)")
                                               : "LOCALS.BaseColor = _Material[0]._Diffuse");
    AWriter.Statement("LOCALS.Alpha = LOCALS.BaseColor.a");
}

// Sprites look up the cell of their particle; other geometry maps its coordinate into the cell at
// _TextureOfs and reads it unrotated, at full alpha and without the round fade.
void AppendAtlasBaseColor(TGLSLTextWriter& AWriter) {
    const std::string texCoord = FragmentTexCoord(AWriter);
    if (AWriter.Defined("USE_POINTSPRITE")) {
        // GetTextureAtlasColor returns false when the final alpha is 0.04 or below, and such
        // sprite fragments are discarded.
        AWriter.OpenBlock("if (!GetTextureAtlasColor(_Texture0, vars.v_ParticleSettings, gl_PointCoord, " + texCoord +
                          ", _TextureSize, LOCALS.BaseColor))");
        AWriter.Statement("discard");
        AWriter.CloseBlock();
    } else {
        AWriter.Statement("vec2 atlas_TexCoord = " + texCoord + " / _TextureSize + _TextureOfs");
        // Here the return value is ignored, so non-sprite atlas fragments are never discarded.
        AWriter.Statement("GetTextureAtlasColor(_Texture0, vec4(0.0, 0.0, 1.0, 0.0), vec2(0.0, 0.0), atlas_TexCoord, "
                          "_TextureSize, LOCALS.BaseColor)");
    }
    // The atlas path writes o_Albedo itself, with the sampled colour.
    AWriter.Statement("o_Albedo = LOCALS.BaseColor");
    AWriter.Statement("LOCALS.Alpha = LOCALS.BaseColor.a");
}

// Refraction is applied before reflection. The physical form adds into Diffuse and Specular,
// reading a mip level of roughness times 8. The other form mixes into BaseColor.
void AppendEnvironmentSamples(TGLSLTextWriter& AWriter, bool APhysical) {
    AWriter.OpenBlock("if (_PassData[0]._RefractionPower > 0.0)");
    // env_ViewDir, env_Normal and env_Ratio come from statements AppendEnvironmentStep writes
    // first. pbr_Roughness and pbr_AO must already be declared in the program.
    AWriter.Statement("vec3 env_Refracted = vars.v_TransfVertPos.xyz + refract(env_ViewDir, env_Normal, env_Ratio)");
    if (APhysical)
        AWriter.Statement("LOCALS.Diffuse += textureLod(_EnvironmentTexture, env_Refracted, pbr_Roughness * 8.0).rgb * "
                          "_PassData[0]._RefractionPower * pbr_AO");
    else
        AWriter.Statement("LOCALS.BaseColor = mix(LOCALS.BaseColor, texture(_EnvironmentTexture, env_Refracted), "
                          "_PassData[0]._RefractionPower)");
    AWriter.CloseBlock();
    AWriter.OpenBlock("if (_PassData[0]._ReflectionPower > 0.0)");
    if (APhysical) {
        AWriter.Statement("vec3 env_Reflected = vars.v_TransfVertPos.xyz - reflect(env_ViewDir, env_Normal)");
        AWriter.Statement("vec3 env_Sample = textureLod(_EnvironmentTexture, env_Reflected, pbr_Roughness * 8.0).rgb * "
                          "_PassData[0]._ReflectionPower");
        AWriter.Statement("LOCALS.Specular += getIBLRadianceGGX(env_Sample, LOCALS.Normal, LOCALS.FragViewDir, pbr_Roughness, "
                          "pbr_F0, pbr_SpecularWeight)");
    } else {
        AWriter.Statement("vec3 env_Reflected = vars.v_TransfVertPos.xyz + reflect(env_ViewDir, env_Normal)");
        AWriter.Statement("LOCALS.BaseColor = mix(LOCALS.BaseColor, texture(_EnvironmentTexture, env_Reflected), "
                          "_PassData[0]._ReflectionPower)");
    }
    AWriter.CloseBlock();
}

void AppendPhongMergedColor(TGLSLTextWriter& AWriter) {
    // The specular sum is tinted first. The three light terms are then scaled by the base colour
    // and the clamped scene attenuation. Emissive is added last, so attenuation does not dim it.
    AWriter.Statement("LOCALS.Specular *= LOCALS.SpecularColor");
    AWriter.Statement("LOCALS.SumColor = _Material[0]._Ambient.rgb * LOCALS.Ambient + _Material[0]._Diffuse.rgb * LOCALS.Diffuse + "
                      "LOCALS.Specular");
    AWriter.Statement("LOCALS.SumColor = clamp(LOCALS.SceneAttenuation, 0.0, 1.0) * (LOCALS.SumColor * LOCALS.BaseColor.rgb)");
    AWriter.Statement("LOCALS.SumColor += LOCALS.Emissive");
}

void AppendPBRMergedColor(TGLSLTextWriter& AWriter) {
    AWriter.Statement("LOCALS.Diffuse *= _Material[0]._Diffuse.rgb * pbr_AO");
    AWriter.Statement("LOCALS.Specular *= _Material[0]._Specular.rgb * pbr_AO");
    // Only without the SpecularMapTexture define is the specular scaled by pbr_Shininess.
    if (!AWriter.Defined("SpecularMapTexture")) AWriter.Statement("LOCALS.Specular *= pbr_Shininess");
    AWriter.Statement("LOCALS.Ambient = LOCALS.Diffuse * _Material[0]._Ambient.rgb * pbr_AO");
    // Without ENVIRONMENT, the image-based term uses pbr_F0 as its sample. With it,
    // AppendEnvironmentStep adds the reflected sample instead.
    if (!AWriter.Defined("ENVIRONMENT"))
        AWriter.Statement("LOCALS.Specular += getIBLRadianceGGX(pbr_F0, LOCALS.Normal, LOCALS.FragViewDir, pbr_Roughness, pbr_F0, "
                          "pbr_SpecularWeight)");
    // The intensity is divided by the light count, with zero guarded. For example, 3 lights give
    // one third, and 0 lights leave it unchanged.
    AWriter.Statement("pbr_LightIntensity /= (_LightsCount > 0) ? float(_LightsCount) : 1.0");
    AWriter.Statement("LOCALS.Diffuse += LOCALS.Specular + LOCALS.Ambient * LOCALS.Shading.y");
    AWriter.Statement("LOCALS.SumColor = LOCALS.Diffuse * _ShadingIntensity * LOCALS.Shading.x");
    // The physical path tone-maps or encodes here, which is why AppendToneMappingStep skips PBR.
    AWriter.Statement(AnyToneMappingDefined(AWriter) ? "LOCALS.SumColor = toneMap(LOCALS.SumColor, _Material[0]._ToneMapExp)"
                                                     : "LOCALS.SumColor = linearTosRGB(LOCALS.SumColor)");
    AWriter.Statement("LOCALS.SumColor *= pbr_LightIntensity");
    AWriter.Statement("LOCALS.SumColor *= clamp(LOCALS.SceneAttenuation, 0.0, 1.0)");
    AWriter.Statement("LOCALS.SumColor += LOCALS.Emissive");
}

// Weighted blended order-independent transparency: nearer and more opaque fragments weigh more.
// The depth ratio is taken against an eye z kept away from zero.
void AppendWeightedBlend(TGLSLTextWriter& AWriter) {
    // c_IsTranslucent is the constant AppendTranslucencyOutputsStep declares just before this
    // call.
    AWriter.OpenBlock("if ((_Options & c_IsTranslucent) != 0)");
    AWriter.Statement("float oit_EyeZ = max(abs(_EyePos.z), 0.00001)");
    // Example: an albedo maximum of 0.8 and alpha 0.5 give min(1, 0.4) = 0.4, then max(0.4, 0.5) =
    // 0.5. A depth ratio of 1 gives 0.03/(1 + 1e-5) ≈ 0.03, inside the clamp [0.01, 3000], so the
    // weight is about 0.015.
    AWriter.Statement("float oit_Weight = max(min(1.0, max(max(o_Albedo.r, o_Albedo.g), o_Albedo.b) * LOCALS.Alpha), LOCALS.Alpha) * "
                      "clamp(0.03 / (1e-5 + pow(abs(vars.v_WorldViewProjVertPos.z) / oit_EyeZ, 4.0)), 1e-2, 3e3)");
    // The colour is premultiplied by alpha and then weighted.
    AWriter.Statement("o_Albedo = vec4(o_Albedo.rgb * LOCALS.Alpha, LOCALS.Alpha) * oit_Weight");
    AWriter.Statement("o_Alpha = LOCALS.Alpha");
    AWriter.Statement("o_Emissive = LOCALS.Emissive");
    AWriter.CloseBlock();
    AWriter.OpenBlock("else");
    // Opaque fragments store the clip-space z in the position's w.
    AWriter.Statement("o_Position = vec4(LOCALS.TransfVertPos, vars.v_WorldViewProjVertPos.z)");
    AWriter.Statement("o_Normals = LOCALS.Normal");
    AWriter.Statement("o_Emissive = LOCALS.Emissive");
    AWriter.Statement("o_Alpha = 1.0");
    AWriter.CloseBlock();
}

} // namespace

void AppendBaseColorStep(TGLSLTextWriter& AWriter) {
    // BUMP takes precedence: with both BUMP and USE_TEXTURE_ATLAS set, the atlas base colour is
    // not used.
    if (AWriter.Defined("BUMP"))
        AppendBumpBaseColor(AWriter);
    else if (AWriter.Defined("USE_TEXTURE_ATLAS"))
        AppendAtlasBaseColor(AWriter);
    else
        AppendMaterialBaseColor(AWriter, AWriter.Defined("LIGHTING"));
}

void AppendAlphaCutoffStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("USE_ALPHACUTOFF")) return;
    // The test is active only when _AlphaCutoff.x exceeds 0.01, and it compares BaseColor.a, not
    // LOCALS.Alpha. With x=1 and y=0.5, an alpha of 0.3 is discarded.
    AWriter.OpenBlock("if ((_Material[0]._AlphaCutoff.x > 0.01) && (LOCALS.BaseColor.a < _Material[0]._AlphaCutoff.y))");
    AWriter.Statement("discard");
    AWriter.CloseBlock();
}

void AppendSpecularMapStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.AllDefined({"LIGHTING", "SPECULARMAP"})) return;
    // This adds to SpecularColor, so that field must be initialised by an earlier statement.
    AWriter.Statement("LOCALS.SpecularColor += texture(_SpecularMapTexture, " + FragmentTexCoord(AWriter) + ").rgb");
}

void AppendEnvironmentStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("ENVIRONMENT")) return;
    const bool physical = AWriter.Defined("PBR");
    // Physical programs without lighting get no environment statements.
    if (physical && !AWriter.Defined("LIGHTING")) return;
    AWriter.Statement("vec3 env_ViewDir = -LOCALS.FragViewDir");
    AWriter.Statement("vec3 env_Normal = normalize(vars.v_TBN[2])");
    // The refract ratio of indices is 1.0 over 1.52.
    AWriter.Statement("float env_Ratio = 1.0 / 1.52");
    AppendEnvironmentSamples(AWriter, physical);
}

void AppendReflectionStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("REFLECTION")) return;
    AWriter.OpenBlock("if (_PassData[0]._ReflectionPower > 0.0)");
    // A projective lookup, so the reflection texture coordinates are divided by their w.
    AWriter.Statement("LOCALS.BaseColor = mix(LOCALS.BaseColor, textureProj(_ReflectionTexture, vars.v_ReflProjTextureCoords), "
                      "_PassData[0]._ReflectionPower)");
    AWriter.CloseBlock();
}

void AppendRefractionStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("REFRACTION")) return;
    AWriter.OpenBlock("if (_PassData[0]._RefractionPower > 0.0)");
    // The refraction texture is read at the raw vertex coordinate vars.v_TexCoord0.
    AWriter.Statement("LOCALS.BaseColor = mix(LOCALS.BaseColor, texture(_RefractionTexture, vars.v_TexCoord0), "
                      "_PassData[0]._RefractionPower)");
    AWriter.CloseBlock();
}

void AppendMergedColorStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING")) {
        // Unlit colour is emissive scaled by its alpha, plus ambient, diffuse and specular, all
        // times the base colour. With all three colours white and emissive alpha 0, the base
        // colour is tripled.
        AWriter.Statement("LOCALS.SumColor = (_Material[0]._Emissive.rgb * _Material[0]._Emissive.a + _Material[0]._Ambient.rgb + "
                          "_Material[0]._Diffuse.rgb + _Material[0]._Specular.rgb) * LOCALS.BaseColor.rgb");
        return;
    }
    if (AWriter.Defined("PBR"))
        AppendPBRMergedColor(AWriter);
    else
        AppendPhongMergedColor(AWriter);
    // The shadow factor applies after either merge form and is clamped to [0, 1].
    if (AWriter.Defined("SHADOW")) AWriter.Statement("LOCALS.SumColor *= clamp(LOCALS.ShadowSum, 0.0, 1.0)");
}

void AppendToneMappingStep(TGLSLTextWriter& AWriter) {
    // PBR programs already tone-mapped in their merge step.
    if (AWriter.Defined("PBR") || !AnyToneMappingDefined(AWriter)) return;
    AWriter.Statement("LOCALS.SumColor = toneMap(LOCALS.SumColor, _Material[0]._ToneMapExp)");
}

void AppendBrightnessStep(TGLSLTextWriter& AWriter) { AWriter.Statement("LOCALS.SumColor *= _Brightness"); }

void AppendColorOutputStep(TGLSLTextWriter& AWriter) {
    // Negative sums are clamped to zero before the sRGB encoding.
    if (UsesLinearColor(AWriter)) AWriter.Statement("LOCALS.SumColor = linearTosRGB(max(LOCALS.SumColor, vec3(0.0)))");
    // The material's _Features.x scales the final alpha.
    AWriter.Statement("LOCALS.Alpha *= _Material[0]._Features.x");
    AWriter.Statement("o_Albedo = vec4(LOCALS.SumColor, LOCALS.Alpha)");
}

void AppendColorKeyStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("USE_COLORCLIP")) return;
    // A fragment is discarded when each channel is within _Clipping.a of the key colour. The
    // comparison is strict, so a tolerance of 0 never discards.
    AWriter.OpenBlock("if ((abs(o_Albedo.r - _Material[0]._Clipping.r) < _Material[0]._Clipping.a) && "
                      "(abs(o_Albedo.g - _Material[0]._Clipping.g) < _Material[0]._Clipping.a) && "
                      "(abs(o_Albedo.b - _Material[0]._Clipping.b) < _Material[0]._Clipping.a))");
    AWriter.Statement("discard");
    AWriter.CloseBlock();
}

void AppendFogStep(TGLSLTextWriter& AWriter) {
    // A computeFog result of 1 keeps the colour, and 0 gives pure fog colour.
    AWriter.Statement("o_Albedo = mix(o_Albedo, _FogColor, 1.0 - computeFog(_FogMode, _FogStart, _FogEnd, _FogDensity, "
                      "LOCALS.TransfVertPos, _EyePos.xyz))");
}

void AppendTranslucencyOutputsStep(TGLSLTextWriter& AWriter) {
    // Declared in the GLSL ahead of both blocks that test it, including the one
    // AppendWeightedBlend writes.
    AWriter.Statement("const int c_IsTranslucent = 0x02");
    const bool deferred = AWriter.Defined("DEFERRED");
    AWriter.OpenBlock("if ((_Options & c_IsTranslucent) != 0)");
    // Translucent fragments with alpha below 0.003 are discarded.
    AWriter.OpenBlock("if (LOCALS.Alpha >= 0.003)");
    // Deferred programs put the clip-space z in w, and forward ones put LOCALS.FragDepth there.
    AWriter.Statement(deferred ? "o_Position = vec4(LOCALS.TransfVertPos, vars.v_WorldViewProjVertPos.z)"
                               : "o_Position = vec4(LOCALS.TransfVertPos, LOCALS.FragDepth)");
    AWriter.Statement("o_Normals = LOCALS.Normal");
    // The deferred path writes o_Emissive unconditionally further down instead.
    if (!deferred) AWriter.Statement("o_Emissive = LOCALS.Emissive");
    AWriter.CloseBlock();
    AWriter.OpenBlock("else");
    AWriter.Statement("discard");
    AWriter.CloseBlock();
    AWriter.CloseBlock();
    if (deferred) {
        const std::string texCoord = FragmentTexCoord(AWriter);
        AWriter.Statement("o_Ambient = _Material[0]._Ambient.rgb");
        AWriter.Statement("o_Emissive = LOCALS.Emissive");
        // Unlit programs have no specular sum.
        AWriter.Statement(AWriter.Defined("LIGHTING") ? "o_Specular = LOCALS.Specular.rgb" : "o_Specular = vec3(0.0, 0.0, 0.0)");
        // o_Components packs the texture coordinate's x and y with two 1.0 components.
        AWriter.Statement("o_Components = vec4(" + texCoord + ".x, " + texCoord + ".y, 1.0, 1.0)");
    }
    // The weighted blend then rewrites o_Albedo, o_Alpha and o_Emissive for translucent fragments
    // and the G-buffer outputs for opaque ones.
    AppendWeightedBlend(AWriter);
}

} // namespace velodra
