/*
 * Implements the canvas primitives on the window's GL context, and each one makes that context
 * current first. A bitmap goes through FUpload to a texture before the quad is drawn, a texture is
 * drawn by its handle, and DoPresent swaps the window's buffers.
 */
#include "platform/ui/WindowCanvas.hpp"

#include "platform/context/Texture.hpp"
#include "platform/image/Bitmap.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace velodra {

TWindowCanvas::TWindowCanvas(void* AWindow, int AWidth, int AHeight) : TCanvas(AWidth, AHeight), FWindow(AWindow) {}

void TWindowCanvas::MakeCurrent() const {
    auto* window = static_cast<GLFWwindow*>(FWindow);
    // The check skips the call when this window's context is already current.
    if (glfwGetCurrentContext() != window) glfwMakeContextCurrent(window);
}

void TWindowCanvas::DoClear(TAlphaColor AColor) {
    MakeCurrent();
    GLClearDefaultFrameBuffer(AColor);
}

void TWindowCanvas::DoDrawBitmap(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    // An empty bitmap draws nothing, is not uploaded and does not make the context current.
    if (ABitmap.IsEmpty()) return;
    MakeCurrent();
    const std::uint32_t texture = FUpload.Upload(ABitmap);
    GLDrawTextureQuad(texture, ABitmap.Width(), ABitmap.Height(), false, ASource, ADest, AOpacity, Width(), Height());
}

void TWindowCanvas::DoDrawTexture(const TTexture& ATexture, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    MakeCurrent();
    GLDrawTextureQuad(ATexture.Handle(), ATexture.Width(), ATexture.Height(), true, ASource, ADest, AOpacity, Width(),
                      Height());
}

void TWindowCanvas::DoPresent() {
    MakeCurrent();
    glfwSwapBuffers(static_cast<GLFWwindow*>(FWindow));
}

} // namespace velodra
