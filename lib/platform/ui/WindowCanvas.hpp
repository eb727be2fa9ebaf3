#pragma once
// The canvas of a form with a window. It draws straight into the window's default frame buffer on
// the window's GL context (the process's shared context) and presents by swapping the window's
// buffers when the outermost scene ends. A texture is drawn from the GPU as it is; a bitmap is
// uploaded into a texture of the canvas first.
#include "platform/ui/Canvas.hpp"
#include "platform/ui/GLCanvasOps.hpp"

namespace velodra {

class TWindowCanvas final : public TCanvas {
public:
    // AWindow: the GLFWwindow; AWidth x AHeight: its frame buffer in pixels.
    TWindowCanvas(void* AWindow, int AWidth, int AHeight);

protected:
    void DoClear(TAlphaColor AColor) override;
    void DoDrawBitmap(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest, float AOpacity) override;
    void DoDrawTexture(const TTexture& ATexture, const TRectF& ASource, const TRectF& ADest, float AOpacity) override;
    void DoPresent() override;

private:
    // The window's context must be current to draw; it is the shared one, so this changes nothing
    // once the engine has made it current.
    void MakeCurrent() const;

    void* FWindow;
    TGLBitmapUpload FUpload;
};

} // namespace velodra
