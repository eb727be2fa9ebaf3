#pragma once
// Assembled vertices and triangles as loaders hand them to mesh definitions, and the map from
// source vertex numbers to assembled vertex numbers.
#include "defs/InlineArray.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Points.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace velodra {

enum class TVertexDataFlag : std::uint8_t { CalcNormals = 0, CalcTangents = 1, CalcTexCoords = 2 };

struct TVertexData {
    TPoint3D Position;
    TPoint3D Normal;
    TPoint3D Binormal;
    TPoint3D Tangent;
    // Inline room for the common counts; more spill to the heap.
    TInlineArray<TPointF, 4> TexCoords;
    TInlineArray<TAlphaColorF, 2> Colors;
    std::int32_t SmoothGroup = 0;
    std::uint8_t Flags = 0; // bit n = TVertexDataFlag n

    bool HasFlag(TVertexDataFlag AFlag) const { return (Flags >> static_cast<unsigned>(AFlag)) & 1u; }
    void SetFlag(TVertexDataFlag AFlag, bool AOn) {
        const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(AFlag));
        Flags = AOn ? static_cast<std::uint8_t>(Flags | bit) : static_cast<std::uint8_t>(Flags & ~bit);
    }
};

// Three vertex numbers of one triangle.
using TTriangleIndex = std::array<std::uint32_t, 3>;

// Source vertex number -> the vertex numbers assembled from it, in ascending key order.
class TVertexIndexMap {
public:
    using TIndices = std::vector<std::uint32_t>;

    // Creates the entry with ACurrent, or appends ACurrent unless it is there already.
    void AddIndex(std::uint32_t AOriginal, std::uint32_t ACurrent);
    // Adds a new entry; a key that exists raises EListError.
    void Add(std::uint32_t AOriginal, TIndices AIndices);
    // Clears and copies every entry of AMap.
    void Assign(const TVertexIndexMap& AMap);
    // Adds every entry of AMap with AOffset added to its vertex numbers; an existing key raises.
    void AddWithOffset(const TVertexIndexMap& AMap, std::uint32_t AOffset);
    bool TryGetValue(std::uint32_t AOriginal, TIndices& AIndices) const;
    const TIndices* Find(std::uint32_t AOriginal) const;
    bool ContainsKey(std::uint32_t AOriginal) const { return FItems.count(AOriginal) != 0; }
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    void Clear() { FItems.clear(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    std::int64_t GetSize() const;

private:
    std::map<std::uint32_t, TIndices> FItems;
};

} // namespace velodra
