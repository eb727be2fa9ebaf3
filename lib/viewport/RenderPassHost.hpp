#pragma once
// What render passes need of the viewport that runs them and of the renderers that draw for them.
// The viewport and the renderers implement these interfaces; a controller never names their classes,
// so passes and their hosts can be built and tested apart. Renderer classes are made through the
// renderer class slot, which the renderer unit fills for each renderer type.
#include "viewport/RenderPassTypes.hpp"

#include "platform/math/Colors.hpp"
#include "platform/math/Matrix3D.hpp"

#include <functional>
#include <memory>
#include <string>

namespace velodra {

class TComponent;
class TTexture;
class TFrameBufferObject;
class TVelodraContext;
class TVelodraTextureBitmap;
class TVelodraRenderPassController;

// A renderer as a pass sees it: one engine context drawing into the renderer's composite texture.
class IRenderPassRenderer {
public:
    virtual ~IRenderPassRenderer() = default;

    // The renderer's engine context; nullptr while it has none.
    virtual TVelodraContext* GetContext() const = 0;
    // The bitmap the context renders into; nullptr while there is none.
    virtual TVelodraTextureBitmap* GetCompositeTexture() const = 0;
    virtual void Apply() = 0;
    virtual void Reset() = 0;
    virtual void Resize(TPoint ASize, float AScale) = 0;
    virtual void SetColor(const TAlphaColorF& AColor) = 0;
    // The renderer whose image replaces this one's when the frame is copied out (not owned).
    virtual IRenderPassRenderer* GetAttachedRenderer() const = 0;
    virtual void SetAttachedRenderer(IRenderPassRenderer* ARenderer) = 0;
};

// A viewport as a pass sees it.
class IRenderPassViewport {
public:
    virtual ~IRenderPassViewport() = default;

    virtual float GetWidth() const = 0;
    virtual float GetHeight() const = 0;
    virtual float GetViewportScale() const = 0;
    virtual TAlphaColor GetColor() const = 0;
    // The context of the current renderer; nullptr while there is none.
    virtual TVelodraContext* GetContext() const = 0;
    virtual IRenderPassRenderer* GetMainRenderer() const = 0;
    virtual IRenderPassRenderer* GetCurrentRenderer() const = 0;
    virtual void SetCurrentRenderer(IRenderPassRenderer* ARenderer) = 0;
    virtual void ApplyLightSettings(TVelodraContext& AContext) = 0;
    virtual TMatrix3D GetCurrentCameraMatrix() const = 0;
    virtual float GetCurrentCameraAngleOfView() const = 0;
    // Registration of controllers (not owned); adding runs UpdateRenderPasses.
    virtual void AddRenderPass(TVelodraRenderPassController* AController) = 0;
    virtual void RemoveRenderPass(TVelodraRenderPassController* AController) = 0;
    virtual void UpdateRenderPasses() = 0;
    virtual bool IsViewportDestroying() const = 0;
};

// Makes the renderer of a type for a controller: its id, the controller as owner, its flags.
using TRendererClass = std::function<std::unique_ptr<IRenderPassRenderer>(
    const std::string& AId, TVelodraRenderPassController* AOwner, TRendererFlags AFlags)>;

// Fills (or, with an empty function, clears) the slot of a renderer type.
void RegisterRendererClass(TRendererType AType, TRendererClass AClass);
// The class of a renderer type; empty when none is registered.
const TRendererClass& RendererClass(TRendererType AType);

} // namespace velodra
