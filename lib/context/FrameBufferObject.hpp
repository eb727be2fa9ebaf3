#pragma once
// Frame buffers: the render targets of the context's target stack and of render passes. The
// abstract classes hold what every backend shares; the graphics backend fills the class slots for
// frame buffers and their texture maps, and everything else creates them through the slots.
#include "platform/context/ContextTypes.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace velodra {

class TContext3D;
class TTexture;
class TFrameBufferObject;

enum class TRenderTarget : std::uint8_t {
    Color_0, Depth, Stencil, Color_1, Color_2, Color_3, Color_4, Color_5, Color_6, Color_7, Color_8, Color_9,
    Color_10, Color_11, Color_12, Color_13, Color_14, Color_15
};
constexpr int RenderTargetCount = 18;
using TRenderTargets = TEnumSet<TRenderTarget>;

// The colour attachment index of a target (Color_0 -> 0, Color_n -> n); -1 for depth and stencil.
constexpr int ColorAttachmentIndex(TRenderTarget T) {
    if (T == TRenderTarget::Color_0) return 0;
    if (T == TRenderTarget::Depth || T == TRenderTarget::Stencil) return -1;
    return static_cast<int>(T) - 2;
}

// The textures attached to a frame buffer, by target; the textures are not owned.
class TFBOTextureMap {
public:
    explicit TFBOTextureMap(TFrameBufferObject* AFBO) : FFBO(AFBO) {}
    virtual ~TFBOTextureMap() = default;
    TFBOTextureMap(const TFBOTextureMap&) = delete;
    TFBOTextureMap& operator=(const TFBOTextureMap&) = delete;

    void AddTexture(TTexture* ATexture, TRenderTarget ATarget) { FTargets[static_cast<int>(ATarget)] = ATexture; }
    // Detaches the texture of ATarget (the frame buffer is bound) and clears the slot.
    virtual void RemoveTexture(TRenderTarget ATarget) = 0;
    // Removes the first target holding ATexture.
    void RemoveTexture(TTexture* ATexture);
    bool TextureExists(TRenderTarget ATarget, TTexture* ATexture) const {
        return FTargets[static_cast<int>(ATarget)] == ATexture;
    }
    TTexture* GetTextureByTarget(TRenderTarget ATarget) const { return FTargets[static_cast<int>(ATarget)]; }
    void Clear() { RemoveAll(); }
    // Targets with a texture.
    int Count() const;
    void RemoveAll();

protected:
    void ClearSlot(TRenderTarget ATarget) { FTargets[static_cast<int>(ATarget)] = nullptr; }
    TFrameBufferObject* FFBO;
    std::array<TTexture*, RenderTargetCount> FTargets{};
};

class TFrameBufferObject {
public:
    // AContext: the context whose target stack binding pushes onto (may be nullptr).
    TFrameBufferObject(TContext3D* AContext, bool AIsMultisampleBuffer, TMultisample AMultisample, void* AOwnerContext);
    virtual ~TFrameBufferObject() = default;
    TFrameBufferObject(const TFrameBufferObject&) = delete;
    TFrameBufferObject& operator=(const TFrameBufferObject&) = delete;

    bool HasHandle() const { return FHandle != 0; }
    // True when complete. With textures attached any other status raises; without textures an
    // incomplete or missing attachment reports false.
    virtual bool CheckStatus() = 0;
    virtual void CreateFrameBuffer() = 0;
    virtual void DeleteFrameBuffer() = 0;
    virtual void Reset() = 0;
    // Raises "failed to attach texture to FBO - not enough attachments available" when the driver has
    // too few colour attachments for ATarget.
    void CheckMaxAttachments(TRenderTarget ATarget) const;
    virtual void AttachTexture(TContext3D* AContext, TTexture* ATexture, TRenderTarget ATarget) = 0;
    virtual void DetachTexture(TTexture* ATexture) = 0;
    TTexture* GetTextureByRenderTarget(TRenderTarget ATarget) const { return FTextures->GetTextureByTarget(ATarget); }
    virtual void CreateRenderBuffer(int AWidth, int AHeight) = 0;
    virtual void DestroyRenderBuffer() = 0;
    virtual void CreateDepthBuffer(int AWidth, int AHeight) = 0;
    virtual void DestroyDepthBuffer() = 0;
    // Shares a depth buffer made by another frame buffer (it stays owned by its creator).
    virtual void AttachDepthBuffer(std::uint32_t ABufId, TSize ASize) = 0;
    virtual void DetachDepthBuffer() = 0;
    // Binds; an engine OpenGL context also gets the buffer pushed on its target stack.
    virtual void Bind(TContext3D* AContext) = 0;
    // Pops the context's target stack and binds what is then on top (or the window's buffer).
    virtual void Unbind(TContext3D* AContext) = 0;
    virtual std::uint32_t RenderTargetToValue(TRenderTarget ATarget) const = 0;
    virtual void Resize(int AWidth, int AHeight) = 0;
    // Sets the draw-buffer list to the colour targets of ATargets.
    virtual void Prepare(TRenderTargets ATargets) = 0;
    void Clear(TRenderTarget ATarget) { Clear(TRenderTargets{ATarget}, TAlphaColorF(0, 0, 0, 0), 1.0f, 0, false); }
    virtual void Clear(TRenderTargets ATargets, const TAlphaColorF& AColor, float ADepth, int AStencil,
                       bool AForceDraw) = 0;

    std::uint32_t Handle() const { return FHandle; }
    TSize Size() const { return FSize; }
    TContext3D* Context() const { return FContext; }
    std::uint32_t DepthBuf() const { return FDepthBuf; }
    std::uint32_t RenderBuf() const { return FRenderBuf; }
    bool IsMultisampleBuffer() const { return FIsMultisampleBuffer; }
    int MSValue() const { return FMSValue; }
    TFBOTextureMap& Textures() const { return *FTextures; }

protected:
    // Colour attachments the driver offers.
    virtual int MaxColorAttachments() const = 0;

    void* FOwnerContext;
    std::uint32_t FHandle = 0;
    TContext3D* FContext;
    TSize FSize;
    std::uint32_t FDepthBuf = 0;
    bool FOwnsDepthBuf = false;
    std::uint32_t FStencilBuf = 0;
    std::uint32_t FRenderBuf = 0;
    bool FOwnsRenderBuf = false;
    bool FIsMultisampleBuffer;
    int FMSValue;
    std::unique_ptr<TFBOTextureMap> FTextures;
};

// Class slots of the backend.
using TFrameBufferObjectClass = std::function<std::unique_ptr<TFrameBufferObject>(
    TContext3D* AContext, bool AIsMultisampleBuffer, TMultisample AMultisample, void* AOwnerContext)>;
void SetFrameBufferObjectClass(TFrameBufferObjectClass AClass);
// Raises when no backend installed a class.
std::unique_ptr<TFrameBufferObject> CreateFrameBufferObject(TContext3D* AContext, bool AIsMultisampleBuffer,
                                                            TMultisample AMultisample, void* AOwnerContext);

using TFBOTextureMapClass = std::function<std::unique_ptr<TFBOTextureMap>(TFrameBufferObject* AFBO)>;
void SetFBOTextureMapClass(TFBOTextureMapClass AClass);
std::unique_ptr<TFBOTextureMap> CreateFBOTextureMap(TFrameBufferObject* AFBO);

} // namespace velodra
