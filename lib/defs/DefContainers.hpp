#pragma once
// Containers the definition layer uses: an owning list (frees its items on removal and when it is
// freed) and an insertion-ordered owning dictionary (frees a value when it is removed).
#include "platform/core/Exceptions.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velodra {

template <typename T> class TObjectList {
public:
    explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
    ~TObjectList() { Clear(); }
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;

    bool OwnsObjects() const { return FOwnsObjects; }
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    T* operator[](std::int32_t AIndex) const { return Item(AIndex); }
    T* Item(std::int32_t AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) {
            throw EArgumentOutOfRangeException("list index " + std::to_string(AIndex) + " out of bounds (" +
                                               std::to_string(Count()) + ")");
        }
        return FItems[static_cast<std::size_t>(AIndex)];
    }
    std::int32_t IndexOf(const T* AItem) const {
        const auto it = std::find(FItems.begin(), FItems.end(), AItem);
        return it == FItems.end() ? -1 : static_cast<std::int32_t>(it - FItems.begin());
    }
    bool Contains(const T* AItem) const { return IndexOf(AItem) >= 0; }
    // Appends and returns the new index; the list takes ownership when it owns its objects.
    std::int32_t Add(T* AItem) {
        FItems.push_back(AItem);
        return Count() - 1;
    }
    // Removes the item (freeing it when owning); returns its former index or -1.
    std::int32_t Remove(T* AItem) {
        const std::int32_t index = IndexOf(AItem);
        if (index >= 0) Delete(index);
        return index;
    }
    void Delete(std::int32_t AIndex) {
        T* item = Item(AIndex);
        FItems.erase(FItems.begin() + AIndex);
        if (FOwnsObjects) delete item;
    }
    // Removes without freeing; nullptr when absent.
    T* Extract(T* AItem) {
        const std::int32_t index = IndexOf(AItem);
        if (index < 0) return nullptr;
        FItems.erase(FItems.begin() + index);
        return AItem;
    }
    void Clear() {
        // Items are detached before they are freed, so a destructor that looks at the list sees a
        // consistent state.
        std::vector<T*> items;
        items.swap(FItems);
        if (FOwnsObjects) {
            for (T* item : items) delete item;
        }
    }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    const std::vector<T*>& Items() const { return FItems; }
    std::size_t Capacity() const { return FItems.capacity(); }

private:
    std::vector<T*> FItems;
    bool FOwnsObjects;
};

// String-keyed dictionary in insertion order. With AOwnsValues, removing an entry (or freeing the
// dictionary) frees its value. Adding a key that exists raises EListError.
template <typename T> class TObjectDictionary {
public:
    explicit TObjectDictionary(bool AOwnsValues = true) : FOwnsValues(AOwnsValues) {}
    ~TObjectDictionary() { Clear(); }
    TObjectDictionary(const TObjectDictionary&) = delete;
    TObjectDictionary& operator=(const TObjectDictionary&) = delete;

    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    bool ContainsKey(const std::string& AKey) const { return Find(AKey) != FItems.end(); }
    void Add(const std::string& AKey, T* AValue) {
        if (ContainsKey(AKey)) throw EListError("Duplicates not allowed: \"" + AKey + "\"");
        FItems.emplace_back(AKey, AValue);
    }
    // nullptr when absent.
    T* TryGetValue(const std::string& AKey) const {
        const auto it = Find(AKey);
        return it == FItems.end() ? nullptr : it->second;
    }
    // Raises EKeyNotFound when absent.
    T* Items(const std::string& AKey) const {
        const auto it = Find(AKey);
        if (it == FItems.end()) throw EKeyNotFound("Item not found: \"" + AKey + "\"");
        return it->second;
    }
    void Remove(const std::string& AKey) {
        const auto it = Find(AKey);
        if (it == FItems.end()) return;
        T* value = it->second;
        FItems.erase(it);
        if (FOwnsValues) delete value;
    }
    // Removes without freeing; nullptr when absent.
    T* ExtractValue(const std::string& AKey) {
        const auto it = Find(AKey);
        if (it == FItems.end()) return nullptr;
        T* value = it->second;
        FItems.erase(it);
        return value;
    }
    void Clear() {
        std::vector<std::pair<std::string, T*>> items;
        items.swap(FItems);
        if (FOwnsValues) {
            for (auto& entry : items) delete entry.second;
        }
    }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    auto Find(const std::string& AKey) const {
        return std::find_if(FItems.begin(), FItems.end(), [&](const auto& e) { return e.first == AKey; });
    }
    std::vector<std::pair<std::string, T*>> FItems;
    bool FOwnsValues;
};

} // namespace velodra
