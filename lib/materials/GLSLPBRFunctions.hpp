#pragma once
// The physically based shading functions of the fragment stage: Schlick Fresnel, GGX visibility and
// distribution, the sheen terms, the Lambert and GGX BRDFs and image-based lighting.
#include "materials/GLSLTextWriter.hpp"

namespace velodra {

void AppendPBRFunctions(TGLSLTextWriter& AWriter);

} // namespace velodra
