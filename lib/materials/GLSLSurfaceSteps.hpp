#pragma once
// The steps of the fragment program's surface-shader part: base colour, alpha cut-off, specular
// map, environment, reflection and refraction (before the user's surface function), then the
// merged colour, tone mapping, brightness, colour output, colour key, fog and the outputs of the
// opaque and translucent targets.
#include "materials/GLSLTextWriter.hpp"

namespace velodra {

void AppendBaseColorStep(TGLSLTextWriter& AWriter);
void AppendAlphaCutoffStep(TGLSLTextWriter& AWriter);
void AppendSpecularMapStep(TGLSLTextWriter& AWriter);
void AppendEnvironmentStep(TGLSLTextWriter& AWriter);
void AppendReflectionStep(TGLSLTextWriter& AWriter);
void AppendRefractionStep(TGLSLTextWriter& AWriter);
void AppendMergedColorStep(TGLSLTextWriter& AWriter);
void AppendToneMappingStep(TGLSLTextWriter& AWriter);
void AppendBrightnessStep(TGLSLTextWriter& AWriter);
void AppendColorOutputStep(TGLSLTextWriter& AWriter);
void AppendColorKeyStep(TGLSLTextWriter& AWriter);
void AppendFogStep(TGLSLTextWriter& AWriter);
void AppendTranslucencyOutputsStep(TGLSLTextWriter& AWriter);

} // namespace velodra
