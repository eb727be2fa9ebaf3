/*
 * Loads a camera's name, target, angle of view and local matrix from a camera definition, copies
 * placement from other framework cameras, and flags every matrix change so the viewport runs
 * Update. Construction makes the camera's own definition, and a later load only redirects Def to
 * another one.
 */
#include "environment/Camera.hpp"

#include "defs/SceneObjectDefs.hpp"
#include "environment/OwnerMeshDef.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"
#include "scene/Control.hpp"
#include "scene/LocalMatrix.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraCamera, "Velodra.Camera")

void TVelodraCamera::RegisterProperties(TPropertyRegistrar<TVelodraCamera>& R) {
    // The nullptr setter makes the property read-only.
    R.Add("UpdateNeeded", &TVelodraCamera::UpdateNeeded, nullptr);
    R.Add("PerspectiveMatrix", &TVelodraCamera::PerspectiveMatrix, nullptr);
}

TVelodraCamera::TVelodraCamera(TComponent* AOwner) : TCamera(AOwner) {
    // NewOwnDef fills FOwnedSelfDef only when the camera is to own the new definition; the
    // unique_ptr then frees it after the destructor body.
    FSelfDef = NewOwnDef(AOwner, FOwnedSelfDef);
    FDef = FSelfDef;
}

TVelodraCamera::~TVelodraCamera() { FDef = nullptr; }

TMatrix3D TVelodraCamera::PerspectiveMatrix() const { throw Exception(""); }

void TVelodraCamera::LoadObjectFromDefinition(TCustomDef* ADef) {
    auto* def = dynamic_cast<TCameraDef*>(ADef);
    // The message names the class of the wrong definition, or says "nothing" for a nullptr.
    if (!def) throw Exception(Format("a camera loads from a camera definition, not from %s", ADef ? ADef->ClassName() : "nothing"));
    LoadFromDefinition(def);
}

void TVelodraCamera::LoadFromDefinition(TCameraDef* ADef) {
    if (!ADef) throw Exception("camera definition not assigned");
    FDef = ADef;
    // The definition's id may hold characters a component name cannot have.
    if (Name().empty()) SetName(SanitizeComponentName(ADef->GetQualifiedComponentName()));
    // An empty Target skips the lookup, and a component that is not a 3D control also leaves no
    // target.
    SetTarget(dynamic_cast<TControl3D*>(ADef->Target.empty() ? nullptr : FindGlobalComponent(ADef->Target)));
    SetAngleOfView(ADef->FOV);
    ApplyLocalMatrixFromDef(*this, ADef->Transform, true, true, true, true);
}

void TVelodraCamera::AssignFrom(const TObject* ASource) {
    const auto* source = dynamic_cast<const TCamera*>(ASource);
    if (!source) return;
    Position().SetPoint(source->AbsolutePosition());
    // Setting zero first makes the copied angles start from no rotation.
    RotationAngle().SetPoint(TPoint3D::Zero());
    RotationAngle().SetPoint(source->RotationAngle().Point());
    SetTarget(source->Target());
    SetAngleOfView(source->AngleOfView());
    // Only an engine camera source also sets UpdateNeeded.
    if (dynamic_cast<const TVelodraCamera*>(source)) FUpdateNeeded = true;
}

void TVelodraCamera::MatrixChanged() {
    // Set before the framework reacts to the new matrix.
    FUpdateNeeded = true;
    TCamera::MatrixChanged();
}

} // namespace velodra
