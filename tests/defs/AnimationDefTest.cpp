// Animation definitions: stages, durations and frame counts, and the demonstration's tracks played
// over time.
#include "AnimationDefTestModel.hpp"
#include "defs/TrackPlayback.hpp"
#include "platform/MathExpect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velodra;
using velodra::test::PointNear;
using velodra::test::TDemoModel;

// Three stages of 3 s at 60 frames per second give 180 frames. FrameCount stays 0 until
// PrepareAnimationData runs.
TEST(AnimationDef, DemoAnimationLastsThreeSecondsAt180Frames) {
    TDemoModel demo;
    TAnimationDef& animation = *demo.Animation;
    EXPECT_EQ(animation.Stages()->Count(), 3);
    EXPECT_EQ(animation.FrameRate(), 60);
    EXPECT_DOUBLE_EQ(animation.GetDurationInSeconds(), 3.0);
    EXPECT_EQ(animation.GetDurationInMilliseconds(), 3000);
    EXPECT_EQ(animation.FrameCount, 0) << "frame data is computed on request";
    animation.PrepareAnimationData();
    EXPECT_DOUBLE_EQ(animation.Duration, 3.0);
    EXPECT_EQ(animation.FrameCount, 180);
    // Lookups by id find the animation, the stage, the stage's joint and the interpolator.
    EXPECT_EQ(demo.Model->FindAnimationById("CustomAnimation1"), &animation);
    EXPECT_EQ(animation.FindStageById("Bone1Stage")->Reference(), demo.Bone1);
    EXPECT_EQ(animation.FindStageById("bone1stage"), nullptr) << "stage ids compare exactly";
    EXPECT_EQ(animation.FindStageById("Bone1Stage")->FindInterpolatorById("Bone1Rotation")->Path,
              "RotationAngle.Point");

    // Changing the rate recomputes the count at once: 3 s at 30 fps is 90 frames.
    animation.SetFrameRate(30);
    EXPECT_EQ(animation.FrameCount, 90) << "a new rate recomputes the frame count";
}

// Every track of the demonstration at a time in seconds, as playback and baking see it.
TEST(AnimationDef, DemoTracksOverTime) {
    TDemoModel demo;
    struct TRow {
        double Seconds;
        TPoint3D Root, Bone1, Bone2;
    };
    // Every track lasts 3 s and loops, so t = (seconds / 3) wrapped into [0, 1). For example,
    // 0.375 s gives t = 0.125, which is one sixth of the first pair 0..0.75: root Y -0.125, Bone1
    // 15 degrees. At 2.625 s, t = 0.875 is halfway through 0.75..1, which gives 135. At 8.25 s, t
    // = 2.75 wraps to 0.75.
    const TRow rows[] = {
        {0.0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {0.375, {0, -0.125f, 0}, {0, 15, 0}, {0, 0, -15}},
        {1.5, {0, -0.5f, 0}, {0, 60, 0}, {0, 0, -60}},
        {2.25, {0, -0.75f, 0}, {0, 90, 0}, {0, 0, -90}},
        {2.625, {0, -0.875f, 0}, {0, 135, 0}, {0, 0, -135}},
        {3.0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, // a looping track restarts at its end
        {3.75, {0, -0.25f, 0}, {0, 30, 0}, {0, 0, -30}},
        {8.25, {0, -0.75f, 0}, {0, 90, 0}, {0, 0, -90}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Seconds);
        const std::pair<const char*, TPoint3D> expected[] = {
            {"RootBoneStage", row.Root}, {"Bone1Stage", row.Bone1}, {"Bone2Stage", row.Bone2}};
        for (const auto& [stage, value] : expected) {
            const TPoint3DInterpolatorDef& track = *demo.Track(stage);
            const float t = TrackNormalizedTime(track, row.Seconds);
            TPoint3D played;
            ASSERT_TRUE(PlaybackValue(track, t, played));
            EXPECT_TRUE(PointNear(played, value, 1e-4f)) << stage;
            // The key and kind are seeded with values the call must overwrite.
            float key = -1;
            TInterpolationType kind = TInterpolationType::Bounce;
            TPoint3D baked;
            ASSERT_TRUE(track.ComputeInterpolatedKey(t, key, kind, baked));
            EXPECT_TRUE(PointNear(baked, value, 1e-4f)) << stage;
            EXPECT_FLOAT_EQ(key, t);
            EXPECT_EQ(kind, TInterpolationType::Linear);
        }
    }
    // The end of the keys is reached only without looping, or when baking asks for time 1.
    TPoint3DInterpolatorDef& root = *demo.Track("RootBoneStage");
    TPoint3D value;
    float key = 0;
    TInterpolationType kind{};
    // Baking at exactly t = 1 reaches the last key. A looping clock never yields 1.
    ASSERT_TRUE(root.ComputeInterpolatedKey(1.0f, key, kind, value));
    EXPECT_TRUE(PointNear(value, {0, -1, 0}));
    // Without looping, 3.75 s clamps to t = 1, so playback ends on the last key.
    root.Loop = false;
    EXPECT_FLOAT_EQ(TrackNormalizedTime(root, 3.75), 1.0f);
    ASSERT_TRUE(PlaybackValue(root, TrackNormalizedTime(root, 3.75), value));
    EXPECT_TRUE(PointNear(value, {0, -1, 0}));
}

// A null stage is ignored, and adding the same stage pointer again is a no-op.
TEST(AnimationDef, AddStageRules) {
    TModelDef model;
    auto* animation = model.AddEmptyAnimation("Walk");
    animation->AddStage(nullptr);
    auto* first = new TAnimationStageDef(animation);
    first->Id = "Legs";
    animation->AddStage(first);
    animation->AddStage(first);
    EXPECT_EQ(animation->Stages()->Count(), 1) << "the same stage again changes nothing";

    auto* twin = new TAnimationStageDef(animation);
    twin->Id = "Legs";
    // A different stage with an existing id throws and is not taken. The test still owns it and
    // deletes it.
    try {
        animation->AddStage(twin);
        FAIL() << "a second stage with the same id was accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TAnimationDef: Stage with id Legs already exists");
    }
    EXPECT_EQ(animation->Stages()->Count(), 1);
    delete twin; // refused, so still ours

    // A null interpolator is ignored. Duplicate ids are accepted, and lookup returns the first one
    // added.
    first->AddInterpolator(nullptr);
    auto* a = new TPoint3DInterpolatorDef(first);
    auto* b = new TVector3DInterpolatorDef(first);
    a->Id = b->Id = "Same";
    first->AddInterpolator(a);
    first->AddInterpolator(b);
    EXPECT_EQ(first->Interpolators.Count(), 2) << "interpolators are not checked for duplicates";
    EXPECT_EQ(first->FindInterpolatorById("Same"), a);
    EXPECT_EQ(a->Stage(), first);
    // A new interpolator defaults to a 1 s Duration, looping and an empty Path.
    EXPECT_FLOAT_EQ(a->Duration, 1.0f);
    EXPECT_TRUE(a->Loop);
    EXPECT_TRUE(a->Path.empty());
}

// With no stages, the duration and frame count are both 0.
TEST(AnimationDef, DurationIsTheLongestTrackOfTheLongestStage) {
    TModelDef model;
    auto* animation = model.AddEmptyAnimation("A");
    EXPECT_EQ(animation->GetDurationInSeconds(), 0.0);
    animation->PrepareAnimationData();
    EXPECT_EQ(animation->FrameCount, 0);

    auto* empty = new TAnimationStageDef(animation);
    empty->Id = "empty";
    animation->AddStage(empty);
    auto* stage = new TAnimationStageDef(animation);
    stage->Id = "s";
    animation->AddStage(stage);
    // The stage lasts as long as its longest track, 2.5 s. The empty stage adds nothing, and the
    // NaN Duration is skipped.
    for (float seconds : {1.25f, 2.5f, 0.5f}) {
        auto* track = new TQuaternion3DInterpolatorDef(stage);
        track->Duration = seconds;
        stage->AddInterpolator(track);
    }
    auto* corrupt = new TMeshInterpolatorDef(stage);
    corrupt->Duration = std::numeric_limits<float>::quiet_NaN();
    stage->AddInterpolator(corrupt);
    EXPECT_DOUBLE_EQ(stage->GetDurationInSeconds(), 2.5) << "a NaN duration does not count";
    EXPECT_DOUBLE_EQ(animation->GetDurationInSeconds(), 2.5);
    EXPECT_EQ(animation->GetDurationInMilliseconds(), 2500);
    // 2.5 s at 60 fps is 150 frames. 1001 ms is 60.06 frames, which rounds up to 61.
    EXPECT_EQ(animation->ComputeFrameCount(), 150);
    EXPECT_EQ(animation->ComputeFrameCountFromMilliseconds(1001), 61) << "the frame count rounds up";
    // 0.1 s is kept as 0.100000001490116 s; that excess is no extra frame or millisecond.
    EXPECT_EQ(animation->ComputeFrameCount(static_cast<double>(0.1f)), 6);
    for (TCustomInterpolatorDef* track : stage->Interpolators) track->Duration = 0.1f;
    EXPECT_EQ(animation->GetDurationInMilliseconds(), 100);
}

TEST(AnimationDef, FrameCountsOutOfRangeAreRefusedOrZero) {
    TModelDef model;
    auto* animation = model.AddEmptyAnimation("Long");
    // Negative and NaN durations give 0 frames. Counts too large, such as 1e9 s (6e10 frames) or
    // infinity, throw.
    EXPECT_EQ(animation->ComputeFrameCount(-3.0), 0);
    EXPECT_EQ(animation->ComputeFrameCount(std::nan("")), 0);
    EXPECT_THROW(animation->ComputeFrameCount(1e9), EArgumentOutOfRangeException);
    EXPECT_THROW(animation->ComputeFrameCount(std::numeric_limits<double>::infinity()), EArgumentOutOfRangeException);

    auto* stage = new TAnimationStageDef(animation);
    animation->AddStage(stage);
    auto* track = new TPoint3DInterpolatorDef(stage);
    stage->AddInterpolator(track);
    // PrepareAnimationData throws on the oversized count and leaves FrameCount at 0.
    track->Duration = 1e8f; // 6e9 frames at 60 per second
    EXPECT_THROW(animation->PrepareAnimationData(), EArgumentOutOfRangeException);
    EXPECT_EQ(animation->FrameCount, 0) << "a refused count changes nothing";
    track->Duration = 1.0f;
    // A negative rate is stored and gives 0 frames.
    animation->SetFrameRate(-5);
    EXPECT_EQ(animation->FrameCount, 0) << "a rate that is not positive gives no frames";
    // 1e6 s at 5000 fps would be 5e9 frames, so the new rate is refused and the previous rate, -5,
    // stays.
    track->Duration = 1e6f;
    EXPECT_THROW(animation->SetFrameRate(5000), EArgumentOutOfRangeException);
    EXPECT_EQ(animation->FrameRate(), -5) << "the refused rate is not kept";

    // A negative Duration passes through as negative milliseconds. An infinite one throws.
    track->Duration = -2.0f;
    EXPECT_EQ(animation->GetDurationInMilliseconds(), -2000);
    track->Duration = std::numeric_limits<float>::infinity();
    EXPECT_THROW(animation->GetDurationInMilliseconds(), EArgumentOutOfRangeException);
}

// GetSize adds up the animation, its stages and their tracks and keys. Adding one key raises it,
// and the model's size includes the animation's.
TEST(AnimationDef, SizeGrowsWithStagesTracksAndKeys) {
    TDemoModel demo;
    const std::int64_t before = demo.Animation->GetSize();
    EXPECT_GT(before, demo.Animation->InstanceSize() + 3 * static_cast<std::int64_t>(sizeof(TAnimationStageDef)));
    demo.Track("Bone1Stage")->AddKey(1.0f, {0, 0, 0});
    EXPECT_GT(demo.Animation->GetSize(), before);
    EXPECT_GT(demo.Model->GetSize(), demo.Animation->GetSize());
}
