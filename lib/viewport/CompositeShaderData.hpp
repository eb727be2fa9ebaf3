#pragma once
// The CPU copy of the composite pass's std140 uniform block "CompositeShaderData" (binding 0). The
// layout is the block's byte for byte: the program uploads this record as it stands.
#include "context/ContextTypes.hpp"
#include "platform/math/Points.hpp"

#include <cstddef>
#include <cstdint>

namespace velodra {

constexpr int CompositeMaxLights = 8;

struct TCompositeShaderData {
    TPoint3D VoxelCenter;
    std::int32_t GlobalIllum = 0;
    TPoint3D Saturation;
    std::int32_t EmissiveBlur = 0;
    std::int32_t VoxelSize = 0;
    float ShadowLimit = 0.1f;
    float Reflection = 1.0f;
    std::int32_t NumberOfLights = 0;
    TVelodraShaderLight Lights[CompositeMaxLights];
};

static_assert(sizeof(TCompositeShaderData) == 1200);
static_assert(offsetof(TCompositeShaderData, GlobalIllum) == 12);
static_assert(offsetof(TCompositeShaderData, Saturation) == 16);
static_assert(offsetof(TCompositeShaderData, EmissiveBlur) == 28);
static_assert(offsetof(TCompositeShaderData, VoxelSize) == 32);
static_assert(offsetof(TCompositeShaderData, ShadowLimit) == 36);
static_assert(offsetof(TCompositeShaderData, Reflection) == 40);
static_assert(offsetof(TCompositeShaderData, NumberOfLights) == 44);
static_assert(offsetof(TCompositeShaderData, Lights) == 48);

} // namespace velodra
