/*
 * Implements the form. The constructor uses a native window with a canvas on its frame buffer, or
 * a bitmap canvas when headless or when no window system is available, and then sets the 640 x 480
 * default size. PaintRects paints the whole tree inside one canvas scene, and Paint clears with
 * the fill first. Window events pass through the listener methods to the Handle* entry points.
 * These track the cursor, the held buttons and the capture, and give each event to one target in
 * its local coordinates.
 */
#include "platform/ui/Form.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/ui/BitmapCanvas.hpp"
#include "platform/ui/WindowCanvas.hpp"
#include "platform/ui/WindowSystem.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TForm, "Platform.Forms")

void TForm::RegisterProperties(TPropertyRegistrar<TForm>& R) {
    R.Add("Caption", [](const TForm& f) { return f.Caption(); },
          [](TForm& f, const std::string& v) { f.SetCaption(v); });
    // Each size setter keeps the other dimension, so setting ClientWidth to 800 on a 640 x 480
    // form gives 800 x 480.
    R.Add("ClientWidth", &TForm::ClientWidth, [](TForm& f, int v) { f.SetClientSize(v, f.ClientHeight()); });
    R.Add("ClientHeight", &TForm::ClientHeight, [](TForm& f, int v) { f.SetClientSize(f.ClientWidth(), v); });
    R.Add("Fill", [](const TForm& f) { return TAlphaColorValue{f.Fill()}; },
          [](TForm& f, TAlphaColorValue v) { f.SetFill(v.Value); });
}

namespace {
constexpr int DefaultClientWidth = 640;
constexpr int DefaultClientHeight = 480;
} // namespace

TForm::TForm(TComponent* AOwner, bool AHeadless) : TControl(AOwner) {
    SetGlobal(true);
    // The canvas takes the frame-buffer size, which can exceed the client size on high-density
    // displays.
    if (!AHeadless && TWindowSystem::Available()) {
        INativeWindowListener& listener = *this;
        FWindow = std::make_unique<TNativeWindow>(listener, DefaultClientWidth, DefaultClientHeight, FCaption);
        int width = 0;
        int height = 0;
        FWindow->FrameBufferSize(width, height);
        FCanvas = std::make_unique<TWindowCanvas>(FWindow->Handle(), width, height);
    } else {
        FCanvas = std::make_unique<TBitmapCanvas>(DefaultClientWidth, DefaultClientHeight);
    }
    // The flag stops Resize, reached through SetSize, from sending the window the size it was just
    // created with.
    FResizingFromWindow = true;
    SetSize(DefaultClientWidth, DefaultClientHeight);
    FResizingFromWindow = false;
}

TForm::~TForm() {
    // The controls go before the window and its canvas: they may still draw or release GL objects.
    Destroying();
    DestroyComponents();
    DeleteChildren();
    FCanvas.reset();
    FWindow.reset();
}

void TForm::SetCaption(const std::string& AValue) {
    FCaption = AValue;
    if (FWindow) FWindow->SetCaption(AValue);
}

void TForm::SetClientSize(int AWidth, int AHeight) { SetSize(static_cast<float>(AWidth), static_cast<float>(AHeight)); }

TWindowHandle TForm::Handle() const { return FWindow ? FWindow->Handle() : nullptr; }

void TForm::SetFill(TAlphaColor AValue) {
    FFill = AValue;
    Repaint();
}

void TForm::Show() {
    FClosed = false;
    if (FWindow) FWindow->Show();
    Repaint();
}

void TForm::Close() {
    // A repeated Close does nothing, so OnClose fires once until Show opens the form again.
    if (FClosed) return;
    if (OnClose) OnClose(this);
    FClosed = true;
    if (FWindow) FWindow->Hide();
}

// The rect is clipped to the form before it joins the region, so area outside the client marks
// nothing dirty.
void TForm::AddUpdateRect(const TRectF& ARect) { FUpdateRect = FUpdateRect.Union(ARect.Intersect(LocalRect())); }

bool TForm::PaintRects() {
    // Painting is refused when nothing is dirty, on a re-entrant call made from inside PaintTo,
    // and after the form has closed.
    if (!NeedsPaint() || FPainting || FClosed) return false;
    FPainting = true;
    // The guard clears FPainting on every exit, including a failed BeginScene and an exception
    // thrown by PaintTo.
    struct TDone {
        TForm& Form;
        ~TDone() { Form.FPainting = false; }
    } done{*this};
    // The region is emptied before painting, so rects that controls add while they paint are kept
    // for the next frame.
    FUpdateRect = {};
    if (!FCanvas->BeginScene()) return false;
    try {
        PaintTo(*FCanvas);
    } catch (...) {
        FCanvas->EndScene();
        throw;
    }
    FCanvas->EndScene();
    return true;
}

void TForm::PaintControl(TControl& AControl) { AControl.PaintTo(*FCanvas); }

void TForm::Paint() { FCanvas->Clear(FFill); }

// With a window, the window is told the new size only when the change did not come from it. The
// window canvas is sized in HandleResize instead.
void TForm::Resize() {
    TControl::Resize();
    if (!FWindow) FCanvas->SetSize(ClientWidth(), ClientHeight());
    else if (!FResizingFromWindow) FWindow->SetClientSize(ClientWidth(), ClientHeight());
}

// Modifier flags come only from AModifiers and button flags only from FButtons.
TShiftState TForm::ShiftWithButtons(TShiftState AModifiers) const {
    TShiftState shift;
    for (TShiftStateFlag flag : {TShiftStateFlag::ssShift, TShiftStateFlag::ssAlt, TShiftStateFlag::ssCtrl}) {
        if (AModifiers.Contains(flag)) shift.Include(flag);
    }
    for (TShiftStateFlag flag : {TShiftStateFlag::ssLeft, TShiftStateFlag::ssRight, TShiftStateFlag::ssMiddle}) {
        if (FButtons.Contains(flag)) shift.Include(flag);
    }
    return shift;
}

TControl* TForm::Target(float AX, float AY) {
    if (FCaptured) return FCaptured;
    TControl* hit = ControlAtPoint({AX, AY});
    return hit ? hit : this;
}

void TForm::HandleMouseDown(TMouseButton AButton, TShiftState AModifiers, float AX, float AY) {
    FCursor = {AX, AY};
    FButtons.Include(ButtonFlag(AButton));
    TControl* target = Target(AX, AY);
    if (target->AutoCapture()) FCaptured = target;
    const TPointF local = target->AbsoluteToLocal(FCursor);
    target->MouseDown(AButton, ShiftWithButtons(AModifiers), local.X, local.Y);
}

void TForm::HandleMouseMove(TShiftState AModifiers, float AX, float AY) {
    FCursor = {AX, AY};
    TControl* target = Target(AX, AY);
    const TPointF local = target->AbsoluteToLocal(FCursor);
    target->MouseMove(ShiftWithButtons(AModifiers), local.X, local.Y);
}

void TForm::HandleMouseUp(TMouseButton AButton, TShiftState AModifiers, float AX, float AY) {
    FCursor = {AX, AY};
    FButtons.Exclude(ButtonFlag(AButton));
    TControl* target = Target(AX, AY);
    // The target was picked before capture was released, so the capturing control still receives
    // this MouseUp.
    if (FButtons == TShiftState{}) FCaptured = nullptr;
    const TPointF local = target->AbsoluteToLocal(FCursor);
    target->MouseUp(AButton, ShiftWithButtons(AModifiers), local.X, local.Y);
}

void TForm::HandleMouseWheel(TShiftState AModifiers, int AWheelDelta) {
    bool handled = false;
    // The walk climbs through the parent controls until one sets handled or the chain ends.
    for (TControl* target = Target(FCursor.X, FCursor.Y); target && !handled; target = target->ParentControl()) {
        target->MouseWheel(ShiftWithButtons(AModifiers), AWheelDelta, handled);
    }
}

void TForm::HandleKey(int AKey, char32_t AKeyChar, bool APressed, TShiftState AModifiers) {
    TControl* target = Target(FCursor.X, FCursor.Y);
    if (APressed) target->KeyDown(AKey, AKeyChar, ShiftWithButtons(AModifiers));
    else target->KeyUp(AKey, AKeyChar, ShiftWithButtons(AModifiers));
}

void TForm::HandleResize(int AClientWidth, int AClientHeight, int AFrameBufferWidth, int AFrameBufferHeight) {
    FResizingFromWindow = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FResizingFromWindow};
    if (FWindow) FCanvas->SetSize(AFrameBufferWidth, AFrameBufferHeight);
    const float previousScale = FScale;
    // A 1280-pixel frame buffer for a 640-unit client gives a scale of 2. A zero width keeps the
    // previous scale.
    if (AClientWidth > 0 && AFrameBufferWidth > 0)
        FScale = static_cast<float>(AFrameBufferWidth) / static_cast<float>(AClientWidth);
    SetClientSize(AClientWidth, AClientHeight);
    if (FScale != previousScale) ScaleChanged();
}

void TForm::ControlRemoved(TControl* AControl) {
    if (FCaptured == AControl) FCaptured = nullptr;
}

// Button events carry no position, so the position from the last move is used.
void TForm::WindowMouseButton(TMouseButton AButton, bool APressed, TShiftState AModifiers) {
    if (APressed) HandleMouseDown(AButton, AModifiers, FCursor.X, FCursor.Y);
    else HandleMouseUp(AButton, AModifiers, FCursor.X, FCursor.Y);
}

void TForm::WindowMouseMove(float AX, float AY, TShiftState AModifiers) { HandleMouseMove(AModifiers, AX, AY); }

void TForm::WindowMouseWheel(int AWheelDelta, TShiftState AModifiers) { HandleMouseWheel(AModifiers, AWheelDelta); }

void TForm::WindowKey(int AKey, char32_t AKeyChar, bool APressed, TShiftState AModifiers) {
    HandleKey(AKey, AKeyChar, APressed, AModifiers);
}

void TForm::WindowResized(int AClientWidth, int AClientHeight, int AFrameBufferWidth, int AFrameBufferHeight) {
    HandleResize(AClientWidth, AClientHeight, AFrameBufferWidth, AFrameBufferHeight);
}

} // namespace velodra
