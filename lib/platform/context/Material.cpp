#include "platform/context/Material.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/context/Context3D.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TMaterial, "Platform.Materials")
VELODRA_IMPLEMENT_CLASS(TCustomMaterial, "Platform.Materials")

std::string TMaterial::NamedMatrixVariable(std::string_view) const { return {}; }

std::string TCustomMaterial::NamedMatrixVariable(std::string_view AMatrixName) const {
    if (AMatrixName == "ModelViewProjection") return ModelViewProjectionName;
    if (AMatrixName == "ModelView") return ModelViewName;
    if (AMatrixName == "ModelViewInverseTranspose") return ModelViewInverseTransposeName;
    return {};
}

void TCustomMaterial::DoApply(TContext3D& AContext) { AContext.SetShaders(FVertexShader, FPixelShader); }

} // namespace velodra
