#pragma once
// Key lists of key-frame animations. A TKey marks a point of the timeline by its Key, a normalized
// time (0 = start, 1 = end); subclasses carry the value of their kind. TKeys owns its keys and makes
// every new one of its item class, so one list type serves every kind of value.
#include "platform/comp/Object.hpp"

#include <memory>
#include <vector>

namespace velodra {

class TKey : public TObject {
    VELODRA_CLASS(TKey, TObject)
public:
    float Key = 0.0f;
};

class TKeys {
public:
    // Makes one key of the list's item class.
    using TItemClass = std::unique_ptr<TKey> (*)();
    template <class K> static std::unique_ptr<TKey> ItemClassOf() { return std::make_unique<K>(); }

    // Exception for a nullptr item class.
    explicit TKeys(TItemClass AItemClass = &ItemClassOf<TKey>);
    TKeys(const TKeys&) = delete;
    TKeys& operator=(const TKeys&) = delete;

    // A new key of the item class, appended.
    TKey& Add();
    int Count() const { return static_cast<int>(FKeys.size()); }
    // EArgumentOutOfRangeException for an index outside 0 .. Count-1.
    TKey& Items(int AIndex) const;
    void Delete(int AIndex);
    void Clear() { FKeys.clear(); }

    // The pair of neighbouring keys around ATime: the first i (in list order) with
    // Key(i) <= ATime <= Key(i + 1). False, with both left nullptr, for fewer than two keys or a
    // time outside every pair.
    bool FindKeys(float ATime, TKey*& AKey1, TKey*& AKey2) const;

private:
    TItemClass FItemClass;
    std::vector<std::unique_ptr<TKey>> FKeys;
};

} // namespace velodra
