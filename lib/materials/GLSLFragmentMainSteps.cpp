/*
 * Emits, through a TGLSLTextWriter, the GLSL statements of the fragment main function that prepare
 * per-fragment values before the lights loop. Each Append function checks the writer's defines and
 * writes nothing, a fixed statement or one of several variants, so one function serves every
 * define set. They write into LOCALS and read varyings through vars. Their order matters: the
 * position is set before the view direction uses it, the texture coordinates are tiled before
 * parallax and sampling read them, and the bumped normal fills the normal that the normal step
 * leaves unset.
 */
#include "materials/GLSLFragmentMainSteps.hpp"

namespace velodra {

namespace {

// Bumping needs all three defines; lighting alone, or a normal map without BUMP, keeps the
// geometric normal.
bool UsesBumpedNormal(const TGLSLTextWriter& AWriter) { return AWriter.AllDefined({"LIGHTING", "NORMALMAP", "BUMP"}); }

// A PBR image is sampled only when the PBR_TEX switch and that image's own define are both set.
bool UsesPBRTexture(const TGLSLTextWriter& AWriter, const char* ADefine) {
    return AWriter.Defined("PBR_TEX") && AWriter.Defined(ADefine);
}

// One PBR factor: a texture channel scaled by its bias when the bias counts, or the value used
// without the texture; kept within PBR_Epsilon..1, since the grey-value estimate reaches 2.25 and a
// metallic or roughness above one turns the diffuse colour and the environment term negative.
void AppendPBRFactor(TGLSLTextWriter& AWriter, const std::string& AName, const char* ATextureDefine,
                     const std::string& ASample, const std::string& ABias, const std::string& AWithoutTexture) {
    // With the texture, a sample of 0.8 and a bias of 0.5 give 0.4. A bias at or below PBR_Epsilon
    // leaves the raw 0.8.
    if (UsesPBRTexture(AWriter, ATextureDefine)) {
        AWriter.Statement("float " + AName + " = " + ASample);
        AWriter.OpenBlock("if (" + ABias + " > PBR_Epsilon)");
        AWriter.Statement(AName + " *= " + ABias);
        AWriter.CloseBlock();
    } else {
        AWriter.Statement("float " + AName + " = " + AWithoutTexture);
    }
    AWriter.Statement(AName + " = clamp(" + AName + ", PBR_Epsilon, 1.0)");
}

} // namespace

// The physically based path does its own sRGB decoding, so LINEAR_COLOR counts only outside PBR.
bool UsesLinearColor(const TGLSLTextWriter& AWriter) { return AWriter.Defined("LINEAR_COLOR") && !AWriter.Defined("PBR"); }

std::string FragmentTexCoord(const TGLSLTextWriter& AWriter) {
    // Once USE_TEXTURE is on, LOCALS.TexCoord0 holds the tiled and wrapped coordinate, possibly
    // shifted by parallax, so samples must use it rather than the raw varying.
    return AWriter.Defined("USE_TEXTURE") ? "LOCALS.TexCoord0" : "vars.v_TexCoord0";
}

void AppendClippingPlaneStep(TGLSLTextWriter& AWriter) {
    // The test needs both the stage define and CLIPPINGPLANE; the latter is also what makes
    // v_ClipDistance a varying.
    if (!AWriter.AllDefined({"FRAGMENTSHADER", "CLIPPINGPLANE"})) return;
    AWriter.Statement("const int c_ClipPlaneFlag = 0x01");
    // Bit 0 of _Options switches clipping on at run time. A fragment is dropped only when that
    // flag is set and its distance is negative, so a distance of exactly 0 is kept.
    AWriter.OpenBlock("if (((_Options & c_ClipPlaneFlag) != 0) && (vars.v_ClipDistance < 0.0))");
    AWriter.Statement("discard");
    AWriter.CloseBlock();
}

void AppendSpecularColorStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("LIGHTING")) return;
    // Only lit programs have a SpecularColor member, so the step writes nothing otherwise.
    AWriter.Statement(AWriter.Defined("USE_SPECULAR") ? "LOCALS.SpecularColor = _Material[0]._Specular.rgb"
                                                      : "LOCALS.SpecularColor = vec3(0.0, 0.0, 0.0)");
}

void AppendEmissiveStep(TGLSLTextWriter& AWriter) {
    // The alpha of _Emissive scales its colour: rgb (1, 0.5, 0) with alpha 0.5 gives (0.5, 0.25,
    // 0).
    AWriter.Statement(AWriter.Defined("USE_EMISSIVE") ? "LOCALS.Emissive = _Material[0]._Emissive.rgb * _Material[0]._Emissive.a"
                                                      : "LOCALS.Emissive = vec3(0.0, 0.0, 0.0)");
}

void AppendFragmentPositionStep(TGLSLTextWriter& AWriter) {
    // The view-direction and parallax steps read TransfVertPos, so this step has to run before
    // them.
    AWriter.Statement("LOCALS.TransfVertPos = vars.v_TransfVertPos.xyz");
    AWriter.Statement("LOCALS.FragDepth = gl_FragCoord.z");
}

// The bump step replaces the normal only when it runs (lit, normal-mapped): every other program
// takes the geometric one, so the normal is never read unset.
void AppendNormalStep(TGLSLTextWriter& AWriter) {
    if (UsesBumpedNormal(AWriter)) return;
    // The third column of the TBN matrix is the geometric normal.
    AWriter.Statement("LOCALS.Normal = vars.v_TBN[2]");
}

void AppendViewDirectionStep(TGLSLTextWriter& AWriter) {
    AWriter.Statement("LOCALS.FragViewDir = normalize(_EyePos.xyz - LOCALS.TransfVertPos)");
}

// Every set tiles with texture 0's tiling and wraps into 0..1.
void AppendTexCoordStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("USE_TEXTURE")) return;
    // Set 0 is always written when texturing is on; sets 1 to 3 are written only with their
    // USE_TEXCOORD define.
    for (const char* set : {"0", "1", "2", "3"}) {
        const std::string index(set);
        if (index != "0" && !AWriter.Defined("USE_TEXCOORD" + index)) continue;
        const std::string local = "LOCALS.TexCoord" + index;
        AWriter.Statement(local + " = vars.v_TexCoord" + index);
        // GLSL mod keeps the result in 0..1 even for negative input. For example, 1.3 times a
        // tiling of 2 is 2.6 and gives 0.6, and -0.25 gives 0.75.
        AWriter.Statement(local + ".x = mod(" + local + ".x * _Material[0]._Texture[0]._Tiling.x, 1.0)");
        AWriter.Statement(local + ".y = mod(" + local + ".y * _Material[0]._Texture[0]._Tiling.y, 1.0)");
    }
}

// The emissive colour scaled by the emissive image (physically based programs scale theirs in their
// preparation step).
void AppendEmissiveMapStep(TGLSLTextWriter& AWriter) {
    // This step is skipped under PBR, so the emissive image is not applied twice.
    if (!AWriter.AllDefined({"EMISSIVEMAP", "USE_TEXTURE"}) || AWriter.Defined("PBR")) return;
    const std::string sample = "texture(_EmissiveTexture, " + FragmentTexCoord(AWriter) + ").rgb";
    // Under linear colour, the image is decoded from sRGB before it scales the emissive colour.
    AWriter.Statement("LOCALS.Emissive *= " + (UsesLinearColor(AWriter) ? "sRGBToLinear(" + sample + ")" : sample));
}

void AppendParallaxStep(TGLSLTextWriter& AWriter) {
    if (!AWriter.Defined("POM")) return;
    // Parallax writes the geometric normal here even in programs where the normal step skipped it.
    AWriter.Statement("LOCALS.Normal = vars.v_TBN[2]");
    // A vector on the left of the TBN matrix is multiplied by its transpose, which maps the eye
    // and fragment positions into the tangent frame.
    AWriter.Statement("vec3 pom_ViewPos = _EyePos.xyz * vars.v_TBN");
    AWriter.Statement("vec3 pom_FragPos = LOCALS.TransfVertPos * vars.v_TBN");
    AWriter.Statement("vec3 pom_ViewDir = normalize(pom_ViewPos - pom_FragPos)");
    // Without texturing, only the tangent-space view direction is produced and the coordinates
    // stay unchanged.
    if (!AWriter.Defined("USE_TEXTURE")) return;
    // The y coordinate is flipped before it is passed in. The result replaces the tiled TexCoord0
    // that later samples read.
    AWriter.Statement("LOCALS.TexCoord0 = ParallaxOcclusionMapping(_PassData[0]._NormalIntensity, _PassData[0]._ParallaxLevels, "
                      "_POMTexture, vec2(LOCALS.TexCoord0.x, 1.0 - LOCALS.TexCoord0.y), pom_ViewDir, 0.0)");
    if (!AWriter.Defined("POM_DISCARD")) return;
    // A displaced coordinate outside 0..1, such as x = 1.02, drops the fragment; exactly 0 or 1 is
    // kept.
    AWriter.OpenBlock("if ((LOCALS.TexCoord0.x > 1.0) || (LOCALS.TexCoord0.y > 1.0) || (LOCALS.TexCoord0.x < 0.0) || "
                      "(LOCALS.TexCoord0.y < 0.0))");
    AWriter.Statement("discard");
    AWriter.CloseBlock();
}

void AppendBumpNormalStep(TGLSLTextWriter& AWriter) {
    if (!UsesBumpedNormal(AWriter)) return;
    // Writes the normal that AppendNormalStep skipped in this case, sampling at the same
    // coordinate as the other images.
    AWriter.Statement("LOCALS.Normal = CalcBumpedNormal(vars.v_TBN, _PassData[0]._NormalIntensity, _NormalMapTexture, " +
                      FragmentTexCoord(AWriter) + ")");
}

// A surface seen from behind is lit on the side the eye sees: its normal turns to face the eye.
void AppendFaceNormalStep(TGLSLTextWriter& AWriter) {
    AWriter.OpenBlock("if (!gl_FrontFacing)");
    AWriter.Statement("LOCALS.Normal = -LOCALS.Normal");
    AWriter.CloseBlock();
}

void AppendPBRPreparationStep(TGLSLTextWriter& AWriter) {
    // Only lit, physically based programs get these statements; the pbr_ values are declared at
    // main's top level.
    if (!AWriter.AllDefined({"LIGHTING", "PBR"})) return;
    const std::string texCoord = FragmentTexCoord(AWriter);
    // The albedo image also needs USE_TEXTURE0. Otherwise the material's diffuse colour is the
    // albedo, used without sRGB decoding.
    if (UsesPBRTexture(AWriter, "PBR_TEX_ALBEDO") && AWriter.Defined("USE_TEXTURE0"))
        AWriter.Statement("vec4 pbr_Albedo = sRGBToLinear(texture(_Texture0, " + texCoord + "))");
    else
        AWriter.Statement("vec4 pbr_Albedo = _Material[0]._Diffuse");
    AWriter.Statement("LOCALS.BaseColor = pbr_Albedo");
    AWriter.Statement("LOCALS.Alpha = pbr_Albedo.a");
    // The Rec. 601 luma weights are scaled by 2.25, so a white albedo gives 2.25. This grey value
    // stands in for metallic and roughness when their images are absent.
    AWriter.Statement("float pbr_Grey = (0.299 * pbr_Albedo.r + 0.587 * pbr_Albedo.g + 0.114 * pbr_Albedo.b) * 2.25");
    const std::string metallic = "_PassData[0]._PBRMetallic";
    const std::string roughness = "_PassData[0]._PBRRoughness";
    const std::string occlusion = "_PassData[0]._PBRAO";
    AppendPBRFactor(AWriter, "pbr_Metallic", "PBR_TEX_METALLIC", "texture(_MetalnessTexture, " + texCoord + ").b", metallic,
                    "pbr_Grey * " + metallic);
    AppendPBRFactor(AWriter, "pbr_Roughness", "PBR_TEX_ROUGHNESS", "texture(_RoughnessTexture, " + texCoord + ").g",
                    roughness, "pbr_Grey * " + roughness);
    // Without its image, occlusion is the bias value itself and is not scaled by the grey value.
    AppendPBRFactor(AWriter, "pbr_AO", "PBR_TEX_AO", "texture(_AmbientOcclusionTexture, " + texCoord + ").r", occlusion,
                    occlusion);
    // The emissive colour is scaled by PBR_EmissiveFac and, when its image is present, by that
    // image without sRGB decoding.
    AWriter.Statement("LOCALS.Emissive *= PBR_EmissiveFac");
    if (UsesPBRTexture(AWriter, "PBR_TEX_EMISSIVE"))
        AWriter.Statement("LOCALS.Emissive *= texture(_EmissiveTexture, " + texCoord + ").rgb");
    AWriter.Statement("float pbr_Shininess = _Material[0]._Shininess");
    // A shininess above 1 is read as a 0..100 scale, so 80 becomes 0.8; 1 or below is used as it
    // is.
    AWriter.OpenBlock("if (pbr_Shininess > 1.0)");
    AWriter.Statement("pbr_Shininess /= 100.0");
    AWriter.CloseBlock();
    AWriter.Statement("float pbr_SpecularWeight = 1.0");
    AWriter.Statement("vec3 pbr_F90 = vec3(1.0, 1.0, 1.0)");
    AWriter.Statement("float pbr_Ior = 1.5");
    AWriter.Statement("LOCALS.Shading = vec2(1.0, 1.0)");
    AWriter.Statement("float pbr_LightIntensity = 0.0");
    if (AWriter.Defined("SpecularMapTexture")) {
        // Specular-glossiness: a fully glossy map would give a zero roughness, whose GGX terms divide
        // by zero, so the roughness keeps the same floor as the other factors.
        AWriter.Statement("vec4 pbr_SpecularMap = texture(_SpecularMapTexture, " + texCoord + ")");
        AWriter.Statement("vec3 pbr_F0 = _Material[0]._Specular.rgb * sRGBToLinear(pbr_SpecularMap.rgb)");
        AWriter.Statement("pbr_Roughness = max(1.0 - pbr_Shininess * pbr_SpecularMap.a, PBR_Epsilon)");
        // The diffuse colour loses the largest F0 channel; an F0 of 0.04 in each channel keeps 96%
        // of the albedo.
        AWriter.Statement("vec3 pbr_DiffuseColor = pbr_Albedo.rgb * (1.0 - max(max(pbr_F0.r, pbr_F0.g), pbr_F0.b))");
    } else {
        // Metallic-roughness: a metallic of 1 leaves no diffuse colour and takes F0 from the
        // albedo, while 0 uses Fdielectric.
        AWriter.Statement("vec3 pbr_DiffuseColor = pbr_Albedo.rgb * (1.0 - pbr_Metallic)");
        AWriter.Statement("vec3 pbr_F0 = mix(Fdielectric, pbr_Albedo.rgb, pbr_Metallic)");
        AWriter.Statement("pbr_Roughness = applyIorToRoughness(pbr_Roughness, pbr_Ior)");
    }
    // The GGX alpha is the squared roughness, so 0.5 gives 0.25.
    AWriter.Statement("float pbr_AlphaRoughness = pbr_Roughness * pbr_Roughness");
    // The three light sums restart at zero here, even under DEFERRED, where the locals
    // initialisation starts them at white.
    AWriter.Statement("LOCALS.Diffuse = vec3(0.0, 0.0, 0.0)");
    AWriter.Statement("LOCALS.Specular = vec3(0.0, 0.0, 0.0)");
    AWriter.Statement("LOCALS.Ambient = vec3(0.0, 0.0, 0.0)");
}

} // namespace velodra
