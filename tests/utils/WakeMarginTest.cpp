// The wake margin: how early a sleeping timer asks to be woken before its deadline.
#include "utils/WakeMargin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velodra::test {

namespace {

constexpr std::int64_t Ms = TStopwatch::TicksPerMillisecond;
constexpr std::int64_t Us = Ms / 1000;

struct TMarginCase {
    const char* Name;
    std::vector<std::int64_t> Lateness; // of the wakes seen, in order
    std::int64_t AtLeast, AtMost;       // the margin afterwards
};

class WakeMargin : public ::testing::TestWithParam<TMarginCase> {};

} // namespace

TEST_P(WakeMargin, FollowsTheLatenessOfTheWakesSeen) {
    TWakeMargin margin;
    for (const std::int64_t late : GetParam().Lateness) margin.Observe(late);
    EXPECT_GE(margin.Ticks(), GetParam().AtLeast);
    EXPECT_LE(margin.Ticks(), GetParam().AtMost);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WakeMargin,
    ::testing::Values(
        // Nothing known yet: the cautious cap.
        TMarginCase{"Initially", {}, 2 * Ms, 2 * Ms},
        // One punctual wake takes only a step down.
        TMarginCase{"OnePunctualWake", {60 * Us}, 1800 * Us, 2 * Ms - 1},
        // A quiet machine: the margin ends just above the latency, so the spin stays short.
        TMarginCase{"ManyPunctualWakes", std::vector<std::int64_t>(300, 60 * Us), 310 * Us, 310 * Us},
        // Waking early (or exactly on time) never takes it below the floor.
        TMarginCase{"EarlyWakes", std::vector<std::int64_t>(300, -5 * Ms), TWakeMargin::MinTicks, TWakeMargin::MinTicks},
        // One late wake among punctual ones raises the margin at once to cover it.
        TMarginCase{"LateAfterPunctual", [] {
                        std::vector<std::int64_t> l(300, 60 * Us);
                        l.push_back(1200 * Us);
                        return l;
                    }(), 1450 * Us, 1450 * Us},
        // However late the scheduler is, the spin never grows past the cap.
        TMarginCase{"VeryLate", {60 * Us, 30 * Ms}, 2 * Ms, 2 * Ms}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace velodra::test
