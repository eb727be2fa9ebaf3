/*
 * Maps polygon corners to vertex numbers through an open-addressing hash table of fixed-size keys.
 * MakeKey copies a corner's indices into a zeroed TKey, and Hash mixes its fields into 64 bits.
 * Probe then steps linearly from the slot chosen by the hash's high half until it reaches the
 * matching key or the first free slot. Remember stores the vertex plus one, so that 0 marks a free
 * slot, and doubles the table to keep it at most half full, which ensures Probe always meets a
 * free slot.
 */
#include "defs/CornerMemo.hpp"

#include <algorithm>
#include <cstring>

namespace velodra {

namespace {

// Each step adds AValue, a fixed odd constant and shifts of the running hash, then multiplies to
// carry low bits upward.
constexpr std::uint64_t Mix(std::uint64_t AHash, std::uint64_t AValue) {
    AHash ^= AValue + 0x9E3779B97F4A7C15ull + (AHash << 6) + (AHash >> 2);
    return AHash * 0xFF51AFD7ED558CCDull;
}

} // namespace

void TCornerMemo::Reset(std::size_t ACorners) {
    std::size_t slots = 0;
    // The size is a power of two, at least 1024 and at least twice ACorners: 300 corners give 1024
    // slots, 600 give 2048. Zero corners leave the table empty.
    if (ACorners > 0) {
        slots = 1024;
        while (slots < 2 * ACorners) slots *= 2;
    }
    FSlots.assign(slots, TSlot{});
    FUsed = 0;
}

void TCornerMemo::Forget() {
    // The fill is skipped when nothing has been stored since the last reset.
    if (FUsed == 0) return;
    std::fill(FSlots.begin(), FSlots.end(), TSlot{});
    FUsed = 0;
}

bool TCornerMemo::MakeKey(const TVertexID& ACorner, TKey& AKey) {
    // Keys hold at most two texture and two colour indices, so other corners are never remembered
    // and Find returns -1 for them.
    if (ACorner.Textures.Count < 0 || ACorner.Textures.Count > 2 || ACorner.Colors.Count < 0 || ACorner.Colors.Count > 2)
        return false;
    std::memset(&AKey, 0, sizeof(AKey)); // padding too: keys are compared field by field, hashed by value
    AKey.Position = ACorner.Position;
    AKey.Normal = ACorner.Normal;
    AKey.Binormal = ACorner.Binormal;
    AKey.Tangent = ACorner.Tangent;
    AKey.SmoothGroup = ACorner.SmoothGroup;
    AKey.TextureCount = ACorner.Textures.Count;
    AKey.ColorCount = ACorner.Colors.Count;
    for (int s = 0; s < AKey.TextureCount; ++s) AKey.Textures[s] = ACorner.Textures.Indices[static_cast<std::size_t>(s)];
    for (int s = 0; s < AKey.ColorCount; ++s) AKey.Colors[s] = ACorner.Colors.Indices[static_cast<std::size_t>(s)];
    return true;
}

// Two 32-bit fields are packed into each 64-bit Mix step; unused texture and colour entries were
// zeroed by MakeKey, so they hash alike.
std::uint64_t TCornerMemo::Hash(const TKey& AKey) {
    std::uint64_t h = Mix(0, static_cast<std::uint32_t>(AKey.Position));
    h = Mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(AKey.Normal)) << 32) |
                   static_cast<std::uint32_t>(AKey.Textures[0]));
    h = Mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(AKey.Binormal)) << 32) |
                   static_cast<std::uint32_t>(AKey.Tangent));
    h = Mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(AKey.Textures[1])) << 32) |
                   static_cast<std::uint32_t>(AKey.SmoothGroup));
    h = Mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(AKey.Colors[0])) << 32) |
                   static_cast<std::uint32_t>(AKey.Colors[1]));
    return Mix(h, static_cast<std::uint64_t>(AKey.TextureCount) << 8 | static_cast<std::uint8_t>(AKey.ColorCount));
}

const TCornerMemo::TSlot* TCornerMemo::Probe(const TKey& AKey, std::uint64_t AHash) const {
    const std::size_t mask = FSlots.size() - 1;
    // The high bits of the multiply are the best mixed.
    for (std::size_t slot = static_cast<std::size_t>(AHash >> 32) & mask;; slot = (slot + 1) & mask) {
        const TSlot& s = FSlots[slot];
        if (s.VertexPlusOne == 0 || s.Key == AKey) return &s;
    }
}

std::int64_t TCornerMemo::Find(const TVertexID& ACorner) const {
    TKey key;
    if (FSlots.empty() || !MakeKey(ACorner, key)) return -1;
    const TSlot* slot = Probe(key, Hash(key));
    // -1 covers both a corner that was never remembered and one that MakeKey rejects.
    return slot->VertexPlusOne == 0 ? -1 : static_cast<std::int64_t>(slot->VertexPlusOne) - 1;
}

void TCornerMemo::Remember(const TVertexID& ACorner, std::uint32_t AVertex) {
    TKey key;
    if (!MakeKey(ACorner, key)) return;
    if (FSlots.empty()) Reset(1);
    // Growing before the probe keeps used slots at or below half: with 1024 slots, storing the
    // 513th key doubles the table first.
    if ((FUsed + 1) * 2 > FSlots.size()) Grow();
    auto* slot = const_cast<TSlot*>(Probe(key, Hash(key)));
    // An existing key keeps FUsed unchanged and only has its vertex overwritten.
    if (slot->VertexPlusOne == 0) ++FUsed;
    *slot = {key, AVertex + 1};
}

void TCornerMemo::Grow() {
    // An empty table of twice the size is swapped in, and old entries are probed in again because
    // their slot depends on the mask; FUsed is unchanged.
    std::vector<TSlot> old(FSlots.size() * 2);
    old.swap(FSlots);
    for (const TSlot& s : old) {
        if (s.VertexPlusOne == 0) continue;
        *const_cast<TSlot*>(Probe(s.Key, Hash(s.Key))) = s;
    }
}

} // namespace velodra
