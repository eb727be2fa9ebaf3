/*
 * Keeps render passes in insertion order, each owned by the list and found by its Id. FOnRemoving,
 * when set, sees each pass before Remove or Clear destroys it.
 */
#include "context/RenderPass.hpp"

#include "platform/core/Exceptions.hpp"

#include <algorithm>

namespace velodra {

TRenderPass* TRenderPasses::Add(std::unique_ptr<TRenderPass> APass) {
    // A null pass returns nullptr. A duplicate id raises, and the pass is destroyed with the
    // parameter.
    if (!APass) return nullptr;
    if (Find(APass->Id())) throw EListError("a render pass with the id \"" + APass->Id() + "\" already exists");
    FItems.push_back(std::move(APass));
    return FItems.back().get();
}

TRenderPass* TRenderPasses::Find(const std::string& AId) const {
    for (const auto& p : FItems)
        if (p->Id() == AId) return p.get();
    return nullptr;
}

bool TRenderPasses::Remove(const std::string& AId) {
    const auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p->Id() == AId; });
    if (it == FItems.end()) return false;
    // The callback runs while the pass is still listed and alive.
    if (FOnRemoving) FOnRemoving(it->get());
    FItems.erase(it);
    return true;
}

void TRenderPasses::Clear() {
    if (FOnRemoving)
        for (const auto& p : FItems) FOnRemoving(p.get());
    FItems.clear();
}

} // namespace velodra
