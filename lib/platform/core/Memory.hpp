#pragma once
// Large buffers and the pages behind them. On Linux every 4 KB page of fresh memory costs a fault
// when it is first written; filling a buffer of hundreds of megabytes (a model file's payload, its
// vertex arrays) took longer in those faults than in copying the bytes. Backed by 2 MB pages, such
// a buffer takes 512 times fewer faults.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace velodra {

// Buffers from this size on are worth the advice.
constexpr std::size_t LargeBufferBytes = std::size_t{8} << 20;

// Asks the system to back the whole 2 MB pages inside [AData, AData + ASize) with large pages once
// they are first written. Advice only: nothing changes where the system does not offer it.
void AdviseLargePages(void* AData, std::size_t ASize);

// Reserve and resize for contiguous containers (std::string, std::vector): when the new size is
// large and needs fresh storage, the storage is advised before anything is written to it, and a
// resize (which writes every byte) maps its pages up front.
template <typename TContainer>
void ReserveLarge(TContainer& AContainer, std::size_t ASize) {
    if (ASize <= AContainer.capacity()) return;
    AContainer.reserve(ASize);
    // The threshold is in bytes, the size in elements.
    const std::size_t bytes = AContainer.capacity() * sizeof(*AContainer.data());
    if (bytes >= LargeBufferBytes) AdviseLargePages(AContainer.data(), bytes);
}

// Maps every page of [AData, AData + ASize) writable in one call instead of one fault per page.
// Where large pages are not granted (not offered, memory fragmented) a buffer of hundreds of
// megabytes otherwise takes tens of thousands of faults, whose cost varies from machine to machine
// (a virtual machine pays for each one twice). Only for ranges about to be written whole.
void PopulatePages(void* AData, std::size_t ASize);

// Copies ASize bytes to memory that will not be read again soon (an import's vertex arrays, on
// their way to the GPU), with stores that bypass the caches where the processor has them: a store
// to a line not in the cache otherwise reads the line from memory first, a third more traffic for
// output the size of the caches. The bytes are visible to other threads once it returns.
void StreamCopy(void* ADest, const void* ASource, std::size_t ASize);

// An allocator whose containers leave new elements uninitialized on resize (default-initialized:
// nothing is written for trivial types). For storage whose users write every byte themselves: a
// plain vector's resize writes each new byte once more, and on fresh pages zeroes what the system
// has just zeroed.
template <typename T>
struct TForOverwriteAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = TForOverwriteAllocator<U>;
    };
    TForOverwriteAllocator() = default;
    template <typename U>
    TForOverwriteAllocator(const TForOverwriteAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* AAt) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(AAt)) U;
    }
    template <typename U, typename... TArgs>
    void construct(U* AAt, TArgs&&... AArgs) {
        ::new (static_cast<void*>(AAt)) U(std::forward<TArgs>(AArgs)...);
    }
};

// Bytes whose resize leaves new ones as memory had them (see TForOverwriteAllocator).
// A vector whose resize leaves new elements for the caller to write.
template <typename T>
using TOverwriteVector = std::vector<T, TForOverwriteAllocator<T>>;

using TByteStorage = TOverwriteVector<std::uint8_t>;

template <typename TContainer>
void ResizeLarge(TContainer& AContainer, std::size_t ASize) {
    const bool fresh = ASize > AContainer.capacity();
    ReserveLarge(AContainer, ASize);
    const std::size_t bytes = ASize * sizeof(*AContainer.data());
    if (fresh && bytes >= LargeBufferBytes) PopulatePages(AContainer.data(), bytes);
    AContainer.resize(ASize);
}

} // namespace velodra
