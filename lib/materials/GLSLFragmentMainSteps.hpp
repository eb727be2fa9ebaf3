#pragma once
// The steps of the fragment program's main function that run before the lights: clipping, the
// material's specular and emissive colours, position, normal, view direction, texture coordinates,
// parallax, the emissive image, the bumped normal, the facing of the normal and the physically based inputs.
#include "materials/GLSLTextWriter.hpp"

#include <string>

namespace velodra {

// The base texture coordinate the fragment samples with: the tiled local one when texturing is on.
std::string FragmentTexCoord(const TGLSLTextWriter& AWriter);
// Whether the program decodes its colour images from sRGB and writes sRGB (linear colour, outside
// the physically based model, which does so itself).
bool UsesLinearColor(const TGLSLTextWriter& AWriter);

void AppendClippingPlaneStep(TGLSLTextWriter& AWriter);
void AppendSpecularColorStep(TGLSLTextWriter& AWriter);
void AppendEmissiveStep(TGLSLTextWriter& AWriter);
void AppendFragmentPositionStep(TGLSLTextWriter& AWriter);
void AppendNormalStep(TGLSLTextWriter& AWriter);
void AppendViewDirectionStep(TGLSLTextWriter& AWriter);
void AppendTexCoordStep(TGLSLTextWriter& AWriter);
void AppendParallaxStep(TGLSLTextWriter& AWriter);
void AppendEmissiveMapStep(TGLSLTextWriter& AWriter);
void AppendBumpNormalStep(TGLSLTextWriter& AWriter);
void AppendFaceNormalStep(TGLSLTextWriter& AWriter);
void AppendPBRPreparationStep(TGLSLTextWriter& AWriter);

} // namespace velodra
