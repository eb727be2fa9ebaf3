#pragma once
// Read-only listings of what a mesh tree uses: its material sources, its material behaviours and its
// sub-meshes. The mesh rebuilds them after loading and after every component notification; an item
// whose object is freed leaves the listing.
#include <algorithm>
#include <string>
#include <vector>

namespace velodra {

class TMaterialSource;
class TVelodraMaterialBehaviour;
class TVelodraMesh;

template <class T> class TVelodraMeshListing {
public:
    struct TItem {
        std::string DisplayName;
        T* Object = nullptr;
    };

    int Count() const { return static_cast<int>(FItems.size()); }
    const TItem& Items(int AIndex) const { return FItems.at(static_cast<std::size_t>(AIndex)); }
    const std::vector<TItem>& ItemList() const { return FItems; }
    bool Contains(const T* AObject) const {
        return std::any_of(FItems.begin(), FItems.end(), [&](const TItem& i) { return i.Object == AObject; });
    }

    // While the count is above 0 the listing is not rebuilt.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() { if (FUpdateCount > 0) --FUpdateCount; }
    bool CanRebuild() const { return FUpdateCount == 0; }

    void Clear() { FItems.clear(); }
    // Adds AObject unless it is listed.
    void Add(const std::string& ADisplayName, T* AObject) {
        if (AObject && !Contains(AObject)) FItems.push_back({ADisplayName, AObject});
    }
    void Remove(const void* AObject) {
        std::erase_if(FItems, [&](const TItem& i) { return static_cast<const void*>(i.Object) == AObject; });
    }

private:
    std::vector<TItem> FItems;
    int FUpdateCount = 0;
};

using TVelodraMeshMaterialCollection = TVelodraMeshListing<TMaterialSource>;
using TVelodraMeshBehaviourCollection = TVelodraMeshListing<TVelodraMaterialBehaviour>;
using TVelodraMeshCollection = TVelodraMeshListing<TVelodraMesh>;

} // namespace velodra
