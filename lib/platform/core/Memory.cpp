#include "platform/core/Memory.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void StreamCopy(void* ADest, const void* ASource, std::size_t ASize) {
    auto* out = static_cast<std::uint8_t*>(ADest);
    const auto* in = static_cast<const std::uint8_t*>(ASource);
#if defined(__SSE2__)
    // Streaming stores take 16-byte aligned addresses: plain ones up to the first boundary.
    const std::size_t head = std::min<std::size_t>(ASize, (16 - (reinterpret_cast<std::uintptr_t>(out) & 15)) & 15);
    std::memcpy(out, in, head);
    std::size_t done = head;
    for (; done + 64 <= ASize; done += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + done), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + 48), d);
    }
    for (; done + 16 <= ASize; done += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + done), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done)));
    std::memcpy(out + done, in + done, ASize - done);
    // Streaming stores are ordered with nothing else until fenced.
    _mm_sfence();
#else
    std::memcpy(out, in, ASize);
#endif
}

} // namespace velodra
