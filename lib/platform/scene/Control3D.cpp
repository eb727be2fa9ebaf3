/*
 * Implements the non-transform side of the 3D control: property registration, setters that repaint
 * only on a real change, opacity and visibility, passing the viewport down the tree, update
 * brackets that defer repaints, and the per-control render sequence. The constructor connects the
 * point objects to MatrixChanged and RotationChanged. Add, insert and remove each rebuild the
 * rendering list, so that RenderChildren draws the visible 3D children in child order. A parent
 * change refreshes the absolute matrices and the viewport link.
 */
#include "platform/scene/Control3D.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/context/Context3D.hpp"
#include "platform/scene/Viewport3D.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TControl3D, "Platform.Control3D")

void TControl3D::RegisterProperties(TPropertyRegistrar<TControl3D>& R) {
    // The point objects are registered by reference with no setter. They are edited in place, and
    // their OnChange handlers rebuild the matrix.
    R.Add("Position", [](TControl3D& c) -> TPosition3D& { return c.Position(); }, nullptr);
    R.Add("Scale", [](TControl3D& c) -> TPosition3D& { return c.Scale(); }, nullptr);
    R.Add("RotationAngle", [](TControl3D& c) -> TPosition3D& { return c.RotationAngle(); }, nullptr);
    R.Add("RotationCenter", [](TControl3D& c) -> TPosition3D& { return c.RotationCenter(); }, nullptr);
    R.Add("Width", &TControl3D::Width, &TControl3D::SetWidth);
    R.Add("Height", &TControl3D::Height, &TControl3D::SetHeight);
    R.Add("Depth", &TControl3D::Depth, &TControl3D::SetDepth);
    R.Add("Opacity", &TControl3D::Opacity, &TControl3D::SetOpacity);
    R.Add("Visible", &TControl3D::Visible, &TControl3D::SetVisible);
    R.Add("HitTest", &TControl3D::HitTest, &TControl3D::SetHitTest);
    R.Add("Locked", &TControl3D::Locked, &TControl3D::SetLocked);
    R.Add("Opaque", &TControl3D::Opaque, &TControl3D::SetOpaque);
    R.Add("ZWrite", &TControl3D::ZWrite, &TControl3D::SetZWrite);
    R.Add("TwoSide", &TControl3D::TwoSide, &TControl3D::SetTwoSide);
    R.Add("VisibleContextMenu", &TControl3D::VisibleContextMenu, &TControl3D::SetVisibleContextMenu);
    // The enums are stored as int32 ordinals and converted back through EnumFromOrdinal.
    R.Add("Projection", [](TControl3D& c) { return static_cast<std::int32_t>(c.Projection()); },
          [](TControl3D& c, std::int32_t v) {
              c.SetProjection(EnumFromOrdinal(v, TProjection::pjScreen, "projection"));
          });
    R.Add("DragMode", [](TControl3D& c) { return static_cast<std::int32_t>(c.DragMode()); },
          [](TControl3D& c, std::int32_t v) { c.SetDragMode(EnumFromOrdinal(v, TDragMode::dmAutomatic, "drag mode")); });
    R.Add("Cursor", &TControl3D::Cursor, &TControl3D::SetCursor);
}

// Scale starts at (1, 1, 1) so that the local matrix gets no scaling. RotationAngle goes through
// RotationChanged, which first turns the quaternion by the angle change.
TControl3D::TControl3D(TComponent* AOwner) : TSceneObject(AOwner), FScale(TPoint3D(1, 1, 1)) {
    FPosition.OnChange = [this](TObject*) { MatrixChanged(); };
    FScale.OnChange = [this](TObject*) { MatrixChanged(); };
    FRotationCenter.OnChange = [this](TObject*) { MatrixChanged(); };
    FRotationAngle.OnChange = [this](TObject*) { RotationChanged(); };
}

TControl3D::~TControl3D() {
    Destroying();
    // Leave the parent while still a 3D control, so that its hooks see what is leaving.
    SetParent(nullptr);
}

// The result is nullptr when the parent is not a 3D control, such as a viewport. This ends the
// upward walks in AbsoluteOpacity, Repaint and IsUpdating.
TControl3D* TControl3D::ParentControl() const { return dynamic_cast<TControl3D*>(Parent()); }

void TControl3D::SetWidth(float AValue) {
    if (AValue == FWidth) return;
    FWidth = AValue;
    Repaint();
}

void TControl3D::SetHeight(float AValue) {
    if (AValue == FHeight) return;
    FHeight = AValue;
    Repaint();
}

void TControl3D::SetDepth(float AValue) {
    if (AValue == FDepth) return;
    FDepth = AValue;
    Repaint();
}

void TControl3D::SetOpacity(float AValue) {
    // Values are clamped into [0, 1]. For example, 1.5 becomes 1 and -0.2 becomes 0.
    const float value = AValue >= 0.0f ? (AValue > 1.0f ? 1.0f : AValue) : 0.0f; // NaN becomes 0
    if (value == FOpacity) return;
    FOpacity = value;
    Repaint();
}

float TControl3D::AbsoluteOpacity() const {
    const TControl3D* parent = ParentControl();
    // The value is multiplied up the 3D chain. An opacity of 0.5 under a parent of 0.5 gives 0.25.
    return parent ? FOpacity * parent->AbsoluteOpacity() : FOpacity;
}

void TControl3D::SetVisible(bool AValue) {
    if (AValue == FVisible) return;
    FVisible = AValue;
    // The parent's rendering list holds only visible children, so it has to be rebuilt.
    if (TControl3D* parent = ParentControl()) parent->RebuildRenderingList();
    Repaint();
}

void TControl3D::SetOpaque(bool AValue) {
    if (AValue == FOpaque) return;
    FOpaque = AValue;
    Repaint();
}

void TControl3D::SetZWrite(bool AValue) {
    if (AValue == FZWrite) return;
    FZWrite = AValue;
    Repaint();
}

void TControl3D::SetTwoSide(bool AValue) {
    if (AValue == FTwoSide) return;
    FTwoSide = AValue;
    Repaint();
}

void TControl3D::SetProjection(TProjection AValue) {
    if (AValue == FProjection) return;
    FProjection = AValue;
    Repaint();
}

TBoundingBox TControl3D::GetLocalBounds() const {
    // The box is centred on the local origin. A width of 2 spans -1 to 1 on X.
    return TBoundingBox(-FWidth / 2, -FHeight / 2, -FDepth / 2, FWidth / 2, FHeight / 2, FDepth / 2);
}

void TControl3D::SetViewport(IViewport3D* AValue) {
    // This early return also stops the recursion where the subtree already has this viewport.
    if (AValue == FViewport) return;
    FViewport = AValue;
    // Only 3D children receive the viewport, and the children of a non-3D child are not reached.
    for (TSceneObject* child : ChildList()) {
        if (auto* control = dynamic_cast<TControl3D*>(child)) control->SetViewport(AValue);
    }
}

TContext3D* TControl3D::GetContext() const { return FViewport ? FViewport->GetContext() : nullptr; }

void TControl3D::Repaint() {
    // The pending flag is set on the first control found inside a bracket, whether this control or
    // an ancestor, so that control's EndUpdate issues the deferred repaint.
    for (TControl3D* c = this; c; c = c->ParentControl()) {
        if (c->FUpdating > 0) {
            c->FRepaintPending = true;
            return;
        }
    }
    // A control without a viewport does nothing.
    if (FViewport) FViewport->NeedRender();
}

void TControl3D::EndUpdate() {
    // An extra EndUpdate is ignored, so the counter never goes below zero.
    if (FUpdating == 0) return;
    // Repaint checks the ancestors again, so a bracket still open higher up keeps deferring the
    // request.
    if (--FUpdating == 0 && FRepaintPending) {
        FRepaintPending = false;
        Repaint();
    }
}

bool TControl3D::IsUpdating() const {
    for (const TControl3D* c = this; c; c = c->ParentControl()) {
        if (c->FUpdating > 0) return true;
    }
    return false;
}

void TControl3D::RenderInternal() {
    TContext3D* context = GetContext();
    // Without a context the states are skipped, but Render still runs and OnRender receives
    // nullptr.
    if (context) PrepareContext(*context);
    Render();
    if (OnRender) OnRender(this, context);
    RenderChildren();
}

void TControl3D::PrepareContext(TContext3D& AContext) {
    // The projection state is set for every control: a 2D pass may have left the context in 2D.
    AContext.SetContextState(ZWrite() ? TContextState::csZWriteOn : TContextState::csZWriteOff);
    AContext.SetContextState(ZWrite() ? TContextState::csZTestOn : TContextState::csZTestOff);
    AContext.SetContextState(Projection() == TProjection::pjScreen ? TContextState::cs2DScene : TContextState::cs3DScene);
    AContext.SetContextState(TwoSide() ? TContextState::csAllFace : TContextState::csFrontFace);
    AContext.SetContextState(Opaque() ? TContextState::csAlphaBlendOff : TContextState::csAlphaBlendOn);
    // Reading the absolute matrix here recomputes it if it is stale.
    AContext.SetMatrix(AbsoluteMatrix());
}

void TControl3D::RenderChildren() {
    // A copy: drawing may change the list (a child hiding itself, say).
    const std::vector<TControl3D*> list = FRenderingList;
    for (TControl3D* child : list) child->RenderInternal();
}

void TControl3D::RebuildRenderingList() {
    // The list is rebuilt from scratch in child order, which gives the order RenderChildren draws
    // in.
    FRenderingList.clear();
    for (TSceneObject* child : ChildList()) {
        auto* control = dynamic_cast<TControl3D*>(child);
        if (control && control->Visible()) FRenderingList.push_back(control);
    }
}

void TControl3D::DoAddObject(TSceneObject* AObject) {
    TSceneObject::DoAddObject(AObject);
    RebuildRenderingList();
}

void TControl3D::DoInsertObject(int AIndex, TSceneObject* AObject) {
    TSceneObject::DoInsertObject(AIndex, AObject);
    RebuildRenderingList();
}

void TControl3D::DoRemoveObject(TSceneObject* AObject) {
    TSceneObject::DoRemoveObject(AObject);
    RebuildRenderingList();
}

void TControl3D::ParentChanged() {
    TSceneObject::ParentChanged();
    // The absolute matrices depend on the parent's, so they must be marked stale.
    RecalcAbsolute();
    IViewport3D* viewport = nullptr;
    // The viewport is taken from a 3D parent, or from the parent itself when it is a viewport, and
    // is otherwise nullptr.
    if (const TControl3D* parent = ParentControl()) viewport = parent->Viewport();
    else viewport = dynamic_cast<IViewport3D*>(Parent());
    IViewport3D* previous = FViewport;
    SetViewport(viewport);
    // The scene it left and the one it joined both show something else now.
    if (previous && previous != viewport) previous->NeedRender();
    // This requests a frame from the viewport the control has just joined.
    Repaint();
}

} // namespace velodra
