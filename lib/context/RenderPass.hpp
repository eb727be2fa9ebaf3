#pragma once
// What the context needs of a render pass and of the record a viewport hands to passes. The render
// passes themselves (their controllers, materials and targets) are built on these by the viewport
// layer; the context only stacks passes, runs them and lets them decorate each draw.
#include "context/ContextTypes.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TMaterial;
class TVelodraContext;

// How the viewport draws for a pass: the whole rendering list, or opaque controls then translucent ones.
struct TRenderContext {
    void* Viewport = nullptr;
    std::function<void()> ListRendering;
    std::function<void()> DefaultRendering;
};

class TRenderPass {
public:
    virtual ~TRenderPass() = default;

    virtual std::string Id() const = 0;
    virtual bool Enabled() const = 0;
    virtual TRenderPassStage Stage() const = 0;
    // Passes the drawing procedure runs (at least 1).
    virtual int Iterations() const = 0;
    // Whether the pass draws primitives of this kind at all.
    virtual bool SupportsPrimitive(TVelodraPrimitivesKind AKind) const = 0;
    // The valid material of the pass controller's shader, or nullptr.
    virtual TMaterial* ControllerMaterial() const = 0;
    // 0: the drawing procedure draws the scene; 1: the controller draws the pass rectangle itself.
    virtual int ControllerMethod() const = 0;
    // Whether the controller draws the whole rendering list (else opaque, then translucent controls).
    virtual bool ListRendering() const = 0;
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    // Draws ARect with the pass material (controller method 1).
    virtual void RenderToContext(TVelodraContext& AContext, const TRect& ARect) = 0;

    std::function<void(TVelodraContext* AContext, int AIteration, TRenderPass* APass)> OnBeginRendering;
    std::function<void(TVelodraContext* AContext, int AIteration, TRenderPass* APass)> OnEndRendering;
    std::function<void(TRenderPass* APass, TMaterial* AMaterial)> OnApplyMaterial;
};

// The passes of a context by id, in the order they were added; owns them.
class TRenderPasses {
public:
    // Called with each pass just before it is freed, so that lists referring to it can let it go.
    using TOnRemoving = std::function<void(TRenderPass* APass)>;

    TRenderPasses() = default;
    explicit TRenderPasses(TOnRemoving AOnRemoving) : FOnRemoving(std::move(AOnRemoving)) {}

    TRenderPass* Add(std::unique_ptr<TRenderPass> APass);
    TRenderPass* Find(const std::string& AId) const;
    // Frees the pass with this id; false when there is none.
    bool Remove(const std::string& AId);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::vector<std::unique_ptr<TRenderPass>>& Items() const { return FItems; }

private:
    std::vector<std::unique_ptr<TRenderPass>> FItems;
    TOnRemoving FOnRemoving;
};

// A material drawn in layers: the base draw, then one draw per layer blended over it.
class ILayeredMaterial {
public:
    virtual ~ILayeredMaterial() = default;
    virtual int LayerCount() const = 0;
    // The valid material of layer AIndex (1-based), or nullptr.
    virtual TMaterial* LayerMaterial(int AIndex) const = 0;
};

} // namespace velodra
