#pragma once
// What `velodra-vdm info` counts in a model definition.
#include <cstdint>

namespace velodra {

class TModelDef;

struct TModelSummary {
    std::int64_t Meshes = 0;   // mesh definitions below the model (vertex groups included)
    std::int64_t Vertices = 0; // vertices of the model and of every mesh below it
    std::int64_t Materials = 0;
    std::int64_t Joints = 0;   // joints of every armature
    std::int64_t Animations = 0;
};

TModelSummary SummarizeModel(TModelDef& AModel);

} // namespace velodra
