#pragma once
// The settings a render-pass controller keeps and the events it fires, and the renderer choices it
// shares with the renderers that draw for it.
#include "context/ContextTypes.hpp"
#include "platform/context/ContextTypes.hpp"
#include "platform/core/EnumerationNames.hpp"
#include "platform/math/Points.hpp"

#include <cstdint>
#include <functional>

namespace velodra {

class TObject;
class TRenderPass;
class TVelodraContext;

enum class TRenderPassType : std::uint8_t { Pre, Intermediate, Post };

// RenderListToFBO draws the rendering list through a rendering procedure; RectToFBO draws one
// rectangle with the pass material.
enum class TRenderPassMethod : std::uint8_t { RenderListToFBO, RectToFBO };

// DefaultRendering draws the whole list; ListRendering draws opaque controls, then translucent ones.
enum class TRenderPassRenderingProc : std::uint8_t { DefaultRendering, ListRendering };

enum class TRendererType : std::uint8_t { ForwardRenderer, LegacyRenderer };
template <> struct TEnumerationNames<TRendererType> {
    static constexpr const char* TypeName = "TRendererType";
    static constexpr std::array<std::string_view, 2> Names{"ForwardRenderer", "LegacyRenderer"};
};

enum class TRendererFlag : std::uint8_t { IgnoreRenderTargets, IgnoreCompositeCtrl, IgnoreEmissiveBlur, IgnoreGlobalIllum };
using TRendererFlags = TEnumSet<TRendererFlag>;

// The stage of the context that runs a pass of this type.
constexpr TRenderPassStage StageOf(TRenderPassType AType) {
    switch (AType) {
    case TRenderPassType::Pre: return TRenderPassStage::Pre;
    case TRenderPassType::Post: return TRenderPassStage::Post;
    default: return TRenderPassStage::Main;
    }
}

using TRenderPassEvent =
    std::function<void(TObject* ASender, TVelodraContext* AContext, int ACount, TRenderPass* APass)>;

} // namespace velodra
