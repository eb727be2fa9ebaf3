#pragma once
// The CPU mirror of the default material's uniform block "ShaderData" (std140, binding 0) and of the
// records nested in it. Every byte offset is part of the contract with the generated GLSL: the
// static_asserts below and the reflection tests keep the two in step.
//
// Matrices are stored as the framework's row-vector matrices. std140 reads them column-major, so the
// shaders see the transpose and their column-vector products (P * V * M * p) equal p * M * V * P.
#include "context/ContextTypes.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Math3D.hpp"

#include <cstddef>
#include <cstdint>

namespace velodra {

// One entry of the material's texture table: a feature vector and the tiling of the texture.
struct TVelodraShaderTexture {
    TVector3D Feature;
    TPointF Tiling{1.0f, 1.0f};
    std::uint8_t Reserved[8] = {};
};
static_assert(sizeof(TVelodraShaderTexture) == 32);

constexpr int VelodraMaxMaterialTextures = 16;

struct TVelodraShaderMaterial {
    TAlphaColorF Emissive;
    TAlphaColorF Ambient;
    TAlphaColorF Diffuse;
    TAlphaColorF Specular;
    TAlphaColorF Clipping;
    TPointF AlphaCutoff;   // x: cut-off on (> 0.01), y: the alpha below which fragments are discarded
    float ToneMapExp = 0;
    std::uint8_t Reserved1[4] = {};
    TVector3D Displacement;
    TVector3D Features;    // x: the opacity of the draw call
    float Shininess = 0;
    std::int32_t Textures = 0;
    std::int32_t PoolTexturesOffset = 0;
    std::int32_t PoolTextures = 0;
    TVelodraShaderTexture Texture[VelodraMaxMaterialTextures];
};
static_assert(sizeof(TVelodraShaderMaterial) == 656);
static_assert(offsetof(TVelodraShaderMaterial, AlphaCutoff) == 80);
static_assert(offsetof(TVelodraShaderMaterial, ToneMapExp) == 88);
static_assert(offsetof(TVelodraShaderMaterial, Displacement) == 96);
static_assert(offsetof(TVelodraShaderMaterial, Shininess) == 128);
static_assert(offsetof(TVelodraShaderMaterial, PoolTextures) == 140);
static_assert(offsetof(TVelodraShaderMaterial, Texture) == 144);

constexpr int VelodraMaxShadowMaps = 8;

struct TVelodraShaderPassData {
    TMatrix3D ShadowMapMatrix[VelodraMaxShadowMaps];
    TMatrix3D ReflectTextureMatrix;
    TMatrix3D RefractTextureMatrix;
    float ReflectionPower = 0;
    float RefractionPower = 0;
    float TranslucentDistance = 0;
    float NormalIntensity = 0;
    std::int32_t ParallaxLevels = 0;
    float PBRMetallic = 0;
    float PBRRoughness = 0;
    float PBRAO = 0;
};
static_assert(sizeof(TVelodraShaderPassData) == 672);
static_assert(offsetof(TVelodraShaderPassData, ReflectTextureMatrix) == 512);
static_assert(offsetof(TVelodraShaderPassData, ReflectionPower) == 640);
static_assert(offsetof(TVelodraShaderPassData, ParallaxLevels) == 656);
static_assert(offsetof(TVelodraShaderPassData, PBRAO) == 668);

constexpr int VelodraMaxShaderLights = 32;

// Bits of ShaderData.Options.
namespace TVelodraShaderOptions {
constexpr std::int32_t ClippingPlane = 0x01;
constexpr std::int32_t Translucent = 0x02;
} // namespace TVelodraShaderOptions

struct TVelodraShaderData {
    TMatrix3D ModelViewProjectionMatrix;
    TMatrix3D ViewMatrix;
    TMatrix3D ProjectionMatrix;
    TVector3D TimeInfo;
    TVector3D EyePos;
    TPoint3D ViewDir;
    std::int32_t ShadingModel = 0;
    TVelodraShaderMaterial Material[1];
    TVelodraShaderLight Lights[VelodraMaxShaderLights];
    std::int32_t LightsCount = 0;
    std::int32_t Options = 0;
    float ShadingIntensity = 0;
    float Brightness = 0;
    std::int32_t FogMode = 0;
    float FogDensity = 0;
    float FogStart = 0;
    float FogEnd = 0;
    TAlphaColorF FogColor;
    TVector3D FrustumMin;
    TVector3D FrustumMax;
    TVector3D SceneMin;
    TVector3D SceneMax;
    TVector3D BoundaryMin;
    TVector3D BoundaryMax;
    TVector3D ViewSize;    // width, height, near plane, far plane
    TVector3D ClippingPlane;
    TVelodraShaderPassData PassData[1];
};
static_assert(sizeof(TVelodraShaderData) == 6352);
static_assert(offsetof(TVelodraShaderData, TimeInfo) == 192);
static_assert(offsetof(TVelodraShaderData, ViewDir) == 224);
static_assert(offsetof(TVelodraShaderData, ShadingModel) == 236);
static_assert(offsetof(TVelodraShaderData, Material) == 240);
static_assert(offsetof(TVelodraShaderData, Lights) == 896);
static_assert(offsetof(TVelodraShaderData, LightsCount) == 5504);
static_assert(offsetof(TVelodraShaderData, FogMode) == 5520);
static_assert(offsetof(TVelodraShaderData, FogColor) == 5536);
static_assert(offsetof(TVelodraShaderData, ViewSize) == 5648);
static_assert(offsetof(TVelodraShaderData, ClippingPlane) == 5664);
static_assert(offsetof(TVelodraShaderData, PassData) == 5680);

} // namespace velodra
