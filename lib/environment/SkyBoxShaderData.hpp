#pragma once
// The CPU copy of the sky box's std140 uniform block "SkyBoxShaderData" (binding 0), byte for byte:
// the material uploads the record as it stands. Its tunable numbers are also described by a table
// (name, place, range, default) that the setters, the property registry and the JSON configuration
// share, so that each value is clamped and named in one place.
#include "platform/core/EnumerationNames.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Matrix3D.hpp"
#include "platform/math/Points.hpp"
#include "platform/math/Vector3D.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace velodra {

class TJSONDocument;
class TJSONValue;

enum class TVelodraSkyBoxMode : std::uint8_t { CubeMapSkyBox = 0, ProceduralSkyBox = 1, Blank = 2 };

template <> struct TEnumerationNames<TVelodraSkyBoxMode> {
    static constexpr const char* TypeName = "TVelodraSkyBoxMode";
    static constexpr std::array<std::string_view, 3> Names{"CubeMapSkyBox", "ProceduralSkyBox", "Blank"};
};

struct TSkyBoxShaderData {
    TMatrix3D ModelViewProjMatrix;
    TMatrix3D ModelMatrix;
    TMatrix3D ViewMatrix;
    TMatrix3D ProjMatrix;
    TVector3D TimeInfo;
    TVector3D EyePos;
    TAlphaColorF Diffuse;
    TAlphaColorF Emissive;
    TVector3D Resolution;
    TPointF CrescentOfs;
    float CrescentMoon;
    float MoonSurface;
    float DepolarizationFactor;
    float Luminance;
    float MieCoefficient;
    float MieDirectionalG;
    float MieV;
    float MieZenithLength;
    std::uint8_t Reserve1[8];
    TVector3D MieKCoefficient;
    TPoint3D Primaries;
    float NumMolecules;
    float Rayleigh;
    float RayleighZenithLength;
    float RefractiveIndex;
    float SunAngularDiameterDegrees;
    float SunIntensityFactor;
    float SunIntensityFalloffSteepness;
    float TonemapWeighting;
    float Turbidity;
    float Inclination;
    float Azimuth;
    float StarDensity;
    float StarProbe;
    float StarSize;
    float StarSpark;
    float StarBrightness;
    std::uint8_t Reserve2[4];
    TAlphaColorF StarColor;
    TAlphaColorF CloudColor;
    std::int32_t CloudIterations;
    float CloudFrequency;
    float CloudAmplitude;
    std::int32_t FogMode;
    float FogDensity;
    float FogStart;
    float FogEnd;
    std::uint8_t Reserve3[4];
    TAlphaColorF FogColor;
    TVector3D Settings; // x: stars on, y: clouds on (1 or 0)

    // Zeroes everything, then sets the defaults of AStyle (0 is the usual one; other styles draw a
    // smaller sun).
    static TSkyBoxShaderData Create(int AStyle = 0);
    void Reset(int AStyle = 0);

    // The configuration (colours, moon, scattering, stars, clouds) as a JSON object in a fixed key
    // order, and back: reading starts from the style-0 defaults and overrides the keys present
    // (SkyBoxConfig.cpp).
    TJSONValue ToJSON(TJSONDocument& ADocument) const;
    void FromJSON(const TJSONValue& AObject);
};

static_assert(std::is_standard_layout_v<TSkyBoxShaderData> && std::is_trivially_copyable_v<TSkyBoxShaderData>);
static_assert(sizeof(TSkyBoxShaderData) == 576);
static_assert(offsetof(TSkyBoxShaderData, TimeInfo) == 256);
static_assert(offsetof(TSkyBoxShaderData, Resolution) == 320);
static_assert(offsetof(TSkyBoxShaderData, CrescentOfs) == 336);
static_assert(offsetof(TSkyBoxShaderData, MieZenithLength) == 372);
static_assert(offsetof(TSkyBoxShaderData, MieKCoefficient) == 384);
static_assert(offsetof(TSkyBoxShaderData, Primaries) == 400);
static_assert(offsetof(TSkyBoxShaderData, NumMolecules) == 412);
static_assert(offsetof(TSkyBoxShaderData, StarBrightness) == 472);
static_assert(offsetof(TSkyBoxShaderData, StarColor) == 480);
static_assert(offsetof(TSkyBoxShaderData, CloudIterations) == 512);
static_assert(offsetof(TSkyBoxShaderData, FogMode) == 524);
static_assert(offsetof(TSkyBoxShaderData, FogColor) == 544);
static_assert(offsetof(TSkyBoxShaderData, Settings) == 560);

// The tunable numbers of the record, one per float (vectors by component), in record order.
enum class TSkyBoxSetting : std::uint8_t {
    CrescentOfsX, CrescentOfsY, CrescentMoon, MoonSurface, DepolarizationFactor, Luminance, MieCoefficient,
    MieDirectionalG, MieV, MieZenithLength, MieKCoefficientX, MieKCoefficientY, MieKCoefficientZ, MieKCoefficientW,
    PrimariesA, PrimariesB, PrimariesC, NumMolecules, Rayleigh, RayleighZenithLength, RefractiveIndex,
    SunAngularDiameterDegrees, SunIntensityFactor, SunIntensityFalloffSteepness, TonemapWeighting, Turbidity,
    Inclination, Azimuth, StarDensity, StarProbe, StarSize, StarSpark, StarBrightness, CloudFrequency, CloudAmplitude,
    Count
};

struct TSkyBoxSettingInfo {
    const char* Name;       // the property name
    std::size_t Offset;     // of the float in TSkyBoxShaderData
    float Min, Max;         // the setter's range
    float Default;          // style 0
};

inline constexpr int SkyBoxSettingCount = static_cast<int>(TSkyBoxSetting::Count);
const std::array<TSkyBoxSettingInfo, SkyBoxSettingCount>& SkyBoxSettings();
inline const TSkyBoxSettingInfo& SkyBoxSettingInfo(TSkyBoxSetting ASetting) {
    return SkyBoxSettings()[static_cast<std::size_t>(ASetting)];
}

// The float of ASetting inside AData.
float& SkyBoxSettingField(TSkyBoxShaderData& AData, TSkyBoxSetting ASetting);
float SkyBoxSettingValue(const TSkyBoxShaderData& AData, TSkyBoxSetting ASetting);

inline constexpr int MaxCloudIterations = 16;

} // namespace velodra
