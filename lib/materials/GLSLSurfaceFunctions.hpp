#pragma once
// The fragment stage's surface functions: the texture atlas cell lookup of sprites, the shadow-map
// test (plain and variance form), the bumped normal and the parallax occlusion mapping.
#include "materials/GLSLTextWriter.hpp"

namespace velodra {

void AppendTextureAtlasFunction(TGLSLTextWriter& AWriter);
void AppendShadowFunction(TGLSLTextWriter& AWriter);
void AppendBumpFunctions(TGLSLTextWriter& AWriter);
void AppendParallaxFunction(TGLSLTextWriter& AWriter);

// Whether the program tests a shadow map, and whether in the plain (depth compare) form.
bool UsesShadowMap(const TGLSLTextWriter& AWriter);
bool UsesPlainShadowMap(const TGLSLTextWriter& AWriter);

} // namespace velodra
