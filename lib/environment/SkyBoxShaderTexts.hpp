#pragma once
// The sky box's five fixed GLSL texts. Each starts with the version line, then (fragment stages)
// the fog function, the texture functions and the "SkyBoxShaderData" block (binding 0) with the
// parameter structs of clouds and stars. The fragment stages write the five outputs of the
// renderers' opaque stage: albedo, alpha, position, normals and emissive.
#include <string>

namespace velodra {

// Cube-map mode: passes the cube's own position on as the direction to sample.
const std::string& SkyBoxCubeMapVertexShaderText();
const std::string& SkyBoxCubeMapFragmentShaderText();
// Procedural and blank modes share this vertex stage.
const std::string& SkyBoxProceduralVertexShaderText();
const std::string& SkyBoxProceduralFragmentShaderText();
const std::string& SkyBoxBlankFragmentShaderText();

// What every text of a stage starts with (SkyBoxShaderTexts.cpp).
std::string SkyBoxVertexPreamble();
std::string SkyBoxFragmentPreamble();

} // namespace velodra
