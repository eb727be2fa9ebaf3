#pragma once
// Counts the allocations of the test thread through the address sanitizer's hooks (builds without
// the sanitizer cannot count: AllocationCountAvailable is false there and tests skip).
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELODRA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELODRA_TEST_ASAN 1
#endif
#ifdef VELODRA_TEST_ASAN
// Declared here: g++ ships no header for them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*AMallocHook)(const volatile void*, std::size_t),
                                                          void (*AFreeHook)(const volatile void*));
#endif

namespace velodra::test {

#ifdef VELODRA_TEST_ASAN
constexpr bool AllocationCountAvailable = true;
#else
constexpr bool AllocationCountAvailable = false;
#endif

// Counts while it lives: Count() allocations made by this thread since it was made. Installed()
// says whether the hooks are in place (a count without them is always 0).
class TAllocationCount {
public:
    TAllocationCount() : FInstalled(Install()) {
        State().Allocations = 0;
        State().Counting = true;
    }
    ~TAllocationCount() { State().Counting = false; }
    TAllocationCount(const TAllocationCount&) = delete;
    TAllocationCount& operator=(const TAllocationCount&) = delete;

    bool Installed() const { return FInstalled; }
    int Count() const { return State().Allocations; }

private:
    struct TState {
        bool Counting = false;
        int Allocations = 0;
    };
    static TState& State() {
        thread_local TState state;
        return state;
    }
    static bool Install() {
#ifdef VELODRA_TEST_ASAN
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(
            [](const volatile void*, std::size_t) {
                if (State().Counting) ++State().Allocations;
            },
            [](const volatile void*) {}) != 0;
        return installed;
#else
        return false;
#endif
    }

    bool FInstalled;
};

} // namespace velodra::test
