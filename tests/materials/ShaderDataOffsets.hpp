/*
 * Builds a map from each uniform-block member name to the byte offset of the matching field in
 * TVelodraShaderData, taken with offsetof so every number follows the CPU struct as compiled.
 * Members inside nested arrays are reached by adding an element's size times its index to the
 * array's base offset, then the member's offset within one element.
 */
#pragma once
// Where the members of the "ShaderData" block sit: the offsets of the material's CPU record under the
// names reflection gives them.
#include "materials/ShaderData.hpp"

#include <cstddef>
#include <map>
#include <string>

namespace velodra::test {

// Only selected elements of each array are listed: the first material and pass record, lights 0, 1
// and 31, and texture 1. This checks the strides without naming every element.
inline std::map<std::string, int> ExpectedShaderDataOffsets() {
    using D = TVelodraShaderData;
    // These are the base offsets of the three nested arrays. Each entry for a nested member adds
    // the member's offset within its own record to one of these bases.
    constexpr int material = offsetof(D, Material), light = offsetof(D, Lights), pass = offsetof(D, PassData);
    // L is the stride of one light record. For _Lights[31]._Enabled the offset is light + 31 * L +
    // offsetof(TVelodraShaderLight, Enabled), and for _Lights[1]._Position it is light + L plus
    // Position's offset.
    constexpr int L = sizeof(TVelodraShaderLight);
    // _Material[0]._Texture[1]._Tiling adds the material base, Texture's place in the material,
    // and one TVelodraShaderTexture size to skip element 0, then Tiling's offset.
    // _Lights[0]._LightType is expected exactly at the light base, so it must lie at the start of
    // a light record.
    return {
        {"_ModelViewProjectionMatrix", offsetof(D, ModelViewProjectionMatrix)},
        {"_ViewMatrix", offsetof(D, ViewMatrix)},
        {"_ProjectionMatrix", offsetof(D, ProjectionMatrix)},
        {"_TimeInfo", offsetof(D, TimeInfo)},
        {"_EyePos", offsetof(D, EyePos)},
        {"_ViewDir", offsetof(D, ViewDir)},
        {"_ShadingModel", offsetof(D, ShadingModel)},
        {"_Material[0]._Emissive", material + offsetof(TVelodraShaderMaterial, Emissive)},
        {"_Material[0]._AlphaCutoff", material + offsetof(TVelodraShaderMaterial, AlphaCutoff)},
        {"_Material[0]._ToneMapExp", material + offsetof(TVelodraShaderMaterial, ToneMapExp)},
        {"_Material[0]._Displacement", material + offsetof(TVelodraShaderMaterial, Displacement)},
        {"_Material[0]._Textures", material + offsetof(TVelodraShaderMaterial, Textures)},
        {"_Material[0]._PoolTextures", material + offsetof(TVelodraShaderMaterial, PoolTextures)},
        {"_Material[0]._Texture[1]._Tiling",
         material + offsetof(TVelodraShaderMaterial, Texture) + static_cast<int>(sizeof(TVelodraShaderTexture)) +
             offsetof(TVelodraShaderTexture, Tiling)},
        {"_Lights[0]._LightType", light},
        {"_Lights[1]._Position", light + L + offsetof(TVelodraShaderLight, Position)},
        {"_Lights[31]._Enabled", light + 31 * L + offsetof(TVelodraShaderLight, Enabled)},
        {"_LightsCount", offsetof(D, LightsCount)},
        {"_Options", offsetof(D, Options)},
        {"_ShadingIntensity", offsetof(D, ShadingIntensity)},
        {"_Brightness", offsetof(D, Brightness)},
        {"_FogMode", offsetof(D, FogMode)},
        {"_FogDensity", offsetof(D, FogDensity)},
        {"_FogStart", offsetof(D, FogStart)},
        {"_FogEnd", offsetof(D, FogEnd)},
        {"_FogColor", offsetof(D, FogColor)},
        {"_FrustumMin", offsetof(D, FrustumMin)},
        {"_FrustumMax", offsetof(D, FrustumMax)},
        {"_SceneMin", offsetof(D, SceneMin)},
        {"_SceneMax", offsetof(D, SceneMax)},
        {"_BoundaryMin", offsetof(D, BoundaryMin)},
        {"_BoundaryMax", offsetof(D, BoundaryMax)},
        {"_ViewSize", offsetof(D, ViewSize)},
        {"_ClippingPlane", offsetof(D, ClippingPlane)},
        {"_PassData[0]._ShadowMapMatrix", pass + offsetof(TVelodraShaderPassData, ShadowMapMatrix)},
        {"_PassData[0]._ReflectTextureMatrix", pass + offsetof(TVelodraShaderPassData, ReflectTextureMatrix)},
        {"_PassData[0]._RefractTextureMatrix", pass + offsetof(TVelodraShaderPassData, RefractTextureMatrix)},
        {"_PassData[0]._TranslucentDistance", pass + offsetof(TVelodraShaderPassData, TranslucentDistance)},
        {"_PassData[0]._NormalIntensity", pass + offsetof(TVelodraShaderPassData, NormalIntensity)},
        {"_PassData[0]._ParallaxLevels", pass + offsetof(TVelodraShaderPassData, ParallaxLevels)},
        {"_PassData[0]._PBRAO", pass + offsetof(TVelodraShaderPassData, PBRAO)},
    };
}

} // namespace velodra::test
