/*
 * Tests the per-step arithmetic of impulse motion. SpendImpulse cuts the stored impulse to the
 * limit, takes off the amount it spends, and returns the current value moved, wrapped and clamped
 * to the range. The table covers ordinary steps plus settings mended when they are negative, not a
 * number, infinite or given the wrong way round. ImpulseDue reports whether an impulse reaches a
 * threshold and drops one that is not a number.
 */
#include "environment/SmoothCameraMotion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velodra {
namespace {

// NaN and Inf feed deliberately broken settings and inputs into the mended-settings cases.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// The rotation's settings with the defaults: limit 75, damping 1.5, range [0, 360], wrapping.
TImpulseMotion Rotation(float AFactor) { return {75.0f, 1.5f, AFactor, 0.0f, 360.0f, true}; }

// One step: the impulse before, the motion settings and current value, and the impulse left and
// value returned afterwards.
struct TStepCase {
    const char* Name;
    float Impulse;
    TImpulseMotion Motion;
    float Current;
    float ExpectedImpulse;
    float ExpectedResult;
};

void PrintTo(const TStepCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class ImpulseStep : public testing::TestWithParam<TStepCase> {};

// Example, CutToTheLimitFirst: 100 is cut to 75, then ln 75 × 1.5 = 6.476 is spent, leaving
// 68.524. The value moves by sqrt 6.476 = 2.545, from 10 to 12.545. In MinusThirtyWrapsTo330 the
// factor makes the move exactly -30, so 0 wraps to 330.
TEST_P(ImpulseStep, SpendsTheImpulseAndMovesTheValue) {
    const TStepCase& c = GetParam();
    // SpendImpulse changes the impulse through its reference, so a copy of the case value is
    // passed.
    float impulse = c.Impulse;
    const float result = SpendImpulse(impulse, c.Motion, c.Current);
    // The impulse has a tighter tolerance than the result, because the result adds a square root
    // and a factor on top of the logarithm.
    EXPECT_NEAR(impulse, c.ExpectedImpulse, 1e-4f);
    EXPECT_NEAR(result, c.ExpectedResult, 1e-3f);
}

// E = s x ln|I| x D after the limit; the value moves by s x K x sqrt|E|.
// ln 75 x 1.5 = 6.476249, sqrt = 2.544848; ln 10 = 2.302585, sqrt = 1.517427; sqrt(ln 10 x 1.5) = 1.858461.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImpulseStep,
    testing::Values(
        TStepCase{"CutToTheLimitFirst", 100.0f, Rotation(1.0f), 10.0f, 75.0f - 6.476249f, 10.0f + 2.544848f},
        TStepCase{"NegativeImpulseMovesBack", -10.0f, Rotation(1.0f), 10.0f, -10.0f + 2.302585f * 1.5f,
                  10.0f - std::sqrt(2.302585f * 1.5f)},
        TStepCase{"MinusThirtyWrapsTo330", -10.0f, Rotation(30.0f / 1.858461f), 0.0f, -6.546122f, 330.0f},
        TStepCase{"Past360WrapsTo10", 10.0f, TImpulseMotion{75.0f, 1.0f, 10.0f / 1.517427f, 0.0f, 360.0f, true}, 360.0f,
                  10.0f - 2.302585f, 10.0f},
        TStepCase{"WrapThenRange", 10.0f, TImpulseMotion{75.0f, 1.0f, 10.0f / 1.517427f, 20.0f, 40.0f, true}, 360.0f,
                  10.0f - 2.302585f, 20.0f},
        TStepCase{"ZoomToMinusHalfStopsAtMinusOne", 10.0f, TImpulseMotion{50.0f, 1.0f, 1.0f, -100.0f, -1.0f, false},
                  -0.5f - 1.517427f, 10.0f - 2.302585f, -1.0f},
        // Mended settings.
        TStepCase{"NegativeLimitCountsByItsSize", 100.0f, TImpulseMotion{-75.0f, 1.5f, 1.0f, 0.0f, 360.0f, false}, 0.0f,
                  75.0f - 6.476249f, 2.544848f},
        TStepCase{"LimitBelowOneSpendsNothing", 5.0f, TImpulseMotion{0.5f, 1.0f, 1.0f, -10.0f, 10.0f, false}, 3.0f,
                  0.5f, 3.0f},
        TStepCase{"InfiniteImpulseWithoutLimitIsDropped", Inf, TImpulseMotion{NaN, 1.0f, 1.0f, -10.0f, 10.0f, false},
                  3.0f, 0.0f, 3.0f},
        TStepCase{"InfiniteImpulseIsCutToTheLimit", -Inf, TImpulseMotion{10.0f, 1.0f, 1.0f, -10.0f, 10.0f, false}, 3.0f,
                  -10.0f + 2.302585f, 3.0f - 1.517427f},
        TStepCase{"FactorThatIsNoNumberMovesNothing", 10.0f, TImpulseMotion{50.0f, 1.0f, NaN, -10.0f, 10.0f, false},
                  3.0f, 10.0f - 2.302585f, 3.0f},
        TStepCase{"RangeTheWrongWayRound", 10.0f, TImpulseMotion{50.0f, 1.0f, 10.0f, -1.0f, -100.0f, false}, -1.5f,
                  10.0f - 2.302585f, -1.0f},
        TStepCase{"NaNBoundIsNoBound", 10.0f, TImpulseMotion{50.0f, 1.0f, 10.0f, NaN, NaN, false}, 1000.0f,
                  10.0f - 2.302585f, 1015.17427f},
        TStepCase{"CurrentThatIsNoNumberCountsAsZero", 10.0f, TImpulseMotion{50.0f, 1.0f, 1.0f, 1.0f, 5.0f, false}, NaN,
                  10.0f - 2.302585f, 1.0f}),
    [](const testing::TestParamInfo<TStepCase>& AInfo) { return std::string(AInfo.param.Name); });

// The threshold is inclusive: 3.01 against 3.01 is due. -3.0 is not due and is left as it was,
// while NaN is never due and is reset to 0.
TEST(ImpulseStep, ImpulseDueAtTheThresholdAndNaNIsDropped) {
    float impulse = 3.01f;
    EXPECT_TRUE(ImpulseDue(impulse, 3.01f));
    impulse = -3.0f;
    EXPECT_FALSE(ImpulseDue(impulse, 3.01f));
    EXPECT_EQ(impulse, -3.0f); // an impulse below the threshold stays stored
    impulse = NaN;
    EXPECT_FALSE(ImpulseDue(impulse, 1.01f));
    EXPECT_EQ(impulse, 0.0f);
}

} // namespace
} // namespace velodra
