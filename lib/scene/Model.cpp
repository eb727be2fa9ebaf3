// TVelodraModel: life cycle, wireframe material, joints display, segments and the debug listing.
#include "scene/Model.hpp"

#include "defs/ModelDef.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/context/ColorMaterial.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Armature.hpp"
#include "scene/PropertyKeyAnimation.hpp"
#include "scene/Segment.hpp"

#include <charconv>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraModel, "Velodra.Model")

namespace {

constexpr TAlphaColor WireframeColor = 0xFFFFFF00u; // opaque yellow

// Walks ownership: each owned component one line, indented four more spaces per level.
void DebugOutComponents(const TComponent& AComponent, const std::string& AIndent) {
    DebugLog(Format("%s[%d]%s (%s)", AIndent, static_cast<std::int64_t>(AComponent.ObjectId()), AComponent.Name(),
                    AComponent.ClassName()));
    for (const TComponent* child : AComponent.ComponentList()) DebugOutComponents(*child, AIndent + "    ");
}

// Walks the scene parent tree instead; 3D controls also print their absolute matrix.
void DebugOutTree(const TSceneObject& AObject, const std::string& AIndent) {
    const std::string head = Format("%s[%d]%s (%s)", AIndent, static_cast<std::int64_t>(AObject.ObjectId()),
                                    AObject.Name(), AObject.ClassName());
    if (const auto* control = dynamic_cast<const TControl3D*>(&AObject))
        DebugLog(Format("%s [%s]", head, MatrixDebugText(control->AbsoluteMatrix())));
    else
        DebugLog(head);
    for (const TSceneObject* child : AObject.ChildList()) DebugOutTree(*child, AIndent + "    ");
}

// Every engine control owned below AComponent forgets its definition.
void ForgetDefinitionsBelow(TComponent& AComponent) {
    // Recurses into each owned component, so controls owned several levels down are covered too.
    for (TComponent* child : AComponent.ComponentList()) {
        if (auto* control = dynamic_cast<TVelodraControl*>(child)) control->Def = nullptr;
        ForgetDefinitionsBelow(*child);
    }
}

} // namespace

// The 16 elements row by row, "0.0000000" each, separated by single spaces.
std::string MatrixDebugText(const TMatrix3D& AMatrix) {
    std::string text;
    char buffer[64];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Fixed notation with seven decimals: 1 becomes "1.0000000", and the identity starts
            // "1.0000000 0.0000000".
            const auto result = std::to_chars(buffer, buffer + sizeof(buffer), AMatrix.M[row][column],
                                              std::chars_format::fixed, 7);
            // A space goes before every element but the first.
            if (!text.empty()) text += ' ';
            text.append(buffer, result.ptr);
        }
    }
    return text;
}

void TVelodraModel::RegisterProperties(TPropertyRegistrar<TVelodraModel>& R) {
    R.Add("Wireframe", &TVelodraModel::Wireframe, &TVelodraModel::SetWireframe);
    R.Add("ShowJoints", &TVelodraModel::ShowJoints, &TVelodraModel::SetShowJoints);
    // PackageName and Source are plain fields, so they are exposed through lambdas rather than
    // member accessors.
    R.Add("PackageName", [](const TVelodraModel& m) { return m.PackageName; },
          [](TVelodraModel& m, const std::string& v) { m.PackageName = v; });
    R.Add("Source", [](const TVelodraModel& m) { return m.Source; },
          [](TVelodraModel& m, const std::string& v) { m.Source = v; });
}

TVelodraModel::TVelodraModel(TComponent* AOwner) : TVelodraMesh(AOwner) {
    InitSubComponents();
    // The model itself does not take hits.
    SetHitTest(false);
}

TVelodraModel::~TVelodraModel() {
    // The animations let go of their targets before anything else goes.
    FreeAnimationManager();
    FInterpolators.clear();
    // false deletes the wireframe material without making a new one.
    ResetWireframeMaterial(false);
    // Read before ForgetDefinitions clears Def.
    TModelDef* def = ModelDef();
    // Everything below goes before the definition it was built from.
    ForgetDefinitions();
    DestroyComponents();
    // Deleted only when no package holds it and it is not standalone.
    if (def && !def->Package && !def->IsStandalone) delete def;
}

TModelDef* TVelodraModel::ModelDef() const { return dynamic_cast<TModelDef*>(Def); }

TModelMetaDef* TVelodraModel::MetaData() const {
    const TModelDef* def = ModelDef();
    return def ? def->MetaData() : nullptr;
}

void TVelodraModel::ForgetDefinitions() {
    Def = nullptr;
    ForgetDefinitionsBelow(*this);
}

void TVelodraModel::SetWireframe(bool AValue) {
    FWireframe = AValue;
    Repaint();
}

void TVelodraModel::ResetWireframeMaterial(bool ACreate) {
    if (FWireframeMaterial) {
        TMaterialSource* old = FWireframeMaterial;
        // Cleared before the delete, so the field never points at a source that is being
        // destroyed.
        FWireframeMaterial = nullptr;
        delete old;
    }
    if (ACreate) InitWireframeMaterial();
}

void TVelodraModel::InitWireframeMaterial() {
    // Made once; a new one only after ResetWireframeMaterial removed the old.
    if (FWireframeMaterial) return;
    auto* source = new TColorMaterialSource(this);
    // Marked not stored, so it is not saved with the model.
    source->SetStored(false);
    source->SetColor(WireframeColor);
    FWireframeMaterial = source;
}

bool TVelodraModel::ShowJoints() const {
    // Reports only the first owned armature, while the setter below changes every one.
    const TVelodraArmature* armature = GetFirstArmature();
    return armature && armature->ShowJoints();
}

void TVelodraModel::SetShowJoints(bool AValue) {
    for (TComponent* child : ComponentList())
        if (auto* armature = dynamic_cast<TVelodraArmature*>(child)) armature->SetShowJoints(AValue);
}

TAlphaColor TVelodraModel::JointsColor() const {
    const TVelodraArmature* armature = GetFirstArmature();
    // 0 when the model owns no armature.
    return armature ? armature->JointsRenderColor() : 0;
}

void TVelodraModel::SetJointsColor(TAlphaColor AValue) {
    for (TComponent* child : ComponentList())
        if (auto* armature = dynamic_cast<TVelodraArmature*>(child)) armature->SetJointsRenderColor(AValue);
}

TVelodraArmature* TVelodraModel::GetFirstArmature() const {
    for (TComponent* child : ComponentList())
        if (auto* armature = dynamic_cast<TVelodraArmature*>(child)) return armature;
    return nullptr;
}

void TVelodraModel::ResolvingSegment(const std::string& AId, TVelodraControl* AObject) {
    if (!AObject) return;
    // Looks up "<AId>_Seg", e.g. "Arm_Seg" for "Arm"; without it, or when it is not a segment,
    // nothing happens.
    auto* segment = dynamic_cast<TVelodraSegment*>(FindControlByDeepSearch(Format("%s_Seg", AId)));
    if (!segment) return;
    // A copy, because moving components changes the segment's own list while this loop runs.
    const std::vector<TComponent*> owned = segment->ComponentList();
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        if (auto* control = dynamic_cast<TVelodraControl*>(*it)) {
            segment->MoveControlTo(control, AObject);
        } else {
            // Non-control components change owner to AObject, and scene objects are also
            // reparented under it.
            AObject->InsertComponent(*it);
            if (auto* object = dynamic_cast<TSceneObject*>(*it)) object->SetParent(AObject);
        }
    }
    // The segment is detached from its parent before it is deleted.
    if (auto* parent = dynamic_cast<TVelodraControl*>(segment->Parent())) parent->RemoveControl(segment);
    delete segment;
}

void TVelodraModel::DebugOut(bool ACompHierarchy) {
    // true dumps the ownership tree, false the scene tree.
    if (ACompHierarchy) DebugOutComponents(*this, "");
    else DebugOutTree(*this, "");
}

void TVelodraModel::Notification(TComponent* AComponent, TOperation AOperation) {
    if (AOperation == TOperation::opRemove && AComponent) {
        // Fields pointing at a removed component are cleared, and interpolator entries whose value
        // is that component are dropped, before the base class handles the notice.
        if (AComponent == FWireframeMaterial) FWireframeMaterial = nullptr;
        if (AComponent == FAnimationManager) FAnimationManager = nullptr;
        std::erase_if(FInterpolators, [&](const auto& AEntry) { return AEntry.second == AComponent; });
    }
    TVelodraMesh::Notification(AComponent, AOperation);
}

} // namespace velodra
