#pragma once
// TControl: the framework's 2D control. It sits in its parent's coordinates (a form or another
// control), can fill its parent's client area (Align Client) and follows the parent's size, paints
// itself into the form's canvas, and receives the mouse and keyboard input the form routes to it.
// Its children may be 2D controls or 3D controls (a viewport hosts the 3D scene).
#include "platform/comp/Events.hpp"
#include "platform/comp/SceneObject.hpp"
#include "platform/core/EnumerationNames.hpp"
#include "platform/math/RectF.hpp"
#include "platform/ui/Input.hpp"

#include <cstdint>

namespace velodra {

class TCanvas;
class TForm;

enum class TAlignLayout : std::uint8_t { None, Client };
template <> struct TEnumerationNames<TAlignLayout> {
    static constexpr const char* TypeName = "TAlignLayout";
    static constexpr std::array<std::string_view, 2> Names{"None", "Client"};
};

class TControl : public TSceneObject {
    VELODRA_CLASS(TControl, TSceneObject)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // Registered: Align, Width, Height.
    static void RegisterProperties(TPropertyRegistrar<TControl>& R);

    // Geometry: Position is the top-left corner in the parent's coordinates.
    TPointF Position() const { return FPosition; }
    void SetPosition(const TPointF& AValue);
    float Width() const { return FWidth; }
    float Height() const { return FHeight; }
    void SetWidth(float AValue) { SetSize(AValue, FHeight); }
    void SetHeight(float AValue) { SetSize(FWidth, AValue); }
    // Negative sizes count as 0. A change runs Resize and lays out the client-aligned children.
    void SetSize(float AWidth, float AHeight);
    void SetBounds(float AX, float AY, float AWidth, float AHeight);
    TRectF LocalRect() const { return {0.0f, 0.0f, FWidth, FHeight}; }
    TRectF BoundsRect() const { return {FPosition.X, FPosition.Y, FPosition.X + FWidth, FPosition.Y + FHeight}; }
    // In the form's client coordinates.
    TPointF AbsolutePosition() const;
    TRectF AbsoluteRect() const { return LocalRect().Offset(AbsolutePosition().X, AbsolutePosition().Y); }
    TPointF AbsoluteToLocal(const TPointF& APoint) const { return APoint - AbsolutePosition(); }

    // Client alignment takes the parent's whole client area and follows its size.
    TAlignLayout Align() const { return FAlign; }
    void SetAlign(TAlignLayout AValue);

    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    // Visible, and so are all parent controls.
    bool ParentedVisible() const;
    bool HitTest() const { return FHitTest; }
    void SetHitTest(bool AValue) { FHitTest = AValue; }
    // Keeps the mouse while a button is held down on the control (drags that leave it still reach it).
    bool AutoCapture() const { return FAutoCapture; }
    void SetAutoCapture(bool AValue) { FAutoCapture = AValue; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool AValue) { FShowHint = AValue; }
    float Opacity() const { return FOpacity; }
    // Clamped to [0, 1].
    void SetOpacity(float AValue);
    // Opacity times the parent controls' opacity.
    float AbsoluteOpacity() const;

    TControl* ParentControl() const;
    // The form the control is shown on (its root), or nullptr.
    TForm* Form() const;
    // The form's canvas; nullptr without a form.
    TCanvas* Canvas() const;

    // Painting: Repaint adds the control's area to the form's dirty region, which the message loop
    // paints; InvalidateRect adds a part of it (local coordinates).
    virtual void Repaint();
    void InvalidateRect(const TRectF& ALocalRect);
    // Paints the control, then its visible 2D children, into the form's canvas (inside a scene).
    void PaintTo(TCanvas& ACanvas);

    // The deepest visible, hit-testing control at APoint (local coordinates): a child drawn later
    // wins over an earlier one, a child over its parent; nullptr when APoint is outside.
    TControl* ControlAtPoint(const TPointF& APoint);

    // Input, in local coordinates; each raises the matching event.
    virtual void MouseDown(TMouseButton AButton, TShiftState AShift, float AX, float AY);
    virtual void MouseMove(TShiftState AShift, float AX, float AY);
    virtual void MouseUp(TMouseButton AButton, TShiftState AShift, float AX, float AY);
    virtual void MouseWheel(TShiftState AShift, int AWheelDelta, bool& AHandled);
    virtual void KeyDown(int& AKey, char32_t& AKeyChar, TShiftState AShift);
    virtual void KeyUp(int& AKey, char32_t& AKeyChar, TShiftState AShift);

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnResize;

    void Loaded() override;

protected:
    // Draws the control itself; nothing here.
    virtual void Paint() {}
    // The size changed (or was first laid out).
    virtual void Resize();
    // The form's scale (frame-buffer pixels per client unit) changed; tells the child controls.
    virtual void ScaleChanged();
    // Lays the client-aligned child controls over the whole control.
    void Realign();

    void DoAddObject(TSceneObject* AObject) override;
    void DoInsertObject(int AIndex, TSceneObject* AObject) override;
    void ParentChanged() override;

private:
    void FitToParent();

    TPointF FPosition;
    float FWidth = 0.0f;
    float FHeight = 0.0f;
    float FOpacity = 1.0f;
    TAlignLayout FAlign = TAlignLayout::None;
    bool FVisible = true;
    bool FHitTest = true;
    bool FAutoCapture = false;
    bool FShowHint = false;
};

} // namespace velodra
