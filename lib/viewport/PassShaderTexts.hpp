#pragma once
// GLSL of the full-screen passes. Every text starts with "#version 430" and three line breaks.
#include <string>

namespace velodra {

// The sampling helpers every pass shader defines: tex2D, tex2DProj, tex3D and texCube.
const std::string& PassSamplingFunctions();

const std::string& DeferredCompositeVertexShaderText();
const std::string& DeferredCompositePixelShaderText();
const std::string& FXAAVertexShaderText();
const std::string& FXAAPixelShaderText();
// One axis of the Gaussian blur; "Kernel" holds the axis (x, y), the radius and sigma in texels.
const std::string& GaussianBlurVertexShaderText();
const std::string& GaussianBlurPixelShaderText();

} // namespace velodra
