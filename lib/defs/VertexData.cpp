/*
 * Maps each source vertex number to the list of assembled vertex numbers made from it. Entries sit
 * in FEntries in insertion order, and FSlots is an open-addressed table with linear probing whose
 * slots hold entry numbers or -1. Every insertion goes through Insert, which keeps the table at
 * most half full so probing always reaches an empty slot. Sorted builds a key-ordered view of
 * entry pointers on demand, and any insertion or clear drops that view until it is next asked for.
 */
#include "defs/VertexData.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Memory.hpp"

#include <algorithm>
#include <string>

namespace velodra {

namespace {
// Runs of 16 consecutive keys share one cache line of slots, and the runs are scattered: meshes
// visit their source vertices mostly in order, so most lookups hit a line read just before.
std::size_t SlotOf(std::uint32_t AKey, std::size_t AMask) {
    // Keys 32..47 all give run 2, so they share the high part of the slot and differ only in the
    // low four bits (key 35 lands at offset 3 of that run).
    const std::uint32_t run = AKey >> 4;
    const std::uint32_t scattered = (run * 0x9E3779B1u) ^ (run >> 16);
    // AMask is table size minus one for a power-of-two table of at least 16 slots, so the low four
    // key bits always survive the mask.
    return ((static_cast<std::size_t>(scattered) << 4) | (AKey & 15u)) & AMask;
}
} // namespace

// Returns the slot holding AKey, or the first empty slot on its probe path where AKey would go; -1
// only when no table exists yet.
std::int32_t TVertexIndexMap::FindSlot(std::uint32_t AKey) const {
    if (FSlots.empty()) return -1;
    const std::size_t mask = FSlots.size() - 1;
    // This loop ends because Insert and Reserve keep at least half the slots empty.
    for (std::size_t slot = SlotOf(AKey, mask);; slot = (slot + 1) & mask) {
        const std::int32_t entry = FSlots[slot];
        // A negative entry marks an empty slot, so the search for a missing key stops there.
        if (entry < 0 || FEntries[static_cast<std::size_t>(entry)].Key == AKey) return static_cast<std::int32_t>(slot);
    }
}

// ASlots must be a power of two, since the mask and probe wrap rely on it; entries keep their
// numbers and only the slots are rebuilt.
void TVertexIndexMap::Rehash(std::size_t ASlots) {
    FSlots.clear();
    ReserveLarge(FSlots, ASlots);
    FSlots.assign(ASlots, -1);
    const std::size_t mask = ASlots - 1;
    for (std::size_t e = 0; e < FEntries.size(); ++e) {
        std::size_t slot = SlotOf(FEntries[e].Key, mask);
        while (FSlots[slot] >= 0) slot = (slot + 1) & mask;
        FSlots[slot] = static_cast<std::int32_t>(e);
    }
}

// Example: ACount 20 doubles slots from 16 to 64, the first power of two at least 40; the table
// never shrinks here.
void TVertexIndexMap::Reserve(std::size_t ACount) {
    ReserveLarge(FEntries, ACount);
    std::size_t slots = 16;
    while (slots < 2 * ACount) slots *= 2;
    if (slots > FSlots.size()) Rehash(slots);
}

// Callers check for duplicates first; this only places a new key.
TVertexIndexMap::TEntry& TVertexIndexMap::Insert(std::uint32_t AKey) {
    // Grows before the key is placed so the half-full rule holds after it: with 8 entries in 16
    // slots, the ninth gives 18 > 16 and doubles to 32.
    if (2 * (FEntries.size() + 1) > FSlots.size()) Rehash(std::max<std::size_t>(16, FSlots.size() * 2));
    // Probes after any rehash, because the rehash moves slots.
    const std::int32_t slot = FindSlot(AKey);
    FSlots[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(FEntries.size());
    FEntries.push_back({AKey, {}});
    // A new entry, and a possible move of FEntries when it grows, leave the cached pointers in
    // FSorted stale.
    FSortedValid = false;
    return FEntries.back();
}

void TVertexIndexMap::AddIndex(std::uint32_t AOriginal, std::uint32_t ACurrent) {
    const std::int32_t slot = FindSlot(AOriginal);
    // slot is -1 only for an empty table, in which case Insert creates it.
    TEntry* entry = (slot >= 0 && FSlots[static_cast<std::size_t>(slot)] >= 0)
                        ? &FEntries[static_cast<std::size_t>(FSlots[static_cast<std::size_t>(slot)])]
                        : &Insert(AOriginal);
    // A linear scan keeps each vertex number once per key.
    for (std::uint32_t v : entry->Indices) {
        if (v == ACurrent) return;
    }
    entry->Indices.push_back(ACurrent);
}

void TVertexIndexMap::Add(std::uint32_t AOriginal, const TIndices& AIndices) {
    // The duplicate check runs before Insert, so a throw leaves the map unchanged.
    if (ContainsKey(AOriginal)) {
        throw EListError("Duplicates not allowed: vertex index map entry " + std::to_string(AOriginal));
    }
    Insert(AOriginal).Indices = AIndices;
}

void TVertexIndexMap::Assign(const TVertexIndexMap& AMap) {
    if (&AMap == this) return;
    FEntries = AMap.FEntries;
    // Slots can be copied as they are, since entry numbers match the copied FEntries; FSorted
    // would point into AMap's entries, so it is rebuilt on demand instead.
    FSlots = AMap.FSlots;
    FSortedValid = false;
}

void TVertexIndexMap::AddWithOffset(const TVertexIndexMap& AMap, std::uint32_t AOffset) {
    // Every key is checked before anything is inserted, so a duplicate leaves this map unchanged.
    for (const TEntry& entry : AMap.FEntries) {
        if (ContainsKey(entry.Key)) {
            throw EListError("Duplicates not allowed: vertex index map entry " + std::to_string(entry.Key));
        }
    }
    // After this one reservation, none of the Inserts below need to rehash.
    Reserve(FEntries.size() + AMap.FEntries.size());
    for (const TEntry& entry : AMap.FEntries) {
        TIndices shifted = entry.Indices;
        // The unsigned addition wraps modulo 2^32 on overflow.
        for (std::size_t i = 0; i < shifted.size(); ++i) shifted[i] += AOffset;
        Insert(entry.Key).Indices = shifted;
    }
}

const TVertexIndexMap::TIndices* TVertexIndexMap::Find(std::uint32_t AOriginal) const {
    const std::int32_t slot = FindSlot(AOriginal);
    // A negative slot means no table; a negative entry means the key is absent.
    if (slot < 0 || FSlots[static_cast<std::size_t>(slot)] < 0) return nullptr;
    return &FEntries[static_cast<std::size_t>(FSlots[static_cast<std::size_t>(slot)])].Indices;
}

// Copies the indices into AIndices, which is left untouched when the key is missing.
bool TVertexIndexMap::TryGetValue(std::uint32_t AOriginal, TIndices& AIndices) const {
    const TIndices* found = Find(AOriginal);
    if (!found) return false;
    AIndices = *found;
    return true;
}

void TVertexIndexMap::Clear() {
    FEntries.clear();
    // With no slots, the next FindSlot returns -1 and the next Insert builds a 16-slot table.
    FSlots.clear();
    FSorted.clear();
    FSortedValid = false;
}

// The pointers stay valid until the next Insert or Clear; Rehash does not move entries.
const std::vector<const TVertexIndexMap::TEntry*>& TVertexIndexMap::Sorted() const {
    if (!FSortedValid) {
        FSorted.clear();
        FSorted.reserve(FEntries.size());
        for (const TEntry& entry : FEntries) FSorted.push_back(&entry);
        std::sort(FSorted.begin(), FSorted.end(), [](const TEntry* a, const TEntry* b) { return a->Key < b->Key; });
        FSortedValid = true;
    }
    return FSorted;
}

std::int64_t TVertexIndexMap::GetSize() const {
    std::int64_t size = static_cast<std::int64_t>(sizeof(TVertexIndexMap) + FEntries.capacity() * sizeof(TEntry) +
                                                  FSlots.capacity() * sizeof(std::int32_t));
    for (const TEntry& entry : FEntries) {
        // Only indices beyond the four kept inline are counted as extra heap bytes: an entry with
        // 6 indices adds 2 * 4 bytes.
        if (entry.Indices.size() > 4) size += static_cast<std::int64_t>((entry.Indices.size() - 4) * sizeof(std::uint32_t));
    }
    return size;
}

} // namespace velodra
