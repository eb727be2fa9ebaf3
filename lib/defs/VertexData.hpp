#pragma once
// Assembled vertices and triangles as loaders hand them to mesh definitions, and the map from
// source vertex numbers to assembled vertex numbers.
#include "defs/InlineArray.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Points.hpp"

#include <array>
#include <cstdint>
#include <utility>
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

// Source vertex number -> the vertex numbers assembled from it. Iterates in ascending key order.
// Entries live in a flat open-addressed table (no allocation per entry; up to four vertex numbers
// per key are kept inline), and the ascending order is built when iteration asks for it.
class TVertexIndexMap {
public:
    using TIndices = TInlineArray<std::uint32_t, 4>;
    struct TEntry {
        std::uint32_t Key;
        TIndices Indices;
    };

    TVertexIndexMap() = default;
    TVertexIndexMap(const TVertexIndexMap& AOther) { Assign(AOther); }
    TVertexIndexMap& operator=(const TVertexIndexMap& AOther) {
        Assign(AOther);
        return *this;
    }

    // Creates the entry with ACurrent, or appends ACurrent unless it is there already.
    void AddIndex(std::uint32_t AOriginal, std::uint32_t ACurrent);
    // Adds a new entry; a key that exists raises EListError.
    void Add(std::uint32_t AOriginal, const TIndices& AIndices);
    // Clears and copies every entry of AMap.
    void Assign(const TVertexIndexMap& AMap);
    // Adds every entry of AMap with AOffset added to its vertex numbers; an existing key raises and
    // leaves this map unchanged.
    void AddWithOffset(const TVertexIndexMap& AMap, std::uint32_t AOffset);
    bool TryGetValue(std::uint32_t AOriginal, TIndices& AIndices) const;
    const TIndices* Find(std::uint32_t AOriginal) const;
    bool ContainsKey(std::uint32_t AOriginal) const { return Find(AOriginal) != nullptr; }
    std::int32_t Count() const { return static_cast<std::int32_t>(FEntries.size()); }
    void Clear();
    void Reserve(std::size_t ACount);
    std::int64_t GetSize() const;

    // Entries in ascending key order.
    const std::vector<const TEntry*>& Sorted() const;
    class const_iterator {
    public:
        using value_type = std::pair<std::uint32_t, const TIndices&>;
        explicit const_iterator(std::vector<const TEntry*>::const_iterator AIt) : FIt(AIt) {}
        value_type operator*() const { return {(*FIt)->Key, (*FIt)->Indices}; }
        const_iterator& operator++() { ++FIt; return *this; }
        bool operator!=(const const_iterator& B) const { return FIt != B.FIt; }
        bool operator==(const const_iterator& B) const { return FIt == B.FIt; }
    private:
        std::vector<const TEntry*>::const_iterator FIt;
    };
    const_iterator begin() const { return const_iterator(Sorted().begin()); }
    const_iterator end() const { return const_iterator(Sorted().end()); }

private:
    std::int32_t FindSlot(std::uint32_t AKey) const;
    TEntry& Insert(std::uint32_t AKey);
    void Rehash(std::size_t ASlots);

    std::vector<TEntry> FEntries;
    std::vector<std::int32_t> FSlots; // entry number or -1
    mutable std::vector<const TEntry*> FSorted;
    mutable bool FSortedValid = false;
};

} // namespace velodra
