#pragma once
// The body of the fragment program's lights loop (loop variable i): the shading of light i, its
// contribution to the ambient, diffuse and specular sums, and its shadow.
#include "materials/GLSLTextWriter.hpp"

namespace velodra {

// Lights are summed per fragment only in forward rendering of lit materials.
bool UsesLightsLoop(const TGLSLTextWriter& AWriter);

void AppendLightShadingStep(TGLSLTextWriter& AWriter);
void AppendLightingSumStep(TGLSLTextWriter& AWriter);
void AppendLightShadowStep(TGLSLTextWriter& AWriter);

} // namespace velodra
