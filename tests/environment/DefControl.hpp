#pragma once
// An engine control built from a definition, as the model's meshes will be: the owner under which
// cameras and lights file their own definitions with the mesh definition.
#include "scene/Control.hpp"

namespace velodra::test {

class TDefControl : public TVelodraControl {
public:
    using TVelodraControl::TVelodraControl;
    void LoadFromDefinition(TCustomDef*) override {}
    void StoreToDefinition(TCustomDef*) override {}
};

} // namespace velodra::test
