#pragma once
// The OpenGL work of the canvases, on whatever GL context is current (the process's shared context,
// current on the main thread). Each call leaves the GL state as it found it, so the engine's state
// cache stays true.
#include "platform/math/RectF.hpp"

#include <cstdint>
#include <vector>

namespace velodra {

class TBitmap;
class TTexture;

// Reads ATexture's pixels (a texture with a GL object) into ABitmap (resized to the texture, BGRA, top
// row first).
void GLReadTexture(const TTexture& ATexture, TBitmap& ABitmap);
// The texture's BGRA pixels as OpenGL holds them (bottom row first) into ARows, resized to fit.
void GLReadTextureRows(const TTexture& ATexture, std::vector<std::uint8_t>& ARows);

// Draws the GL texture ATexture (AWidth x AHeight pixels; ABottomUp when its first row is the bottom
// of the picture) stretched from ASource over ADest of the default frame buffer, which is ATargetWidth x
// ATargetHeight pixels, blended with AOpacity.
void GLDrawTextureQuad(std::uint32_t ATexture, int AWidth, int AHeight, bool ABottomUp, const TRectF& ASource,
                       const TRectF& ADest, float AOpacity, int ATargetWidth, int ATargetHeight);

// Fills the default frame buffer with AColor (ARGB).
void GLClearDefaultFrameBuffer(std::uint32_t AColor);

// A GL texture holding a copy of a bitmap, for drawing bitmaps on a window.
class TGLBitmapUpload {
public:
    TGLBitmapUpload() = default;
    ~TGLBitmapUpload();
    TGLBitmapUpload(const TGLBitmapUpload&) = delete;
    TGLBitmapUpload& operator=(const TGLBitmapUpload&) = delete;

    // Copies ABitmap (converted to BGRA when needed) into the texture; returns its GL name.
    std::uint32_t Upload(const TBitmap& ABitmap);

private:
    std::uint32_t FName = 0;
};

} // namespace velodra
