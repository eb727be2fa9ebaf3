/*
 * Keeps the backend's factories for frame buffers and their texture maps in two process-wide,
 * mutex-guarded slots, and implements the backend-neutral parts of both classes. A backend
 * installs its factories with the Set functions; the Create functions copy the factory out of its
 * slot and call it, raising when nothing is installed. Each frame buffer's constructor creates its
 * texture map this way, so the texture-map class must be installed before any frame buffer is
 * built.
 */
#include "context/FrameBufferObject.hpp"

#include "platform/core/Exceptions.hpp"

#include <mutex>

namespace velodra {

namespace {

template <class T> struct TSlot {
    std::mutex Lock;
    T Factory;
    void Set(T AFactory) {
        std::lock_guard lock(Lock);
        Factory = std::move(AFactory);
    }
    // Returns a copy, so the caller runs the factory after the lock is released.
    T Get() {
        std::lock_guard lock(Lock);
        return Factory;
    }
};

TSlot<TFrameBufferObjectClass>& FrameBufferSlot() {
    // Created on first use, so the slot exists whenever a Set or Create call first reaches it.
    static TSlot<TFrameBufferObjectClass> slot;
    return slot;
}

TSlot<TFBOTextureMapClass>& TextureMapSlot() {
    static TSlot<TFBOTextureMapClass> slot;
    return slot;
}

} // namespace

void TFBOTextureMap::RemoveTexture(TTexture* ATexture) {
    if (!ATexture) return;
    for (int i = 0; i < RenderTargetCount; ++i) {
        if (FTargets[i] == ATexture) {
            // Only the first matching target is cleared; a texture attached to several targets
            // stays on the others.
            RemoveTexture(static_cast<TRenderTarget>(i));
            return;
        }
    }
}

int TFBOTextureMap::Count() const {
    int n = 0;
    for (TTexture* t : FTargets)
        if (t) ++n;
    return n;
}

void TFBOTextureMap::RemoveAll() {
    for (int i = 0; i < RenderTargetCount; ++i)
        if (FTargets[i]) RemoveTexture(static_cast<TRenderTarget>(i));
}

TFrameBufferObject::TFrameBufferObject(TContext3D* AContext, bool AIsMultisampleBuffer, TMultisample AMultisample,
                                       void* AOwnerContext)
    : FOwnerContext(AOwnerContext ? AOwnerContext : AContext), FContext(AContext),
      FIsMultisampleBuffer(AIsMultisampleBuffer), FMSValue(MultisampleSamples(AMultisample)) {
    FTextures = CreateFBOTextureMap(this);
}

void TFrameBufferObject::CheckMaxAttachments(TRenderTarget ATarget) const {
    const int n = ColorAttachmentIndex(ATarget);
    // Color_0 (index 0) and depth or stencil (-1) are never checked; Color_3 (index 3) needs the
    // driver to offer at least 4 attachments.
    if (n <= 0) return;
    if (MaxColorAttachments() < n + 1)
        throw Exception("failed to attach texture to FBO - not enough attachments available");
}

void SetFrameBufferObjectClass(TFrameBufferObjectClass AClass) { FrameBufferSlot().Set(std::move(AClass)); }

std::unique_ptr<TFrameBufferObject> CreateFrameBufferObject(TContext3D* AContext, bool AIsMultisampleBuffer,
                                                            TMultisample AMultisample, void* AOwnerContext) {
    auto factory = FrameBufferSlot().Get();
    if (!factory) throw Exception("no frame buffer class installed - no graphics backend is registered");
    return factory(AContext, AIsMultisampleBuffer, AMultisample, AOwnerContext);
}

void SetFBOTextureMapClass(TFBOTextureMapClass AClass) { TextureMapSlot().Set(std::move(AClass)); }

std::unique_ptr<TFBOTextureMap> CreateFBOTextureMap(TFrameBufferObject* AFBO) {
    auto factory = TextureMapSlot().Get();
    if (!factory) throw Exception("no frame buffer texture map class installed - no graphics backend is registered");
    return factory(AFBO);
}

} // namespace velodra
