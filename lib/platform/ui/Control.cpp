/*
 * Implements geometry, visibility, painting and input dispatch for 2D controls. Geometry setters
 * repaint the old area before a change and the new area after it, so the form's dirty region
 * covers both. A size change then runs Resize and lays out client-aligned children, which in turn
 * resize their own. Painting and hit testing walk the child list in opposite orders, so the child
 * painted on top is found first. While the component is loading, layout waits for Loaded.
 */
#include "platform/ui/Control.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/ui/Form.hpp"

#include <algorithm>
#include <vector>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TControl, "Platform.Controls")

void TControl::RegisterProperties(TPropertyRegistrar<TControl>& R) {
    R.Add("Align", &TControl::Align, &TControl::SetAlign);
    R.Add("Width", &TControl::Width, &TControl::SetWidth);
    R.Add("Height", &TControl::Height, &TControl::SetHeight);
}

TControl::TControl(TComponent* AOwner) : TSceneObject(AOwner) {}

TControl::~TControl() {
    // The form must not route input to, or paint, a control that is going.
    if (TForm* form = Form()) form->ControlRemoved(this);
}

void TControl::SetPosition(const TPointF& AValue) {
    if (AValue.X == FPosition.X && AValue.Y == FPosition.Y) return;
    Repaint();
    FPosition = AValue;
    Repaint();
}

void TControl::SetSize(float AWidth, float AHeight) {
    AWidth = std::max(AWidth, 0.0f);
    AHeight = std::max(AHeight, 0.0f);
    if (AWidth == FWidth && AHeight == FHeight) return;
    Repaint();
    FWidth = AWidth;
    FHeight = AHeight;
    // While loading, the size is stored, but Resize, layout and the final repaint wait for Loaded.
    if (ComponentState().Contains(TComponentStateFlag::csLoading)) return;
    Resize();
    Realign();
    Repaint();
}

void TControl::SetBounds(float AX, float AY, float AWidth, float AHeight) {
    SetPosition({AX, AY});
    SetSize(AWidth, AHeight);
}

TPointF TControl::AbsolutePosition() const {
    TPointF result = FPosition;
    // Sums the positions of the parent controls below the root: a control at (10, 5) in a panel at
    // (20, 30) on the form lies at (30, 35). A root sits at the origin of its own coordinates.
    for (const TControl* parent = ParentControl(); parent && !parent->IsRoot(); parent = parent->ParentControl()) {
        result = result + parent->FPosition;
    }
    return IsRoot() ? TPointF{} : result;
}

void TControl::SetAlign(TAlignLayout AValue) {
    if (AValue == FAlign) return;
    FAlign = AValue;
    FitToParent();
}

void TControl::SetVisible(bool AValue) {
    if (AValue == FVisible) return;
    // Hiding repaints while the control is still visible and showing repaints afterwards, because
    // InvalidateRect ignores a control that is not parented-visible.
    if (!AValue) Repaint();
    FVisible = AValue;
    if (AValue) Repaint();
}

bool TControl::ParentedVisible() const {
    for (const TControl* c = this; c; c = c->ParentControl()) {
        if (!c->FVisible) return false;
    }
    return true;
}

void TControl::SetOpacity(float AValue) {
    AValue = std::clamp(AValue, 0.0f, 1.0f);
    if (AValue == FOpacity) return;
    FOpacity = AValue;
    Repaint();
}

float TControl::AbsoluteOpacity() const {
    float result = FOpacity;
    // Includes every parent control: 0.5 inside a parent at 0.8 gives 0.4.
    for (const TControl* parent = ParentControl(); parent; parent = parent->ParentControl()) result *= parent->FOpacity;
    return result;
}

TControl* TControl::ParentControl() const { return dynamic_cast<TControl*>(Parent()); }

TForm* TControl::Form() const { return dynamic_cast<TForm*>(Root()); }

TCanvas* TControl::Canvas() const {
    TForm* form = Form();
    return form ? &form->Canvas() : nullptr;
}

void TControl::Repaint() { InvalidateRect(LocalRect()); }

void TControl::InvalidateRect(const TRectF& ALocalRect) {
    TForm* form = Form();
    if (!form || !ParentedVisible()) return;
    const TPointF origin = AbsolutePosition();
    // Clipped to the control, then moved into form coordinates.
    form->AddUpdateRect(ALocalRect.Intersect(LocalRect()).Offset(origin.X, origin.Y));
}

void TControl::PaintTo(TCanvas& ACanvas) {
    // Only this control's own flag is checked here; each child checks its own flag in its PaintTo.
    if (!FVisible) return;
    Paint();
    for (TSceneObject* child : ChildList()) {
        if (auto* control = dynamic_cast<TControl*>(child)) control->PaintTo(ACanvas);
    }
}

TControl* TControl::ControlAtPoint(const TPointF& APoint) {
    if (!FVisible || !LocalRect().Contains(APoint)) return nullptr;
    const auto& children = ChildList();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* control = dynamic_cast<TControl*>(*it);
        if (!control) continue;
        // The point is moved into the child's coordinates by subtracting the child's position.
        if (TControl* hit = control->ControlAtPoint(APoint - control->FPosition)) return hit;
    }
    // With no child hit and hit testing off, the point passes through, and the caller goes on to
    // the next sibling or to itself.
    return FHitTest ? this : nullptr;
}

void TControl::MouseDown(TMouseButton AButton, TShiftState AShift, float AX, float AY) {
    if (OnMouseDown) OnMouseDown(this, AButton, AShift, AX, AY);
}

void TControl::MouseMove(TShiftState AShift, float AX, float AY) {
    if (OnMouseMove) OnMouseMove(this, AShift, AX, AY);
}

void TControl::MouseUp(TMouseButton AButton, TShiftState AShift, float AX, float AY) {
    if (OnMouseUp) OnMouseUp(this, AButton, AShift, AX, AY);
}

void TControl::MouseWheel(TShiftState AShift, int AWheelDelta, bool& AHandled) {
    if (OnMouseWheel) OnMouseWheel(this, AShift, AWheelDelta, AHandled);
}

void TControl::KeyDown(int& AKey, char32_t& AKeyChar, TShiftState AShift) {
    if (OnKeyDown) OnKeyDown(this, AKey, AKeyChar, AShift);
}

void TControl::KeyUp(int& AKey, char32_t& AKeyChar, TShiftState AShift) {
    if (OnKeyUp) OnKeyUp(this, AKey, AKeyChar, AShift);
}

void TControl::Loaded() {
    TSceneObject::Loaded();
    FitToParent();
    Resize();
    Realign();
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::Realign() {
    for (TSceneObject* child : ChildList()) {
        if (auto* control = dynamic_cast<TControl*>(child)) control->FitToParent();
    }
}

void TControl::FitToParent() {
    TControl* parent = ParentControl();
    if (FAlign != TAlignLayout::Client || !parent) return;
    // SetBounds runs SetSize, which realigns this control's own children, so client alignment
    // spreads down the tree.
    SetBounds(0.0f, 0.0f, parent->FWidth, parent->FHeight);
}

void TControl::DoAddObject(TSceneObject* AObject) {
    TSceneObject::DoAddObject(AObject);
    Repaint();
}

void TControl::DoInsertObject(int AIndex, TSceneObject* AObject) {
    TSceneObject::DoInsertObject(AIndex, AObject);
    Repaint();
}

void TControl::ParentChanged() {
    TSceneObject::ParentChanged();
    // A new parent may have another size, so a client-aligned control is fitted again.
    FitToParent();
    Repaint();
}

void TControl::ScaleChanged() {
    // Iterates a copy of the child list, so the loop does not walk the live list while the
    // children handle the change.
    for (TSceneObject* child : std::vector(ChildList()))
        if (auto* control = dynamic_cast<TControl*>(child)) control->ScaleChanged();
}

} // namespace velodra
