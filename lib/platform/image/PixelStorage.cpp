/*
 * Owns one C-heap block and its size, freed with std::free. FSize is set only after the block
 * exists, so a null start or a failed allocation leaves an empty object.
 */
#include "platform/image/PixelStorage.hpp"

#include <cstring>
#include <new>
#include <utility>

namespace velodra {

TPixelStorage::TPixelStorage(std::size_t ASize) {
    if (ASize == 0) return;
    FBlock.reset(static_cast<std::uint8_t*>(std::calloc(ASize, 1)));
    if (!FBlock) throw std::bad_alloc();
    FSize = ASize;
}

TPixelStorage TPixelStorage::Adopt(void* ABlock, std::size_t ASize) noexcept {
    TPixelStorage storage;
    storage.FBlock.reset(static_cast<std::uint8_t*>(ABlock));
    storage.FSize = ABlock ? ASize : 0;
    return storage;
}

TPixelStorage::TPixelStorage(const TPixelStorage& AOther) {
    if (AOther.empty()) return;
    FBlock.reset(static_cast<std::uint8_t*>(std::malloc(AOther.FSize)));
    if (!FBlock) throw std::bad_alloc();
    std::memcpy(FBlock.get(), AOther.data(), AOther.FSize);
    FSize = AOther.FSize;
}

TPixelStorage& TPixelStorage::operator=(const TPixelStorage& AOther) {
    if (this != &AOther) {
        // Copy then swap: if the copy throws, this object is untouched, and the old block is freed
        // with the copy.
        TPixelStorage copy(AOther);
        swap(copy);
    }
    return *this;
}

void TPixelStorage::swap(TPixelStorage& AOther) noexcept {
    FBlock.swap(AOther.FBlock);
    std::swap(FSize, AOther.FSize);
}

} // namespace velodra
