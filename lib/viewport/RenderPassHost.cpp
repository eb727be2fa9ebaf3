/*
 * Keeps one renderer class slot per renderer type in a function-local static array, so the slots
 * exist on first use whatever order static objects start in.
 */
#include "viewport/RenderPassHost.hpp"

#include <array>

namespace velodra {

namespace {
std::array<TRendererClass, 2>& RendererClasses() {
    static std::array<TRendererClass, 2> classes;
    return classes;
}
} // namespace

void RegisterRendererClass(TRendererType AType, TRendererClass AClass) {
    // The type's underlying value is the slot index.
    RendererClasses()[static_cast<std::size_t>(AType)] = std::move(AClass);
}

const TRendererClass& RendererClass(TRendererType AType) {
    static const TRendererClass none;
    const auto index = static_cast<std::size_t>(AType);
    // A value past the array yields the shared empty class.
    return index < RendererClasses().size() ? RendererClasses()[index] : none;
}

} // namespace velodra
