#pragma once
// The functions that finish a fragment's colour: the one tone-mapping curve the material chose, and
// the fog factor.
#include "materials/GLSLTextWriter.hpp"

#include <array>

namespace velodra {

// The tone-mapping defines in order of precedence: the first one set picks the curve.
inline constexpr std::array<const char*, 10> ToneMappingDefines = {
    "TONEMAP_EXPOSURE",        "TONEMAP_ACES_NARKOWICZ",        "TONEMAP_ACES_HILL",
    "TONEMAP_ACES_HILL_EXPOSURE_BOOST", "TONEMAP_REINHARD",   "TONEMAP_LUMABASED_REINHARD",
    "TONEMAP_WP_LUMABASED_REINHARD",    "TONEMAP_ROMBINDAHOUSE", "TONEMAP_FILMIC",
    "TONEMAP_UNCHARTED2"};

bool AnyToneMappingDefined(const TGLSLTextWriter& AWriter);

// Uncharted2Tonemap(x): the filmic curve of that name (LF line ends), which fixed-text shaders print
// too.
const char* GLSLUncharted2Curve();

// Prints exactly one toneMap(color, exposure), or nothing when no tone-mapping define is set.
void AppendToneMappingFunctions(TGLSLTextWriter& AWriter);
void AppendFogFunction(TGLSLTextWriter& AWriter);

} // namespace velodra
