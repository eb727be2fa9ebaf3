#pragma once
// The fragment stage's lighting functions, in the order the program declares them: normal packing,
// the light direction of each light type and their dispatcher, the spot fall-off, the distance
// attenuation and the Lambert, Phong and Blinn-Phong terms.
#include "materials/GLSLTextWriter.hpp"

namespace velodra {

void AppendPackingFunctions(TGLSLTextWriter& AWriter);
void AppendDirLightDirFunction(TGLSLTextWriter& AWriter);
void AppendPointLightDirFunction(TGLSLTextWriter& AWriter);
void AppendSpotLightDirFunction(TGLSLTextWriter& AWriter);
void AppendLightDirFunction(TGLSLTextWriter& AWriter);
void AppendSpotFalloffFunction(TGLSLTextWriter& AWriter);
void AppendAttenuationFunction(TGLSLTextWriter& AWriter);
void AppendShadingFunctions(TGLSLTextWriter& AWriter);

} // namespace velodra
