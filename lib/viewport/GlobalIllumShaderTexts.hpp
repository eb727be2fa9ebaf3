#pragma once
// GLSL of the global illumination: the compute shader that splats the G-buffer into voxels and the
// full-screen pass that traces cones through them. Every text starts with "#version 430" and three
// line breaks; the full-screen pass uses the deferred composite's vertex shader.
#include <string>

namespace velodra {

// Work-group edge of the voxelize compute shader (texels per side).
constexpr int VoxelizeGroupSize = 8;

const std::string& VoxelizeComputeShaderText();
const std::string& GlobalIllumPixelShaderText();

} // namespace velodra
