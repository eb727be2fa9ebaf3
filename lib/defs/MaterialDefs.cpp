#include "defs/MaterialDefs.hpp"

#include "defs/ModelDef.hpp"

namespace velodra {

TMaterialDef::TMaterialDef(TModelDef* AModel, const std::string& AId) : FModel(AModel) {
    Id = AId;
    if (FModel && !Id.empty()) FModel->AddMaterial(Id, this);
}

} // namespace velodra
