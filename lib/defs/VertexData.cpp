#include "defs/VertexData.hpp"

#include "platform/core/Exceptions.hpp"

#include <algorithm>
#include <string>

namespace velodra {

void TVertexIndexMap::AddIndex(std::uint32_t AOriginal, std::uint32_t ACurrent) {
    TIndices& list = FItems[AOriginal];
    if (std::find(list.begin(), list.end(), ACurrent) == list.end()) list.push_back(ACurrent);
}

void TVertexIndexMap::Add(std::uint32_t AOriginal, TIndices AIndices) {
    if (!FItems.emplace(AOriginal, std::move(AIndices)).second) {
        throw EListError("Duplicates not allowed: vertex index map entry " + std::to_string(AOriginal));
    }
}

void TVertexIndexMap::Assign(const TVertexIndexMap& AMap) {
    if (&AMap != this) FItems = AMap.FItems;
}

void TVertexIndexMap::AddWithOffset(const TVertexIndexMap& AMap, std::uint32_t AOffset) {
    // Checked first, so that a clash leaves this map unchanged.
    for (const auto& [key, list] : AMap.FItems) {
        if (FItems.count(key)) {
            throw EListError("Duplicates not allowed: vertex index map entry " + std::to_string(key));
        }
    }
    for (const auto& [key, list] : AMap.FItems) {
        TIndices shifted(list);
        for (auto& v : shifted) v += AOffset;
        FItems.emplace(key, std::move(shifted));
    }
}

bool TVertexIndexMap::TryGetValue(std::uint32_t AOriginal, TIndices& AIndices) const {
    const auto it = FItems.find(AOriginal);
    if (it == FItems.end()) return false;
    AIndices = it->second;
    return true;
}

const TVertexIndexMap::TIndices* TVertexIndexMap::Find(std::uint32_t AOriginal) const {
    const auto it = FItems.find(AOriginal);
    return it == FItems.end() ? nullptr : &it->second;
}

std::int64_t TVertexIndexMap::GetSize() const {
    std::int64_t size = static_cast<std::int64_t>(sizeof(TVertexIndexMap));
    for (const auto& [key, list] : FItems) {
        size += static_cast<std::int64_t>(sizeof(key) + sizeof(list) + list.capacity() * sizeof(std::uint32_t));
    }
    return size;
}

} // namespace velodra
