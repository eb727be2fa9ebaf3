/*
 * Keeps the registry's entries in a vector in the order they were added and finds a key by a
 * linear scan from the front, so the first entry with a key wins; Add appends without checking, so
 * the caller keeps keys unique.
 */
#include "scene/ControlRegistry.hpp"

#include <algorithm>

namespace velodra {

std::vector<TControlRegistry::TEntry>::const_iterator TControlRegistry::Find(std::string_view AName) const {
    return std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Name == AName; });
}

TVelodraControl* TControlRegistry::TryGetValue(std::string_view AName) const {
    const auto it = Find(AName);
    return it == FEntries.end() ? nullptr : it->Control;
}

void TControlRegistry::Add(std::string AName, TVelodraControl* AControl, const TComponent* AIdentity) {
    FEntries.push_back({std::move(AName), AControl, AIdentity});
}

bool TControlRegistry::Remove(std::string_view AName) {
    const auto it = Find(AName);
    if (it == FEntries.end()) return false;
    FEntries.erase(it);
    return true;
}

// Removes every entry with that identity, however many keys it was added under.
bool TControlRegistry::RemoveComponent(const TComponent* AIdentity) {
    return std::erase_if(FEntries, [&](const TEntry& e) { return e.Identity == AIdentity; }) > 0;
}

} // namespace velodra
