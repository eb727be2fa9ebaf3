#include "platform/core/Memory.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velodra {

namespace {

// Gives AAdvice for the whole pages of APageSize inside [AData, AData + ASize). Refused advice (a
// kernel without the feature) changes nothing that matters: the pages still work.
[[maybe_unused]] void AdviseWholePages(void* AData, std::size_t ASize, std::uintptr_t APageSize, int AAdvice) {
#if defined(__linux__)
    const auto first = reinterpret_cast<std::uintptr_t>(AData);
    const std::uintptr_t begin = (first + APageSize - 1) & ~(APageSize - 1);
    const std::uintptr_t end = (first + ASize) & ~(APageSize - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, AAdvice);
#else
    (void)AData, (void)ASize, (void)APageSize, (void)AAdvice;
#endif
}

} // namespace

void AdviseLargePages(void* AData, std::size_t ASize) {
#if defined(MADV_HUGEPAGE)
    AdviseWholePages(AData, ASize, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
#else
    (void)AData, (void)ASize;
#endif
}

void PopulatePages(void* AData, std::size_t ASize) {
#if defined(MADV_POPULATE_WRITE)
    AdviseWholePages(AData, ASize, 4096, MADV_POPULATE_WRITE);
#else
    (void)AData, (void)ASize;
#endif
}

} // namespace velodra
