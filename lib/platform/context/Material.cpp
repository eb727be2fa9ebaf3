/*
 * Materials bind their shaders in DoApply, then receive the context's current
 * model-view-projection, model-view and inverse-transpose model-view matrices under the variable
 * names that NamedMatrixVariable returns. The base class names none, so a plain TMaterial gets no
 * matrices. TCustomMaterial maps each matrix to one of its public name fields and binds its vertex
 * and pixel shader pair. A change reaches the owning source, if there is one.
 */
#include "platform/context/Material.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/context/Context3D.hpp"
#include "platform/context/MaterialSource.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TMaterial, "Platform.Materials")
VELODRA_IMPLEMENT_CLASS(TCustomMaterial, "Platform.Materials")

void TMaterial::Apply(TContext3D& AContext) {
    DoApply(AContext);
    // An empty name skips that matrix, so a material sets only the matrices it names.
    if (const std::string n = NamedMatrixVariable("ModelViewProjection"); !n.empty())
        AContext.SetShaderVariable(n, AContext.CurrentModelViewProjectionMatrix());
    if (const std::string n = NamedMatrixVariable("ModelView"); !n.empty())
        AContext.SetShaderVariable(n, AContext.CurrentModelView());
    if (const std::string n = NamedMatrixVariable("ModelViewInverseTranspose"); !n.empty())
        AContext.SetShaderVariable(n, AContext.CurrentModelView().Inverse().Transpose());
}

std::string TMaterial::NamedMatrixVariable(std::string_view) const { return {}; }

void TMaterial::NotifyChanged() {
    if (FSource) FSource->NotifyUsers();
}

// Maps each of the three standard matrix names to its public field. Any other name gives an empty
// text and is not set.
std::string TCustomMaterial::NamedMatrixVariable(std::string_view AMatrixName) const {
    if (AMatrixName == "ModelViewProjection") return ModelViewProjectionName;
    if (AMatrixName == "ModelView") return ModelViewName;
    if (AMatrixName == "ModelViewInverseTranspose") return ModelViewInverseTransposeName;
    return {};
}

void TCustomMaterial::DoApply(TContext3D& AContext) { AContext.SetShaders(FVertexShader, FPixelShader); }

} // namespace velodra
