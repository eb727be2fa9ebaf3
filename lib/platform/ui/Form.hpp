#pragma once
// TForm: a top-level window holding 2D controls. With a window system it owns a GLFW window whose GL
// context becomes the engine's one shared context (Handle is that window, there from construction
// on, before any child exists); headless (no display, or asked for) it has no window and its canvas
// is an in-memory bitmap. Everything else runs the same way on both paths.
//
// The form keeps a dirty region: controls add their area when they change, and the message loop
// repaints the form (every visible control, in tree order) inside one canvas scene, which presents.
// Mouse input goes to the control under the cursor; a control with AutoCapture keeps it from a
// button press until every button is up. The shift state of mouse events carries the modifier keys
// and the buttons held.
#include "platform/context/ContextTypes.hpp"
#include "platform/ui/Control.hpp"
#include "platform/ui/NativeWindow.hpp"

#include <memory>
#include <string>

namespace velodra {

class TCanvas;

class TForm : public TControl, private INativeWindowListener {
    VELODRA_CLASS(TForm, TControl)
public:
    // AHeadless asks for a form without window even when a display is there.
    explicit TForm(TComponent* AOwner, bool AHeadless = false);
    ~TForm() override;

    bool IsRoot() const override { return true; }

    // Registered: Caption, ClientWidth, ClientHeight, Fill (colour).
    static void RegisterProperties(TPropertyRegistrar<TForm>& R);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& AValue);
    // 640 x 480 by default. The window follows; client-aligned controls follow.
    int ClientWidth() const { return static_cast<int>(Width()); }
    int ClientHeight() const { return static_cast<int>(Height()); }
    void SetClientSize(int AWidth, int AHeight);

    // The GLFWwindow; nullptr for a headless form.
    TWindowHandle Handle() const;
    bool IsHeadless() const { return !FWindow; }
    TCanvas& Canvas() const { return *FCanvas; }
    // The colour the form is cleared with before its controls paint; opaque black by default.
    // Frame-buffer pixels per client unit (above 1 on high-density displays); 1 without a window.
    float Scale() const { return FScale; }
    TAlphaColor Fill() const { return FFill; }
    void SetFill(TAlphaColor AValue);

    void Show();
    // Closes the form (OnClose first); the application ends its loop when the main form closes.
    void Close();
    bool Closed() const { return FClosed; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnClose;

    // Dirty region, in client coordinates.
    void AddUpdateRect(const TRectF& ARect);
    const TRectF& UpdateRect() const { return FUpdateRect; }
    bool NeedsPaint() const { return !FUpdateRect.IsEmpty(); }
    // Paints the whole form when something is dirty; the outermost scene presents. Returns whether
    // it painted.
    bool PaintRects();
    // Paints one control into the canvas; the caller holds a canvas scene.
    void PaintControl(TControl& AControl);

    // Input entry points, in client coordinates: the window's events arrive here, and tests inject
    // their own. AModifiers: the modifier keys (mouse-button flags in it are ignored).
    void HandleMouseDown(TMouseButton AButton, TShiftState AModifiers, float AX, float AY);
    void HandleMouseMove(TShiftState AModifiers, float AX, float AY);
    void HandleMouseUp(TMouseButton AButton, TShiftState AModifiers, float AX, float AY);
    // At the last cursor position; not handled by the control, it goes up to its parents.
    void HandleMouseWheel(TShiftState AModifiers, int AWheelDelta);
    // To the capturing control, else the control under the cursor, else the form.
    void HandleKey(int AKey, char32_t AKeyChar, bool APressed, TShiftState AModifiers);
    // A window-system resize: AClient in client units, AFrameBuffer in pixels.
    void HandleResize(int AClientWidth, int AClientHeight, int AFrameBufferWidth, int AFrameBufferHeight);

    // The control holding the mouse, or nullptr.
    TControl* Captured() const { return FCaptured; }
    // A control that goes away: forget it as the mouse's target.
    void ControlRemoved(TControl* AControl);

protected:
    void Paint() override;
    void Resize() override;

private:
    TControl* Target(float AX, float AY);
    TShiftState ShiftWithButtons(TShiftState AModifiers) const;

    void WindowMouseButton(TMouseButton AButton, bool APressed, TShiftState AModifiers) override;
    void WindowMouseMove(float AX, float AY, TShiftState AModifiers) override;
    void WindowMouseWheel(int AWheelDelta, TShiftState AModifiers) override;
    void WindowKey(int AKey, char32_t AKeyChar, bool APressed, TShiftState AModifiers) override;
    void WindowResized(int AClientWidth, int AClientHeight, int AFrameBufferWidth, int AFrameBufferHeight) override;
    void WindowCloseRequested() override { Close(); }
    void WindowRefresh() override { AddUpdateRect(LocalRect()); }

    std::unique_ptr<TNativeWindow> FWindow;
    std::unique_ptr<TCanvas> FCanvas;
    std::string FCaption;
    TAlphaColor FFill = TAlphaColors::Black;
    float FScale = 1.0f;
    TRectF FUpdateRect;
    TControl* FCaptured = nullptr;
    TShiftState FButtons;
    TPointF FCursor;
    bool FClosed = false;
    bool FPainting = false;
    // Set while the window reports a size: the window need not be told again.
    bool FResizingFromWindow = false;
};

} // namespace velodra
