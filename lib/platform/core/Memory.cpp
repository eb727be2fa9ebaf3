#include "platform/core/Memory.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velodra {

void AdviseLargePages(void* AData, std::size_t ASize) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t LargePage = std::uintptr_t{2} << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(AData);
    const std::uintptr_t begin = (first + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t end = (first + ASize) & ~(LargePage - 1);
    // Refused advice (no transparent huge pages in this kernel) leaves small pages, which work.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)AData;
    (void)ASize;
#endif
}

} // namespace velodra
