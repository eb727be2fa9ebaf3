// The master key animation on a clock stepped by hand: one clock for tracks of different lengths,
// stopping, reset, baking ticks, refusals to start, a track that raises, and steps that allocate
// nothing.
#include "KeyAnimationProbe.hpp"

#include "platform/AllocationCount.hpp"
#include "platform/AnimationTestSupport.hpp"
#include "platform/core/Log.hpp"
#include "scene/KeyAnimations.hpp"
#include "scene/SkeletonKeyAnimation.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velodra {
namespace {

using test::TProbe;

// A probe under the root stands for the model; the tracks move probes below it.
class SkeletonKeyAnimationTest : public test::AnimationTest {
protected:
    // The skeleton is owned and parented by the model, and its 2-second length is the one clock
    // every track reads in the tests below.
    void SetUp() override {
        AnimationTest::SetUp();
        Model = new TProbe(&Root);
        Model->SetParent(&Root);
        Skeleton = new TSkeletonKeyAnimation(Model);
        Skeleton->SetParent(Model);
        Skeleton->SetDuration(2.0);
    }
    // A probe below the model, and a track of ADuration seconds moving its APath from 0 to AStop.
    template <class K = TPoint3DKeyAnimation, class T = TPoint3D>
    K* Track(TProbe*& AProbe, const char* APath, double ADuration, const T& AStart, const T& AStop) {
        // Probe and track are both owned by the model. The track sits under its probe and animates
        // that probe alone, looping, from the key at 0 holding AStart to the key at 1 holding
        // AStop.
        AProbe = new TProbe(Model);
        AProbe->SetParent(Model);
        auto* track = new K(Model);
        track->SetPropertyName(APath);
        track->SetParent(AProbe);
        track->AddElement(AProbe, false);
        track->SetDuration(ADuration);
        track->SetLoop(true);
        for (const auto& [time, value] : {std::pair{0.0f, AStart}, std::pair{1.0f, AStop}}) {
            auto& key = static_cast<TMappedKey<T>&>(track->Keys().Add());
            key.Key = time;
            key.Value[AProbe] = value;
        }
        // Only the skeleton goes on the timer; each added track is driven through it.
        Skeleton->AddInterpolator(track);
        return track;
    }

    TProbe* Model = nullptr;
    TSkeletonKeyAnimation* Skeleton = nullptr;
};

TEST_F(SkeletonKeyAnimationTest, EveryTrackReadsTheOneClockWithItsOwnLength) {
    TProbe *slow = nullptr, *fast = nullptr;
    TPoint3DKeyAnimation* slowTrack = Track(slow, "Point", 2.0, TPoint3D(0, 0, 0), TPoint3D(0, 2, 0));
    Track(fast, "Point", 1.0, TPoint3D(0, 0, 0), TPoint3D(0, 1, 0));
    Skeleton->Start();
    EXPECT_TRUE(Skeleton->Running());
    EXPECT_FALSE(slowTrack->Running()) << "only the skeleton is on the timer";
    // At 500 ms the 2 s track is a quarter of the way through (0.25 * 2 = 0.5) and the 1 s track
    // half way (0.5 * 1 = 0.5).
    StepMs(500);
    EXPECT_FLOAT_EQ(slow->Point().Y, 0.5f);
    EXPECT_FLOAT_EQ(fast->Point().Y, 0.5f);
    // At 1500 ms the slow track reaches 0.75 * 2 = 1.5. The fast one wraps to 0.5 s of its 1 s and
    // shows 0.5 again.
    StepMs(1000);
    EXPECT_FLOAT_EQ(slow->Point().Y, 1.5f);
    EXPECT_FLOAT_EQ(fast->Point().Y, 0.5f) << "the shorter track repeats";
    EXPECT_DOUBLE_EQ(slowTrack->CurrentTime(), Skeleton->CurrentTime());
    EXPECT_EQ(slowTrack->TickCount(), Skeleton->TickCount());
    // The transition time is the skeleton's time as a fraction of its length: 1.5 / 2.
    EXPECT_FLOAT_EQ(Skeleton->TransitionTime(), 0.75f);
    StepMs(750); // past the skeleton's end: the wrap shows time 0
    EXPECT_FLOAT_EQ(slow->Point().Y, 0.0f);
    EXPECT_TRUE(Skeleton->Running());
}

TEST_F(SkeletonKeyAnimationTest, StopFreezesResetRewinds) {
    TProbe* probe = nullptr;
    Track(probe, "Point", 2.0, TPoint3D(0, 0, 0), TPoint3D(0, 2, 0));
    Skeleton->Start();
    StepMs(500);
    // Stop takes the skeleton off the global timer, so the next step leaves the probe at 0.5 while
    // the pose stays applied.
    Skeleton->Stop();
    EXPECT_FALSE(Skeleton->Running());
    EXPECT_TRUE(TAnimationTimer::Global().Animations().empty());
    StepMs(500);
    EXPECT_FLOAT_EQ(probe->Point().Y, 0.5f);
    EXPECT_TRUE(Skeleton->Posed());

    Skeleton->Start();
    StepMs(500);
    // The restart went on from 0.5 s to 1 s. Reset rewinds to 0 and clears the pose, so 250 ms
    // later the probe reads 0.25, not 1.25.
    Skeleton->Reset();
    EXPECT_DOUBLE_EQ(Skeleton->CurrentTime(), 0.0);
    EXPECT_FALSE(Skeleton->Posed());
    StepMs(250);
    EXPECT_FLOAT_EQ(probe->Point().Y, 0.25f);
}

TEST_F(SkeletonKeyAnimationTest, BakingTicksMoveEveryTrackByItself) {
    TProbe* probe = nullptr;
    TPoint3DKeyAnimation* track = Track(probe, "Point", 2.0, TPoint3D(0, 0, 0), TPoint3D(0, 2, 0));
    // Two remote ticks of 0.25 s advance the track without the timer: 0.5 s of 2 s gives y = 0.5
    // and a transition time of 0.25, and the skeleton never runs.
    Skeleton->ProcessAnimationRemote(0.25, 0.0);
    Skeleton->ProcessAnimationRemote(0.25, 0.0);
    EXPECT_DOUBLE_EQ(track->CurrentTime(), 0.5);
    EXPECT_FLOAT_EQ(probe->Point().Y, 0.5f);
    EXPECT_FLOAT_EQ(Skeleton->TransitionTime(), 0.25f);
    EXPECT_FALSE(Skeleton->Running());
}

TEST_F(SkeletonKeyAnimationTest, AHiddenModelOrALengthThatIsNoNumberDoesNotStart) {
    TProbe* probe = nullptr;
    Track(probe, "Point", 2.0, TPoint3D(0, 1, 0), TPoint3D(0, 2, 0));
    TLogCapture log;
    // A hidden model refuses the start with a log line, and the probe is never written.
    Model->SetVisible(false);
    Skeleton->Start();
    EXPECT_TRUE(log.Contains("animation not started, because parent control not visible"));
    EXPECT_FALSE(Skeleton->Running());
    EXPECT_EQ(probe->Writes, 0);

    Model->SetVisible(true);
    Model->SetName("Walk"); // the skeleton's owner: the animation it belongs to
    // Zero, negative and NaN lengths are each refused. The log is checked for the first one's
    // warning, which names the skeleton's owner.
    for (double length : {0.0, -1.0, std::nan("")}) {
        Skeleton->SetDuration(length);
        Skeleton->Start();
        EXPECT_FALSE(Skeleton->Running()) << length;
        EXPECT_EQ(probe->Writes, 0) << length;
    }
    EXPECT_TRUE(log.Contains("<WARNING> animation Walk not started - its length 0.00 is not a positive number"));
}

TEST_F(SkeletonKeyAnimationTest, ATrackThatRaisesIsLeftOutAndSaidOnce) {
    TProbe *fragile = nullptr, *sound = nullptr;
    TPoint3DKeyAnimation* broken = Track(fragile, "Fragile", 2.0, TPoint3D(0, 0, 0), TPoint3D(0, 2, 0));
    broken->SetName("Broken");
    Track(sound, "Point", 2.0, TPoint3D(0, 0, 0), TPoint3D(0, 2, 0));
    fragile->Fragile = true;
    TLogCapture log;
    Skeleton->Start();
    // Two steps give one error line only: the broken track is dropped after its first failure,
    // while the sound track still reaches 1000 ms of 2 s, y = 1.
    StepMs(500);
    StepMs(500);
    EXPECT_FLOAT_EQ(sound->Point().Y, 1.0f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "<ERROR> key animation Broken left out until the animation starts again - the probe breaks");

    // Starting again tries it again.
    fragile->Fragile = false;
    // Start clears the exclusion, so the repaired track moves its probe again: 500 ms gives 0.5.
    Skeleton->Start();
    StepMs(500);
    EXPECT_FLOAT_EQ(fragile->Point().Y, 0.5f);
}

TEST_F(SkeletonKeyAnimationTest, StartFromCurrentTracksTakeTheValuesOfTheStart) {
    TProbe* probe = nullptr;
    TPoint3DKeyAnimation* track = Track(probe, "Point", 2.0, TPoint3D(0, 0, 0), TPoint3D(0, 2, 0));
    // The probe stands at y = 1 when the skeleton starts, and the track starts from that value
    // instead of its first key. Half way (1000 ms of 2 s) gives 1 + 0.5 * (2 - 1) = 1.5.
    probe->SetPoint({0, 1, 0});
    track->SetStartFromCurrent(true);
    Skeleton->Start();
    StepMs(1000);
    EXPECT_FLOAT_EQ(probe->Point().Y, 1.5f);
}

TEST_F(SkeletonKeyAnimationTest, RunningStepsAllocateNothing) {
    if (!test::AllocationCountAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    TProbe *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
    // A control's own position (its matrix is rebuilt), and each kind of value.
    Track(a, "Position.Point", 2.0, TPoint3D(0, 0, 0), TPoint3D(0, 2, 0));
    Track<TQuaternion3DKeyAnimation>(b, "Quat", 2.0, TQuaternion3D(0, 0, 0, 1), TQuaternion3D(0, 1, 0, 0));
    Track<TTransformationKeyAnimation>(c, "Matrix", 2.0, TMatrix3D::Identity(), TMatrix3D::CreateScaling({2, 2, 2}));
    Track<TVector3DKeyAnimation>(d, "Vector", 2.0, TVector3D(1, 0, 0, 1), TVector3D(0, 1, 0, 1));
    Track<TCoordinateKeyAnimation>(e, "Points", 2.0, std::vector<TPoint3D>(64), std::vector<TPoint3D>(64, {1, 1, 1}));
    Skeleton->Start();
    StepMs(10); // the first step resolves the paths and sizes what is kept
    // Counting starts only after the first step; the five steps after it must allocate nothing.
    test::TAllocationCount allocations;
    ASSERT_TRUE(allocations.Installed());
    for (int i = 0; i < 5; ++i) StepMs(10);
    EXPECT_EQ(allocations.Count(), 0);
    // 60 ms of 2 s is 0.03 of the way: 0.03 * 2 = 0.06 for the position, and 0.03 * 1 = 0.03 for
    // the last of the 64 points.
    EXPECT_NEAR(a->Position().Point().Y, 0.06f, 1e-5f);
    EXPECT_NEAR(e->Points()[63].X, 0.03f, 1e-5f);
}

} // namespace
} // namespace velodra
