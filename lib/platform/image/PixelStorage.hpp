#pragma once
// The bytes of a bitmap: one block from the C heap. A decoder that allocates its output with
// std::malloc hands that block to the bitmap as it is, and a large zeroed block comes from the
// system already zero, without a pass over it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace velodra {

class TPixelStorage {
public:
    TPixelStorage() = default;
    // ASize zero bytes; raises std::bad_alloc when the memory is not there.
    explicit TPixelStorage(std::size_t ASize);
    // Takes ownership of ABlock, ASize bytes allocated with std::malloc (or null for none).
    static TPixelStorage Adopt(void* ABlock, std::size_t ASize) noexcept;

    TPixelStorage(const TPixelStorage& AOther);
    TPixelStorage& operator=(const TPixelStorage& AOther);
    TPixelStorage(TPixelStorage&&) noexcept = default;
    TPixelStorage& operator=(TPixelStorage&&) noexcept = default;

    std::uint8_t* data() { return FBlock.get(); }
    const std::uint8_t* data() const { return FBlock.get(); }
    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    std::uint8_t& operator[](std::size_t AIndex) { return FBlock.get()[AIndex]; }
    const std::uint8_t& operator[](std::size_t AIndex) const { return FBlock.get()[AIndex]; }
    operator std::span<const std::uint8_t>() const { return {FBlock.get(), FSize}; }
    void swap(TPixelStorage& AOther) noexcept;

private:
    struct TFree {
        void operator()(std::uint8_t* ABlock) const { std::free(ABlock); }
    };
    std::unique_ptr<std::uint8_t, TFree> FBlock;
    std::size_t FSize = 0;
};

} // namespace velodra
