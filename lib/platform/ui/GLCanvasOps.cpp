/*
 * Carries out the canvases' OpenGL work with the fixed-function pipeline. TGLStateGuard saves the
 * draw framebuffer, the program, the active unit, every attribute group and the three matrix
 * stacks. It then installs identity matrices and the default framebuffer, and restores all of it
 * on scope exit. The draw and clear calls run inside a guard. Reads return BGRA pixels, and
 * TGLBitmapUpload keeps one texture name that each Upload refills.
 */
#include "platform/ui/GLCanvasOps.hpp"

#include "platform/context/Texture.hpp"
#include "platform/image/Bitmap.hpp"

#include <epoxy/gl.h>

#include <cstring>
#include <vector>

namespace velodra {

namespace {

// Saves what the canvas draws with and puts it back, so that the caller's bindings survive.
class TGLStateGuard {
public:
    TGLStateGuard() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &FFrameBuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &FProgram);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &FActiveTexture);
        // Unit 0 is selected first, so the texture matrix saved and reset below belongs to the
        // unit where the quad's texture is bound.
        glActiveTexture(GL_TEXTURE0);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glUseProgram(0);
    }
    // The state is restored in reverse order: matrices first, then attributes, then the saved
    // unit, program and framebuffer.
    ~TGLStateGuard() {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        glActiveTexture(static_cast<GLenum>(FActiveTexture));
        glUseProgram(static_cast<GLuint>(FProgram));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(FFrameBuffer));
    }
    TGLStateGuard(const TGLStateGuard&) = delete;
    TGLStateGuard& operator=(const TGLStateGuard&) = delete;

private:
    GLint FFrameBuffer = 0;
    GLint FProgram = 0;
    GLint FActiveTexture = GL_TEXTURE0;
};

} // namespace

void GLReadTextureRows(const TTexture& ATexture, std::vector<std::uint8_t>& ARows) {
    const int width = ATexture.Width();
    const int height = ATexture.Height();
    // At four bytes per pixel with no padding, a 3 x 2 texture needs 24 bytes.
    ARows.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // BGRA rows are always a multiple of 4 bytes, so alignment 4 keeps them packed tight. The
    // pixel-store state and the binding are restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, ATexture.Handle());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, ARows.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glPopClientAttrib();
}

void GLReadTexture(const TTexture& ATexture, TBitmap& ABitmap) {
    std::vector<std::uint8_t> rows;
    GLReadTextureRows(ATexture, rows);
    const int width = ATexture.Width();
    const int height = ATexture.Height();
    ABitmap.SetPixelFormat(TPixelFormat::BGRA);
    ABitmap.SetSize(width, height);
    TBitmapData data = ABitmap.Map(TMapAccess::Write);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4u;
    for (int y = 0; y < height; ++y) {
        // OpenGL stores the bottom row first, so bitmap row y copies from row height - 1 - y. In a
        // 4-row texture, row 0 comes from row 3.
        std::memcpy(data.Scanline(y), rows.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes, rowBytes);
    }
}

void GLDrawTextureQuad(std::uint32_t ATexture, int AWidth, int AHeight, bool ABottomUp, const TRectF& ASource,
                       const TRectF& ADest, float AOpacity, int ATargetWidth, int ATargetHeight) {
    TGLStateGuard guard;
    glViewport(0, 0, ATargetWidth, ATargetHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    // With GL_MODULATE below and a white vertex colour, the texture keeps its colour and its alpha
    // is scaled by AOpacity.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    // The texture is sampled with its own filters and wrapping: they belong to its owner.
    glBindTexture(GL_TEXTURE_2D, ATexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Canvas pixels (y down) to normalised device coordinates (y up).
    const auto ndcX = [&](float x) { return x / static_cast<float>(ATargetWidth) * 2.0f - 1.0f; };
    // On a 640 x 480 target, the canvas point (160, 120) maps to (-0.5, 0.5).
    const auto ndcY = [&](float y) { return 1.0f - y / static_cast<float>(ATargetHeight) * 2.0f; };
    const auto texS = [&](float x) { return x / static_cast<float>(AWidth); };
    // A bottom-up texture flips t, so source y = 0, the top of the picture, samples t = 1.
    const auto texT = [&](float y) {
        const float t = y / static_cast<float>(AHeight);
        return ABottomUp ? 1.0f - t : t;
    };
    glColor4f(1.0f, 1.0f, 1.0f, AOpacity);
    glBegin(GL_QUADS);
    glTexCoord2f(texS(ASource.Left), texT(ASource.Top));
    glVertex2f(ndcX(ADest.Left), ndcY(ADest.Top));
    glTexCoord2f(texS(ASource.Right), texT(ASource.Top));
    glVertex2f(ndcX(ADest.Right), ndcY(ADest.Top));
    glTexCoord2f(texS(ASource.Right), texT(ASource.Bottom));
    glVertex2f(ndcX(ADest.Right), ndcY(ADest.Bottom));
    glTexCoord2f(texS(ASource.Left), texT(ASource.Bottom));
    glVertex2f(ndcX(ADest.Left), ndcY(ADest.Bottom));
    glEnd();
}

void GLClearDefaultFrameBuffer(std::uint32_t AColor) {
    TGLStateGuard guard;
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // AColor is ARGB, so 0x80FF0000 clears to red with alpha 128/255.
    const auto channel = [&](int shift) { return static_cast<float>((AColor >> shift) & 0xFFu) / 255.0f; };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClear(GL_COLOR_BUFFER_BIT);
}

TGLBitmapUpload::~TGLBitmapUpload() {
    if (FName != 0) glDeleteTextures(1, &FName);
}

std::uint32_t TGLBitmapUpload::Upload(const TBitmap& ABitmap) {
    TBitmap converted;
    const TBitmap* source = &ABitmap;
    // A bitmap in another format is converted in a local copy, leaving the caller's bitmap
    // unchanged.
    if (ABitmap.PixelFormat() != TPixelFormat::BGRA) {
        converted.Assign(ABitmap);
        converted.ConvertTo(TPixelFormat::BGRA);
        source = &converted;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    // The texture name is generated on the first upload and reused afterwards. Filters and
    // wrapping are set only then.
    const bool created = FName == 0;
    if (created) glGenTextures(1, &FName);
    glBindTexture(GL_TEXTURE_2D, FName);
    if (created) {
        // Stretched bitmaps blend neighbouring pixels but never wrap around to the other edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length in pixels comes from the pitch, so padding bytes at the end of each scanline
    // are skipped.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, source->Pitch() / 4);
    // glTexImage2D redefines the storage at the bitmap's current size, so a bitmap that has been
    // resized still fits.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, source->Width(), source->Height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 source->Bytes().data());
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return FName;
}

} // namespace velodra
