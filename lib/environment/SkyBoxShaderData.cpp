/*
 * Fills the table that names, locates, bounds and defaults every tunable float of the sky box's
 * uniform record, and uses it to reach and reset those floats. Each entry's offset comes from
 * offsetof, with Component adding a float index for vector members. SkyBoxSettingField turns a
 * TSkyBoxSetting into a reference into the record. Reset writes every default through it and then
 * sets the fields the table does not cover.
 */
#include "environment/SkyBoxShaderData.hpp"

#include <cstring>
#include <limits>

namespace velodra {

namespace {

using D = TSkyBoxShaderData;
// Bound for the two crescent offsets, which the table leaves open in both directions.
constexpr float Unbounded = std::numeric_limits<float>::max();

// Byte offset of the AIndex-th float of a vector member: Component(offsetof(D, CrescentOfs), 1) is
// 336 + 4 = 340, where CrescentOfsY lives.
constexpr std::size_t Component(std::size_t AOffset, int AIndex) { return AOffset + sizeof(float) * AIndex; }

// In TSkyBoxSetting order.
constexpr std::array<TSkyBoxSettingInfo, SkyBoxSettingCount> SettingTable = {{
    {"CrescentOfsX", Component(offsetof(D, CrescentOfs), 0), -Unbounded, Unbounded, -0.5f},
    {"CrescentOfsY", Component(offsetof(D, CrescentOfs), 1), -Unbounded, Unbounded, 0.0f},
    {"CrescentMoon", offsetof(D, CrescentMoon), 0.0f, 1.0f, 0.03f},
    {"MoonSurface", offsetof(D, MoonSurface), 0.0f, 1.0f, 0.5f},
    {"DepolarizationFactor", offsetof(D, DepolarizationFactor), 0.0f, 1.0f, 0.01f},
    {"Luminance", offsetof(D, Luminance), 0.0f, 10.0f, 1.1735f},
    {"MieCoefficient", offsetof(D, MieCoefficient), 0.0f, 1.0f, 0.0191f},
    {"MieDirectionalG", offsetof(D, MieDirectionalG), 0.0f, 2.0f, 0.793f},
    {"MieV", offsetof(D, MieV), 0.0f, 10.0f, 4.042f},
    {"MieZenithLength", offsetof(D, MieZenithLength), 0.0f, 10000.0f, 1600.0f},
    {"MieKCoefficientX", Component(offsetof(D, MieKCoefficient), 0), 0.0f, 1.0f, 0.686f},
    {"MieKCoefficientY", Component(offsetof(D, MieKCoefficient), 1), 0.0f, 1.0f, 0.678f},
    {"MieKCoefficientZ", Component(offsetof(D, MieKCoefficient), 2), 0.0f, 1.0f, 0.666f},
    {"MieKCoefficientW", Component(offsetof(D, MieKCoefficient), 3), 0.0f, 1.0f, 1.0f},
    {"PrimariesA", Component(offsetof(D, Primaries), 0), 1e-9f, 1.0f, 4.5e-7f},
    {"PrimariesB", Component(offsetof(D, Primaries), 1), 1e-9f, 1.0f, 5.5e-7f},
    {"PrimariesC", Component(offsetof(D, Primaries), 2), 1e-9f, 1.0f, 6.8e-7f},
    {"NumMolecules", offsetof(D, NumMolecules), 100000.0f, 3.4028235e38f, 2.542e25f},
    {"Rayleigh", offsetof(D, Rayleigh), 0.0f, 100.0f, 6.77f},
    {"RayleighZenithLength", offsetof(D, RayleighZenithLength), 0.0f, 10000.0f, 1425.0f},
    {"RefractiveIndex", offsetof(D, RefractiveIndex), 0.0f, 2.0f, 1.000633f},
    {"SunAngularDiameterDegrees", offsetof(D, SunAngularDiameterDegrees), 0.0f, 1.0f, 0.1f},
    {"SunIntensityFactor", offsetof(D, SunIntensityFactor), 0.0f, 10000.0f, 2069.0f},
    {"SunIntensityFalloffSteepness", offsetof(D, SunIntensityFalloffSteepness), 0.0f, 10.0f, 2.26f},
    {"TonemapWeighting", offsetof(D, TonemapWeighting), 0.0f, 100.0f, 10.0f},
    {"Turbidity", offsetof(D, Turbidity), 0.0f, 100.0f, 4.75f},
    {"Inclination", offsetof(D, Inclination), -1.0f, 1.0f, 0.4f},
    {"Azimuth", offsetof(D, Azimuth), -1.0f, 1.0f, 0.22f},
    {"StarDensity", offsetof(D, StarDensity), 0.0f, 1000.0f, 100.0f},
    {"StarProbe", offsetof(D, StarProbe), 0.0f, 100.0f, 32.0f},
    {"StarSize", offsetof(D, StarSize), 0.0f, 1000.0f, 120.0f},
    {"StarSpark", offsetof(D, StarSpark), 0.0f, 1.0f, 0.2f},
    {"StarBrightness", offsetof(D, StarBrightness), 0.0f, 10.0f, 3.0f},
    {"CloudFrequency", offsetof(D, CloudFrequency), 0.0f, 1.0f, 0.02f},
    {"CloudAmplitude", offsetof(D, CloudAmplitude), -10.0f, 10.0f, 4.0f},
}};

} // namespace

// The array is indexed by the numeric value of TSkyBoxSetting, so the entry order and the
// enumeration order must agree.
const std::array<TSkyBoxSettingInfo, SkyBoxSettingCount>& SkyBoxSettings() { return SettingTable; }

// Adds the entry's offset to the record's first byte and refers to the float there. The offsets
// come from offsetof on this same struct, so each one lands on a float member or on one component
// of a vector.
float& SkyBoxSettingField(TSkyBoxShaderData& AData, TSkyBoxSetting ASetting) {
    return *reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(&AData) + SkyBoxSettingInfo(ASetting).Offset);
}

// Reuses the writable lookup through a const_cast; the float is only read.
float SkyBoxSettingValue(const TSkyBoxShaderData& AData, TSkyBoxSetting ASetting) {
    return SkyBoxSettingField(const_cast<TSkyBoxShaderData&>(AData), ASetting);
}

// A fresh record is zeroed and filled by Reset.
TSkyBoxShaderData TSkyBoxShaderData::Create(int AStyle) {
    TSkyBoxShaderData data;
    data.Reset(AStyle);
    return data;
}

void TSkyBoxShaderData::Reset(int AStyle) {
    // Clears the reserves, matrices, eye, time, fog values and Settings, none of which the table
    // covers; they stay zero until the material fills them before a draw.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    for (int i = 0; i < SkyBoxSettingCount; ++i)
        SkyBoxSettingField(*this, static_cast<TSkyBoxSetting>(i)) = SettingTable[static_cast<std::size_t>(i)].Default;
    // Any non-zero style halves the sun's angular diameter, from the table's 0.1 to 0.05 degrees.
    if (AStyle != 0) SunAngularDiameterDegrees = 0.05f;
    // Colours and the cloud iteration count lie outside the table, so their defaults are set here.
    // Emissive's alpha of 0 turns off the emissive output of the cube-map and procedural stages,
    // which both scale by it.
    Diffuse = TAlphaColorF(1, 1, 1, 1);
    Emissive = TAlphaColorF(0.2f, 0.2f, 1.0f, 0.0f);
    StarColor = TAlphaColorF(1, 1, 1, 1);
    CloudColor = TAlphaColorF(1, 1, 1, 1);
    // Four octaves of cloud noise; the procedural stage stops at 16 whatever the value.
    CloudIterations = 4;
}

} // namespace velodra
