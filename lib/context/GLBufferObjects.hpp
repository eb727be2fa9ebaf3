/*
 * Declares the OpenGL subclasses of the engine's abstract buffer object, frame-buffer texture map
 * and frame buffer, so code holding the base types reaches OpenGL through virtual calls.
 */
#pragma once
// The OpenGL buffer object, frame buffer and frame-buffer texture map. InstallGLBufferClasses puts
// them into the class slots.
#include "platform/gfx/BufferObject.hpp"
#include "context/FrameBufferObject.hpp"

namespace velodra {

// Built from a usage, a binding target and an opaque context pointer; it overrides binding,
// uploading, clearing, mapping, and linking a buffer to a binding point or to a named block of a
// shader program.
class TOpenGLBufferObject : public TBufferObject {
public:
    TOpenGLBufferObject(TBufferUsage AUsage, TBufferBindingTarget ATarget, void* AContext);
    ~TOpenGLBufferObject() override;

    std::size_t Bind() override;
    void Unbind() override;
    void Push(const void* AData, std::size_t ASize) override;
    void Clear() override;
    void* SynchronizedMap(TBufferAccessMode AMode) override;
    void SynchronizedUnmap() override;
    void LinkWithBindingPoint(std::uint32_t ABindingPoint, bool AErrorCheck) override;
    void LinkWithShaderProgram(std::uint32_t AProgram, const std::string& ABlockName, const void* AData,
                               std::size_t ASize, bool AErrorCheck) override;
};

class TOpenGLFBOTextureMap : public TFBOTextureMap {
public:
    using TFBOTextureMap::TFBOTextureMap;
    using TFBOTextureMap::RemoveTexture;
    // The using-declaration above keeps the base class's other RemoveTexture overloads callable,
    // because overriding only this TRenderTarget form would otherwise hide them.
    void RemoveTexture(TRenderTarget ATarget) override;
};

class TOpenGLFrameBufferObject : public TFrameBufferObject {
public:
    TOpenGLFrameBufferObject(TContext3D* AContext, bool AIsMultisampleBuffer, TMultisample AMultisample,
                             void* AOwnerContext);
    ~TOpenGLFrameBufferObject() override;

    bool CheckStatus() override;
    void CreateFrameBuffer() override;
    void DeleteFrameBuffer() override;
    void Reset() override;
    void AttachTexture(TContext3D* AContext, TTexture* ATexture, TRenderTarget ATarget) override;
    void DetachTexture(TTexture* ATexture) override;
    void CreateRenderBuffer(int AWidth, int AHeight) override;
    void DestroyRenderBuffer() override;
    void CreateDepthBuffer(int AWidth, int AHeight) override;
    void DestroyDepthBuffer() override;
    void AttachDepthBuffer(std::uint32_t ABufId, TSize ASize) override;
    void DetachDepthBuffer() override;
    void Bind(TContext3D* AContext) override;
    void Unbind(TContext3D* AContext) override;
    std::uint32_t RenderTargetToValue(TRenderTarget ATarget) const override;
    void Resize(int AWidth, int AHeight) override;
    void Prepare(TRenderTargets ATargets) override;
    using TFrameBufferObject::Clear;
    // The using-declaration above keeps the base Clear overloads visible next to this override,
    // which takes the targets, colour, depth, stencil and a force flag.
    void Clear(TRenderTargets ATargets, const TAlphaColorF& AColor, float ADepth, int AStencil, bool AForceDraw) override;

protected:
    int MaxColorAttachments() const override;

private:
    void AllocateDepthStorage(int AWidth, int AHeight);
    void CheckStep(const char* AStep);
};

// Fills the buffer-object, frame-buffer and texture-map class slots with the OpenGL classes.
void InstallGLBufferClasses();

} // namespace velodra
