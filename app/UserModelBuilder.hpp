#pragma once
// The demonstration's content: a skinned, textured, animated model definition built in code.
#include "defs/DefTypes.hpp"

#include <memory>
#include <string>

namespace velodra {

class TUserModelBuilder {
public:
    TUserModelBuilder() = delete;

    // A new model "CustomModel1": three quads, a brick material, a three-joint armature with its
    // skin and a three-stage animation. Reads "brick-c.jpg" from the current folder.
    static std::unique_ptr<TModelDef> Build();

    static TMaterialDef* AddMaterial(TModelDef* AModel, TMeshDef* AMesh, const std::string& AId,
                                     const std::string& AFileName);
    static TArmatureDef* AddArmatureAndController(TModelDef* AModel, TMeshDef* AMesh);
    static TAnimationDef* AddSkinAnimation(TModelDef* AModel, TArmatureDef* AArmature);

private:
    static TMeshDef* BuildMesh(TModelDef* AModel);
    static TVertexID MakeVertexId(std::int32_t APosition, std::int32_t ANormal, std::int32_t ATangent,
                                  std::int32_t AColor);
};

} // namespace velodra
