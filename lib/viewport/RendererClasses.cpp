/*
 * Maps each renderer type to its renderer class and fills the registry's slots with factories that
 * build through that mapping.
 */
#include "viewport/CompositeRenderer.hpp"
#include "viewport/LegacyRenderer.hpp"
#include "viewport/RenderPassController.hpp"

#include "platform/core/Exceptions.hpp"

namespace velodra {

std::unique_ptr<TRenderer> CreateRendererOfType(TRendererType AType, const std::string& AId, TComponent* AOwner,
                                                TRendererFlags AFlags) {
    switch (AType) {
    case TRendererType::ForwardRenderer: return MakeRenderer<TForwardRenderer>(AId, AOwner, AFlags);
    case TRendererType::LegacyRenderer: return MakeRenderer<TLegacyRenderer>(AId, AOwner, AFlags);
    }
    // Reached only for a value outside the enumeration, since both named types return above.
    throw Exception("unsupported renderer type set");
}

void RegisterRenderers() {
    for (TRendererType type : {TRendererType::ForwardRenderer, TRendererType::LegacyRenderer})
        RegisterRendererClass(type, [type](const std::string& AId, TVelodraRenderPassController* AOwner, TRendererFlags AFlags) {
            return std::unique_ptr<IRenderPassRenderer>(CreateRendererOfType(type, AId, AOwner, AFlags));
        });
}

} // namespace velodra
