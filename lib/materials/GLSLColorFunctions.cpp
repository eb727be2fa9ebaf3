/*
 * Builds GLSL text for the end of a fragment's colour path. AppendToneMappingFunctions picks the
 * first tone-mapping define set on the writer, in ToneMappingDefines order. AppendToneMap then
 * prints the helper curves that choice needs, followed by a single toneMap(color, exposure). The
 * exposure and ACES branches return linear colour, or sRGB through linearTosRGB when PBR is
 * defined; the other branches end with a 1/2.2 power. AppendFogFunction prints a fixed computeFog
 * along with its mode bit defines.
 */
#include "materials/GLSLColorFunctions.hpp"

#include <algorithm>
#include <string>

namespace velodra {

namespace {

// Printed before toneMap only in the TONEMAP_ACES_NARKOWICZ branch; the rational curve's result is
// clamped to 0..1.
const char* const ACESNarkowicz = R"(vec3 toneMapACES_Narkowicz(vec3 color){
  const float A = 2.51;
  const float B = 0.03;
  const float C = 2.43;
  const float D = 0.59;
  const float E = 0.14;
  return clamp((color * (A * color + B)) / (color * (C * color + D) + E), 0.0, 1.0);
}

)";

// Input and output matrices of the fitted ACES transform (sRGB => AP1 with the RRT's saturation,
// and back), column after column as GLSL reads them.
const char* const ACESHill = R"(const mat3 ACESInputMat = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823, 0.01566, 0.83777);

const mat3 ACESOutputMat = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276, -0.07367, -0.00605, 1.07602);

vec3 RRTAndODTFit(vec3 color){
  vec3 a = color * (color + 0.0245786) - 0.000090537;
  vec3 b = color * (0.983729 * color + 0.4329510) + 0.238081;
  return a / b;
}

vec3 toneMapACES_Hill(vec3 color){
  color = ACESInputMat * color;
  color = RRTAndODTFit(color);
  color = ACESOutputMat * color;
  return clamp(color, 0.0, 1.0);
}

)";

// Shared tail of the Reinhard-style, filmic and fallback branches: it applies a fixed 2.2 gamma
// whether or not PBR is defined, then closes the function.
const char* const GammaEnd = "  return pow(color, vec3(1.0 / 2.2));\n}\n\n";

// The ACES and exposure curves stay linear unless the physically based path wants sRGB out.
void AppendLinearEnd(TGLSLTextWriter& AWriter) {
    if (AWriter.Defined("PBR")) AWriter.Text("  color = linearTosRGB(color);\n");
    // Closes the toneMap body whose header the caller printed.
    AWriter.Text("  return color;\n}\n\n");
}

void AppendToneMap(TGLSLTextWriter& AWriter, const std::string& ADefine) {
    const char* const header = "vec3 toneMap(vec3 color, float exposure){\n";
    // Each branch prints its helper functions first, then the header, then the body, so every
    // helper is declared before toneMap uses it.
    if (ADefine == "TONEMAP_EXPOSURE") {
        AWriter.Text(header);
        AWriter.Text("  color *= exposure;\n");
        AppendLinearEnd(AWriter);
    } else if (ADefine == "TONEMAP_ACES_NARKOWICZ") {
        AWriter.Text(ACESNarkowicz);
        AWriter.Text(header);
        AWriter.Text("  color = toneMapACES_Narkowicz(color * exposure);\n");
        AppendLinearEnd(AWriter);
    } else if (ADefine == "TONEMAP_ACES_HILL" || ADefine == "TONEMAP_ACES_HILL_EXPOSURE_BOOST") {
        AWriter.Text(ACESHill);
        AWriter.Text(header);
        // The boost variant divides by 0.6 before exposure is applied; for example, 0.3 becomes
        // 0.5.
        if (ADefine == "TONEMAP_ACES_HILL_EXPOSURE_BOOST") AWriter.Text("  color /= 0.6;\n");
        AWriter.Text("  color = toneMapACES_Hill(color * exposure);\n");
        AppendLinearEnd(AWriter);
    } else if (ADefine == "TONEMAP_REINHARD") {
        AWriter.Text(header);
        // Plain Reinhard x/(1+x) after scaling by exposure times 1.5; exposure 1 and a channel of
        // 1.0 give 1.5/2.5 = 0.6 before gamma.
        AWriter.Text("  color *= exposure * 1.5;\n"
                     "  color = color / (1.0 + color);\n");
        AWriter.Text(GammaEnd);
    } else if (ADefine == "TONEMAP_LUMABASED_REINHARD") {
        // A black fragment has no luminance to scale by: it stays black.
        AWriter.Text(header);
        // Scales the whole colour by mapped luma over luma, so hue is kept; a luma of 1 maps to
        // 0.5, which halves every channel.
        AWriter.Text("  color *= exposure;\n"
                     "  float luma = dot(color, vec3(0.2126, 0.7152, 0.0722));\n"
                     "  float toneMappedLuma = luma / (1.0 + luma);\n"
                     "  color *= toneMappedLuma / max(luma, 0.00001);\n");
        AWriter.Text(GammaEnd);
    } else if (ADefine == "TONEMAP_WP_LUMABASED_REINHARD") {
        AWriter.Text(header);
        // With white 2, a luma equal to white maps to 1: 2*(1+2/4)/3 = 1, and a luma of 1 gives
        // 1.25/2 = 0.625.
        AWriter.Text("  const float white = 2.0;\n"
                     "  color *= exposure;\n"
                     "  float luma = dot(color, vec3(0.2126, 0.7152, 0.0722));\n"
                     "  float toneMappedLuma = luma * (1.0 + luma / (white * white)) / (1.0 + luma);\n"
                     "  color *= toneMappedLuma / max(luma, 0.00001);\n");
        AWriter.Text(GammaEnd);
    } else if (ADefine == "TONEMAP_ROMBINDAHOUSE") {
        AWriter.Text(header);
        // A zero input gives exp(-1/0.15), about 0.0013, so black lifts slightly before gamma.
        AWriter.Text("  color *= exposure;\n"
                     "  color = exp(-1.0 / (2.72 * color + 0.15));\n");
        AWriter.Text(GammaEnd);
    } else if (ADefine == "TONEMAP_FILMIC") {
        AWriter.Text(header);
        // Values at or below 0.004 are first clamped to 0, and 0 then stays 0 through the rational
        // curve.
        AWriter.Text("  color *= exposure;\n"
                     "  color = max(vec3(0.0), color - 0.004);\n"
                     "  color = (color * (6.2 * color + 0.5)) / (color * (6.2 * color + 1.7) + 0.06);\n");
        AWriter.Text(GammaEnd);
    } else {
        // Only TONEMAP_UNCHARTED2, the last define in precedence order, reaches this branch. It
        // uses the curve text from GLSLUncharted2Curve.
        AWriter.Text(GLSLUncharted2Curve());
        AWriter.Text(header);
        AWriter.Text("  const float W = 11.2;\n"
                     "  color *= exposure * 2.0;\n"
                     "  vec3 whiteScale = 1.0 / Uncharted2Tonemap(vec3(W));\n"
                     "  color = Uncharted2Tonemap(color) * whiteScale;\n");
        AWriter.Text(GammaEnd);
    }
}

} // namespace

// Returns a pointer to static text that lives for the whole program; the caller does not free it.
const char* GLSLUncharted2Curve() {
    static const char* const text = R"(vec3 Uncharted2Tonemap(vec3 x){
  const float A = 0.15;
  const float B = 0.50;
  const float C = 0.10;
  const float D = 0.20;
  const float E = 0.02;
  const float F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

)";
    return text;
}

bool AnyToneMappingDefined(const TGLSLTextWriter& AWriter) {
    // True when at least one of the defines is set, whichever one it is.
    return std::any_of(ToneMappingDefines.begin(), ToneMappingDefines.end(),
                       [&AWriter](const char* ADefine) { return AWriter.Defined(ADefine); });
}

void AppendToneMappingFunctions(TGLSLTextWriter& AWriter) {
    // Only the first set define in precedence order is used; with TONEMAP_REINHARD and
    // TONEMAP_FILMIC both set, Reinhard is printed.
    const auto chosen = std::find_if(ToneMappingDefines.begin(), ToneMappingDefines.end(),
                                     [&AWriter](const char* ADefine) { return AWriter.Defined(ADefine); });
    // When no define is set, nothing is printed and the shader gets no toneMap.
    if (chosen != ToneMappingDefines.end()) AppendToneMap(AWriter, *chosen);
}

// Linear fog with start equal to end would divide by zero: the range is kept at least 1e-5 (with
// its sign), which turns the ramp into a step at the end distance.
void AppendFogFunction(TGLSLTextWriter& AWriter) {
    // The mode is a bit set, and the enable bit must be on. Linear is tested before exp, so a mode
    // with both bits uses linear, and a mode with only the enable bit falls through to exp2. A fog
    // of 1 means no fog; for example, linear fog with start 10 and end 50 at distance 30 gives
    // (50-30)/40 = 0.5.
    AWriter.Text(R"(#define GLI_FOG_ENABLED        1
#define GLI_FOG_MODE_LINEAR    2
#define GLI_FOG_MODE_EXP       4
#define GLI_FOG_MODE_EXP2      8

float computeFog(int mode, float start, float end, float density, vec3 fragPos, vec3 eyePos){
  if ((mode & GLI_FOG_ENABLED) == 0)
    return 1.0;
  float e = distance(fragPos, eyePos);
  float fog;
  if ((mode & GLI_FOG_MODE_LINEAR) != 0){
    float range = end - start;
    if (abs(range) < 0.00001)
      range = (range < 0.0) ? -0.00001 : 0.00001;
    fog = (end - e) / range;
  }
  else if ((mode & GLI_FOG_MODE_EXP) != 0)
    fog = exp(-(e * density));
  else
    fog = exp(-((e * density) * (e * density)));
  return clamp(fog, 0.0, 1.0);
}

)");
}

} // namespace velodra
