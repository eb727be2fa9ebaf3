// libFuzzer's entry for one target, chosen when the program is built (VELODRA_FUZZ_TARGET).
#include "FuzzTargets.hpp"

#include "platform/core/Log.hpp"

#include <cstdio>
#include <cstdlib>

namespace {

const velodra::fuzz::TFuzzTarget* Target() {
    static const velodra::fuzz::TFuzzTarget* target = [] {
        const auto* found = velodra::fuzz::FindFuzzTarget(VELODRA_FUZZ_TARGET);
        if (found == nullptr) {
            std::fprintf(stderr, "no fuzz target named \"%s\" in FuzzTargets.cpp\n", VELODRA_FUZZ_TARGET);
            std::abort();
        }
        return found;
    }();
    return target;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Loaders log what they tolerate (weights out of range, missing textures); millions of such lines
    // would bury libFuzzer's report and slow every run.
    velodra::SetDebugLogSink([](const std::string&) {});
    Target();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    Target()->Run({AData, ASize});
    return 0;
}
