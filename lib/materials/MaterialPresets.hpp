/*
 * Declares seven preset material classes and their matching source classes through one macro. Each
 * source passes a factory for its own material to the default source's constructor, so a source
 * produces its preset material. That material's constructor then applies the preset's settings.
 */
#pragma once
// Preset materials and the sources that make them: a default material switched to one shading model
// and its usual features when it is made.
#include "materials/DefaultMaterialSource.hpp"

namespace velodra {

// Expands to two classes: AMaterial, a default material built from the source that owns it, and
// ASource, whose constructor passes MaterialFactory<AMaterial>() so that the source makes that
// material.
#define VELODRA_PRESET_MATERIAL(AMaterial, ASource)                                                                      \
    class AMaterial : public TVelodraDefaultMaterial {                                                                  \
        VELODRA_CLASS(AMaterial, TVelodraDefaultMaterial)                                                               \
    public:                                                                                                            \
        explicit AMaterial(TMaterialSource* ASourceOwner);                                                              \
    };                                                                                                                 \
    class ASource : public TVelodraDefaultMaterialSource {                                                              \
        VELODRA_CLASS(ASource, TVelodraDefaultMaterialSource)                                                           \
    public:                                                                                                            \
        explicit ASource(TComponent* AOwner) : TVelodraDefaultMaterialSource(AOwner, MaterialFactory<AMaterial>()) {}  \
    };

VELODRA_PRESET_MATERIAL(TVelodraLambertMaterial, TVelodraLambertMaterialSource)
VELODRA_PRESET_MATERIAL(TVelodraPhongMaterial, TVelodraPhongMaterialSource)
VELODRA_PRESET_MATERIAL(TVelodraBlinnMaterial, TVelodraBlinnMaterialSource)
VELODRA_PRESET_MATERIAL(TVelodraNormalMapMaterial, TVelodraNormalMapMaterialSource)
VELODRA_PRESET_MATERIAL(TVelodraBumpMapMaterial, TVelodraBumpMapMaterialSource)
VELODRA_PRESET_MATERIAL(TVelodraVertexColorMaterial, TVelodraVertexColorMaterialSource)
VELODRA_PRESET_MATERIAL(TVelodraPBRMaterial, TVelodraPBRMaterialSource)

#undef VELODRA_PRESET_MATERIAL

} // namespace velodra
