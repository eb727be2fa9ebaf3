/*
 * Keeps an ordered list of name/control pairs, and the same control may appear more than once.
 * Remove drops every item that holds the control. A freed component only empties the Control of
 * its items, so the indices of all items stay put.
 */
#include "viewport/ManagedControls.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/scene/Control3D.hpp"

#include <algorithm>

namespace velodra {

TVelodraManagedControl& TVelodraManagedControls::GetManagedControl(int AIndex) {
    if (AIndex < 0 || AIndex >= Count())
        throw EArgumentOutOfRangeException(Format("managed control index %d is outside 0 .. %d", AIndex, Count() - 1));
    return FItems[static_cast<std::size_t>(AIndex)];
}

TVelodraManagedControl& TVelodraManagedControls::Add(TControl3D* AControl) {
    // The name is copied at Add time; a null control gives an item with an empty name.
    FItems.push_back({AControl ? AControl->Name() : std::string(), AControl});
    return FItems.back();
}

int TVelodraManagedControls::IndexOf(const TControl3D* AControl) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Control == AControl) return static_cast<int>(i);
    return -1;
}

bool TVelodraManagedControls::Remove(const TControl3D* AControl) {
    // A null argument matches nothing, so items already emptied by RemovalNotification stay.
    return std::erase_if(FItems, [&](const auto& AItem) { return AControl && AItem.Control == AControl; }) > 0;
}

void TVelodraManagedControls::RemovalNotification(const TComponent* AComponent) {
    for (auto& item : FItems)
        if (static_cast<const TComponent*>(item.Control) == AComponent) item.Control = nullptr;
}

} // namespace velodra
