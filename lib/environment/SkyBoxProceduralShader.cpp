// The procedural sky's fragment stage: daylight scattering after Preetham (Rayleigh scattering by
// molecules, Mie scattering by haze), a sun disk that can be a crescent moon instead, stars in
// Voronoi cells, fractal-noise clouds, then the Uncharted 2 tone-mapping curve.
//
// The world's up is -Y: heights are measured along SB_UP, never along +Y.
//
// The primaries are the wavelengths of blue, green and red in this order (450, 550 and 680 nm by
// default): the scattering is computed per primary and turned into RGB at the end (.zyx).
#include "environment/SkyBoxShaderTexts.hpp"

#include "materials/GLSLColorFunctions.hpp"

namespace velodra {

namespace {

// Declared ahead of every other piece, since all of them use SB_PI or SB_UP. The direction Main
// builds for the sun has unit length, because its parts' squares sum to 1, so SB_SUN_DISTANCE is
// the sun position's length and sun heights run from -400000 to 400000.
const char* const Constants = R"(const float SB_PI = 3.141592653589793;
const vec3 SB_UP = vec3(0.0, -1.0, 0.0);
const float SB_SUN_DISTANCE = 400000.0;
// Beyond this zenith angle (a little below the horizon) the sun gives no light.
const float SB_SUN_CUTOFF = SB_PI / 1.95;

)";

// These functions read the block's members directly, so they must follow the preamble that
// declares the block. In sunIntensity the cutoff pi / 1.95 is about 1.611 rad. With the defaults
// (steepness 2.26, factor 2069), a sun at the zenith gives 2069 * (1 - exp(-1.611 / 2.26)), about
// 2069 * 0.51 = 1055. Past the cutoff the exponent turns positive, so 1 - exp goes negative and
// max returns 0. The guard in hgPhase keeps the denominator off zero when g is 1 and the view
// faces the sun.
const char* const Scattering = R"(// Rayleigh total scattering coefficient for the wavelengths in lambda (metres).
vec3 totalRayleigh(vec3 lambda){
  float n2 = _RefractiveIndex * _RefractiveIndex - 1.0;
  float pn = _DepolarizationFactor;
  return (8.0 * pow(SB_PI, 3.0) * n2 * n2 * (6.0 + 3.0 * pn)) /
         (3.0 * _NumMolecules * pow(lambda, vec3(4.0)) * (6.0 - 7.0 * pn));
}

// Mie total scattering coefficient of haze of turbidity T.
vec3 totalMie(vec3 lambda, vec3 K, float T){
  float c = 0.2 * T * 10e-18;
  return 0.434 * c * SB_PI * pow((2.0 * SB_PI) / lambda, vec3(_MieV - 2.0)) * K;
}

float rayleighPhase(float cosTheta){
  return (3.0 / (16.0 * SB_PI)) * (1.0 + cosTheta * cosTheta);
}

// Henyey-Greenstein.
float hgPhase(float cosTheta, float g){
  return (1.0 / (4.0 * SB_PI)) * ((1.0 - g * g) / pow(max(1.0 - 2.0 * g * cosTheta + g * g, 1e-6), 1.5));
}

float sunIntensity(float zenithAngleCos){
  float steepness = max(_SunIntensityFalloffSteepness, 1e-4);
  float angle = acos(clamp(zenithAngleCos, -1.0, 1.0));
  return _SunIntensityFactor * max(0.0, 1.0 - exp(-((SB_SUN_CUTOFF - angle) / steepness)));
}


)";

// Must come before the sun, star and cloud pieces, which call these. sbHash maps a point to a
// pseudo-random value in [0, 1), and sbHash3 samples it at three fixed offsets to get three values
// for one cell. sbNoise hashes the eight lattice corners around x and blends them with f*f*(3-2f).
// That curve's slope is zero at whole coordinates, so the noise has no creases at cell borders,
// and a blend of values in [0, 1) stays in that range.
const char* const Noise = R"(float sbHash(vec3 p){
  p = fract(p * 0.3183099 + 0.1);
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

vec3 sbHash3(vec3 p){
  return vec3(sbHash(p), sbHash(p + 19.19), sbHash(p + 47.47));
}

// Value noise in [0, 1).
float sbNoise(vec3 x){
  vec3 i = floor(x);
  vec3 f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(mix(sbHash(i), sbHash(i + vec3(1.0, 0.0, 0.0)), f.x),
                 mix(sbHash(i + vec3(0.0, 1.0, 0.0)), sbHash(i + vec3(1.0, 1.0, 0.0)), f.x), f.y),
             mix(mix(sbHash(i + vec3(0.0, 0.0, 1.0)), sbHash(i + vec3(1.0, 0.0, 1.0)), f.x),
                 mix(sbHash(i + vec3(0.0, 1.0, 1.0)), sbHash(i + vec3(1.0, 1.0, 1.0)), f.x), f.y), f.z);
}

)";

// With the default crescent, CrescentOfs (-0.5, 0) puts the shadow disk 0.5 * 400000 / 10 = 20000
// units aside from the sun, about 0.05 rad. Both disks have radius 0.03, so the shadow covers only
// part of the moon. For stars, Size 120 gives 12 cells per unit of direction. All 27 cells around
// the view are summed, so a star near a border still lights the neighbouring cell. A cell shows
// its star when its hash times 100 is under Probe (32 by default). Clouds sum min(Iterations, 16)
// octaves, each at 2.03 times the frequency and half the weight.
const char* const SunAndMoon = R"(// 1 inside a disk of the given angular radius around centre, with a soft rim.
float skyDisk(vec3 viewDir, vec3 centre, float radius){
  float angle = acos(clamp(dot(viewDir, centre), -1.0, 1.0));
  return 1.0 - smoothstep(radius * 0.9, radius, angle);
}

// The sun disk, or with a crescent set the moon: a disk of radius |crescent| less a second disk
// of the same size, offset by CrescentOfs across the sky (mirrored for a negative crescent), and
// darkened by surface noise.
float sunOrMoonDisk(vec3 viewDir, vec3 sunPosition){
  vec3 sunDir = normalize(sunPosition);
  if (abs(_CrescentMoon) <= 0.0001)
    return skyDisk(viewDir, sunDir, radians(_SunAngularDiameterDegrees) * 0.5);
  vec3 across = cross(SB_UP, sunDir);
  across = length(across) < 1e-4 ? vec3(1.0, 0.0, 0.0) : normalize(across);
  vec3 along = normalize(cross(sunDir, across));
  vec2 ofs = _CrescentOfs * sign(_CrescentMoon);
  vec3 shadowPosition = sunPosition + (across * ofs.x + along * ofs.y) * SB_SUN_DISTANCE / 10.0;
  float radius = abs(_CrescentMoon);
  float moon = skyDisk(viewDir, sunDir, radius) * (1.0 - skyDisk(viewDir, normalize(shadowPosition), radius));
  float surface = sbNoise(viewDir * 400.0) * 0.6 + sbNoise(viewDir * 1200.0) * 0.4;
  return moon * (1.0 - _MoonSurface * surface);
}

// Stars: one candidate per Voronoi cell of the direction space; a cell shows its star with the
// given probability (percent). Only above the horizon.
vec3 computeStars(vec3 viewDir, TStarsParams p){
  float cellsPerUnit = max(p.Size * 0.1, 0.001);
  float sharpness = max(1000.0 - p.Density, 1.0);
  vec3 q = viewDir * cellsPerUnit;
  vec3 cell = floor(q);
  float light = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 1; ++z){
        vec3 c = cell + vec3(float(x), float(y), float(z));
        float chance = sbHash(c + 71.3);
        if (chance * 100.0 >= p.Probe) continue;
        vec3 d = c + 0.2 + 0.6 * sbHash3(c) - q;
        float twinkle = 0.75 + 0.25 * sin(_TimeInfo.x * p.Spark * 10.0 + chance * 628.3);
        light += exp(-dot(d, d) * sharpness) * twinkle;
      }
  float height = smoothstep(0.0, 0.05, dot(viewDir, SB_UP));
  return p.Color * p.Brightness * light * height;
}

// Clouds on a layer above the eye: fractal noise, sharpened by the amplitude, lit less as the sun
// sets.
vec3 computeClouds(vec3 viewDir, TCloudParams p, float sunLight){
  float height = dot(viewDir, SB_UP);
  if (height <= 0.0)
    return vec3(0.0);
  vec3 layer = (viewDir / max(height, 0.02)) * 200.0 * p.Frequency + vec3(_TimeInfo.x * 0.05, 0.0, 0.0);
  float sum = 0.0;
  float amplitude = 0.5;
  for (int i = 0; i < 16; ++i){
    if (i >= p.Iterations)
      break;
    sum += amplitude * sbNoise(layer);
    layer *= 2.03;
    amplitude *= 0.5;
  }
  float cover = clamp((sum - 0.45) * p.Amplitude, 0.0, 1.0) * smoothstep(0.0, 0.15, height);
  return p.Color * cover * sunLight;
}

)";

// sunfade is 1 for any sun above the horizon and exp(height / 450000) below it, about 0.41 at the
// nadir. It both thins the Rayleigh term and sets the final gamma, which is 1 / 2.4 by day. The
// scattering is per primary, hence .zyx to reach RGB. With Luminance 1.1735 the exposure is log2(2
// / 1.8965), about 0.077. Dividing by the curve at TonemapWeighting makes an input equal to that
// weighting come out as 1. Only the stars feed the emissive output.
const char* const Main = R"(void main(){
  vec3 viewDir = normalize(v_EyeVertPos.xyz - _EyePos.xyz);
  float theta = SB_PI * (_Inclination - _EyePos.y / max(_Resolution.y, 1.0) - 0.5);
  float phi = 2.0 * SB_PI * (_Azimuth - _EyePos.x / max(_Resolution.x, 1.0) - 0.5);
  vec3 sunPosition = SB_SUN_DISTANCE * (vec3(cos(phi), 0.0, sin(phi) * cos(theta)) + SB_UP * (sin(phi) * sin(theta)));
  vec3 sunDir = normalize(sunPosition);
  float sunHeight = dot(sunPosition, SB_UP);
  float sunfade = 1.0 - clamp(1.0 - exp(sunHeight / 450000.0), 0.0, 1.0);

  vec3 betaR = totalRayleigh(_Primaries) * (_Rayleigh - (1.0 - sunfade));
  vec3 betaM = totalMie(_Primaries, _MieKCoefficient.xyz, _Turbidity) * _MieCoefficient;

  // Optical length of the air along the view, through the air mass of its zenith angle.
  float zenithAngle = acos(max(0.0, dot(SB_UP, viewDir)));
  float airMass = cos(zenithAngle) + 0.15 * pow(93.885 - degrees(zenithAngle), -1.253);
  vec3 extinction = exp(-(betaR * (_RayleighZenithLength / airMass) + betaM * (_MieZenithLength / airMass)));

  float cosTheta = dot(viewDir, sunDir);
  vec3 betaRTheta = betaR * rayleighPhase(cosTheta * 0.5 + 0.5);
  vec3 betaMTheta = betaM * hgPhase(cosTheta, _MieDirectionalG);
  float sunE = sunIntensity(dot(sunDir, SB_UP));
  vec3 scattered = sunE * ((betaRTheta + betaMTheta) / max(betaR + betaM, vec3(1e-12)));
  vec3 lin = pow(scattered * (1.0 - extinction), vec3(1.5));
  lin *= mix(vec3(1.0), pow(scattered * extinction, vec3(0.5)), clamp(pow(1.0 - dot(SB_UP, sunDir), 5.0), 0.0, 1.0));

  vec3 l0 = 0.1 * extinction + sunE * 19000.0 * extinction * sunOrMoonDisk(viewDir, sunPosition);
  vec3 color = (lin + l0).zyx * 0.04 + vec3(0.0, 0.001, 0.0025) * 0.3;

  vec3 stars = vec3(0.0);
  if (_Settings.x > 0.1){
    TStarsParams starsParams = TStarsParams(_StarDensity, _StarProbe, _StarSize, _StarSpark, _StarBrightness, _StarColor.rgb);
    stars = computeStars(viewDir, starsParams);
    color += stars;
  }
  if (_Settings.y > 0.1){
    TCloudParams cloudParams = TCloudParams(_CloudIterations, _CloudFrequency, _CloudAmplitude, _CloudColor.rgb);
    color += computeClouds(viewDir, cloudParams, 0.05 + sunE * 0.04 * sunfade);
  }

  float exposure = log2(2.0 / max(pow(_Luminance, 4.0), 1e-6));
  vec3 toned = Uncharted2Tonemap(exposure * color) / max(Uncharted2Tonemap(vec3(_TonemapWeighting)), vec3(1e-4));
  vec3 sky = pow(max(toned, vec3(0.0)), vec3(1.0 / (1.2 + 1.2 * sunfade)));

  o_Albedo = mix(vec4(sky, 1.0) * _Diffuse, _FogColor, 1.0 - skyFog());
  o_Alpha = 0.0;
  o_Position = vec4(v_EyeVertPos.xyz, v_Position.z);
  o_Normals = v_Normal;
  o_Emissive = stars * _Emissive.rgb * _Emissive.a;
}
)";

} // namespace

// Built on first call and kept in a function-local static, so callers get a reference that stays
// valid for the program's life. The pieces follow the declaration order GLSL needs: the preamble's
// block, outputs and skyFog first, then constants, scattering, the tone curve, noise, sun and
// moon, and finally Main, which calls all of them.
const std::string& SkyBoxProceduralFragmentShaderText() {
    static const std::string text =
        SkyBoxFragmentPreamble() + Constants + Scattering + GLSLUncharted2Curve() + Noise + SunAndMoon + Main;
    return text;
}

} // namespace velodra
