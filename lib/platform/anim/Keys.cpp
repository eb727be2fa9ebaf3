/*
 * Keeps an owned, ordered list of keys made by the item-class factory. It offers checked access by
 * index and a linear search for the pair of keys around a time.
 */
#include "platform/anim/Keys.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TKey, "Platform.Animation")

TKeys::TKeys(TItemClass AItemClass) : FItemClass(AItemClass) {
    if (!FItemClass) throw Exception("a key list needs an item class");
}

TKey& TKeys::Add() {
    std::unique_ptr<TKey> key = FItemClass();
    if (!key) throw Exception("the item class of a key list made no key");
    FKeys.push_back(std::move(key));
    return *FKeys.back();
}

TKey& TKeys::Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) {
        throw EArgumentOutOfRangeException(Format("key index %d out of range (%d keys)", AIndex, Count()));
    }
    return *FKeys[static_cast<std::size_t>(AIndex)];
}

void TKeys::Delete(int AIndex) {
    // Items throws for a bad index before erase can run with it.
    Items(AIndex); // the range check
    FKeys.erase(FKeys.begin() + AIndex);
}

bool TKeys::FindKeys(float ATime, TKey*& AKey1, TKey*& AKey2) const {
    AKey1 = nullptr;
    AKey2 = nullptr;
    // Key order is not checked, and the scan takes the first pair that brackets ATime. With keys
    // 0, 0.5 and 1, a time of 0.5 returns the pair 0 and 0.5.
    for (std::size_t i = 0; i + 1 < FKeys.size(); ++i) {
        if (FKeys[i]->Key <= ATime && ATime <= FKeys[i + 1]->Key) {
            AKey1 = FKeys[i].get();
            AKey2 = FKeys[i + 1].get();
            return true;
        }
    }
    return false;
}

} // namespace velodra
