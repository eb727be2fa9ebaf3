#pragma once
// The vertex number each polygon corner of a vertex cache already resolved to, by the corner's
// source indices. In a mesh most corners repeat one another (a grid vertex is a corner of up to six
// triangles); a repeated corner gives the same record and so the same vertex, without building the
// record, hashing its 104 bytes and comparing it again. Corners with more than two texture or colour
// sets are not remembered.
#include "defs/VertexCache.hpp"

#include <cstdint>
#include <vector>

namespace velodra {

class TCornerMemo {
public:
    // Forgets everything and sizes the table for about ACorners distinct corners.
    void Reset(std::size_t ACorners);
    // Forgets everything and keeps the table's size (the sources a corner points into changed).
    void Forget();
    // The vertex number remembered for ACorner, or -1.
    std::int64_t Find(const TVertexID& ACorner) const;
    // Remembers AVertex for ACorner (corners it cannot remember are ignored).
    void Remember(const TVertexID& ACorner, std::uint32_t AVertex);

private:
    struct TKey {
        std::int32_t Position, Normal, Binormal, Tangent, SmoothGroup;
        std::int32_t Textures[2], Colors[2];
        std::int8_t TextureCount, ColorCount;
        bool operator==(const TKey&) const = default;
    };
    struct TSlot {
        TKey Key;
        std::uint32_t VertexPlusOne = 0; // 0: free
    };
    static bool MakeKey(const TVertexID& ACorner, TKey& AKey);
    static std::uint64_t Hash(const TKey& AKey);
    const TSlot* Probe(const TKey& AKey, std::uint64_t AHash) const;
    void Grow();

    std::vector<TSlot> FSlots;
    std::size_t FUsed = 0;
};

} // namespace velodra
