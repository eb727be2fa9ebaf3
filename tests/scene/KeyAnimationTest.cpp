// Key animations on their own: the key pairs a time finds, the blends of the five kinds, keys per
// target with their defaults, property paths (through children, unresolved, of another type, a child
// that goes), loading from interpolator definitions with bad keys, StartFromCurrent, tracks shorter
// than their clock, Transform, and the caching tick.
#include "KeyAnimationProbe.hpp"

#include "defs/Interpolators.hpp"
#include "platform/AnimationTestSupport.hpp"
#include "platform/MathExpect.hpp"
#include "platform/TestSupport.hpp"
#include "platform/core/Log.hpp"
#include "scene/KeyAnimations.hpp"
#include "scene/Point3DAnimation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace velodra {
namespace {

using test::MessageOf;
using test::TProbe;

// A point track of one second on AProbe with keys (time, y) as given.
TPoint3DKeyAnimation* PointTrack(TProbe& AProbe, const std::vector<std::pair<float, float>>& AKeys,
                                 const std::string& APath = "Point") {
    // The probe is passed as owner and is set as the track's parent and its one target; callers
    // never delete the returned track themselves.
    auto* track = new TPoint3DKeyAnimation(&AProbe);
    track->SetPropertyName(APath);
    track->SetParent(&AProbe);
    track->AddElement(&AProbe, false);
    track->SetDuration(1.0);
    for (const auto& [time, y] : AKeys) {
        // Keys().Add() returns the base key type, and the cast to TPoint3DKey is what lets a
        // per-target point value be stored.
        auto& key = static_cast<TPoint3DKey&>(track->Keys().Add());
        key.Key = time;
        // Each key holds a value per target pointer; only Y varies, so the blend can be read from
        // one coordinate.
        key.Value[&AProbe] = {0, y, 0};
    }
    return track;
}

// Runs the track's process step at normalized time AT (its Duration is one second).
void PlayAt(TPropertyKeyAnimation& ATrack, double AT) {
    // With Duration 1 the clock time equals AT, and ProcessAnimation then writes the value for
    // that time.
    ATrack.SetCurrentTime(AT * ATrack.Duration());
    ATrack.ProcessAnimation();
}

// Worked example for "between the last keys": 0.9 lies 0.15 into the 0.25-long pair from 0.75 to
// 1, a fraction of 0.6, so Y = -0.75 + 0.6 * (-0.25) = -0.9.
TEST(KeyAnimation, KeyPairsAndFractions) {
    using TKeys = std::vector<std::pair<float, float>>;
    const TKeys demo = {{0, 0}, {0.75f, -0.75f}, {1, -1}};
    const struct {
        const char* What;
        TKeys Keys;
        double T;
        std::optional<float> Y; // nothing written without a value
    } cases[] = {
        {"between the first keys", demo, 0.5, -0.5f},
        {"on a key: the pair that ends there", demo, 0.75, -0.75f},
        {"between the last keys", demo, 0.9, -0.9f},
        {"at the start", demo, 0.0, 0.0f},
        {"at the end", demo, 1.0, -1.0f},
        {"before the first key", {{0.25f, 1}, {1, 2}}, 0.1, std::nullopt},
        {"a single key", {{0, 5}}, 0.0, std::nullopt},
        {"no keys", {}, 0.5, std::nullopt},
        {"two keys of one time, at that time", {{0.5f, 1}, {0.5f, 2}}, 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        TProbe probe(nullptr);
        // A start value of (7, 7, 7) and a Writes count reset to 0 let the cases without a value
        // prove that nothing reached the setter.
        probe.SetPoint({7, 7, 7});
        probe.Writes = 0;
        TPoint3DKeyAnimation* track = PointTrack(probe, c.Keys);
        PlayAt(*track, c.T);
        if (c.Y) {
            EXPECT_NEAR(probe.Point().Y, *c.Y, 1e-6f) << c.What;
            // TransitionTime reports the normalized time that was played, which equals T here
            // because Duration is 1.
            EXPECT_FLOAT_EQ(track->TransitionTime(), static_cast<float>(c.T)) << c.What;
        } else {
            // Before the first key, with a single key, with no keys, or with two keys at one time,
            // there is no pair to blend and the setter is never called.
            EXPECT_EQ(probe.Writes, 0) << c.What;
            EXPECT_EQ(probe.Point(), TPoint3D(7, 7, 7)) << c.What;
        }
    }
}

TEST(KeyAnimation, EveryKindBlendsItsOwnWay) {
    TProbe probe(nullptr);
    const auto play = [&](TPropertyKeyAnimation& ATrack, auto AStart, auto AStop, double AT) {
        using K = std::remove_reference_t<decltype(AStart)>;
        ATrack.SetParent(&probe);
        ATrack.AddElement(&probe, false);
        ATrack.SetDuration(1.0);
        for (const auto& [time, value] : {std::pair{0.0f, AStart}, std::pair{1.0f, AStop}}) {
            auto& key = static_cast<TMappedKey<K>&>(ATrack.Keys().Add());
            key.Key = time;
            key.Value[&probe] = value;
        }
        PlayAt(ATrack, AT);
    };

    TVector3DKeyAnimation vector(&probe);
    vector.SetPropertyName("Vector");
    play(vector, TVector3D(1, 0, 0, 1), TVector3D(0, 1, 0, 1), 0.5);
    // The blend of (1, 0, 0, 1) and (0, 1, 0, 1) at one half is not their average: X and Y come
    // out near 0.70711, a unit direction at 45°, and W comes out near 1.41421.
    EXPECT_NEAR(probe.Vector().X, 0.70711f, 1e-4f);
    EXPECT_NEAR(probe.Vector().Y, 0.70711f, 1e-4f);
    EXPECT_NEAR(probe.Vector().Z, 0.0f, 1e-6f);
    EXPECT_NEAR(probe.Vector().W, 1.41421f, 1e-4f);

    // Identity to a quarter turn about Z: the point parts are 0 and (0, 0, 1), a right angle apart.
    TQuaternion3DKeyAnimation quaternion(&probe);
    quaternion.SetPropertyName("Quat");
    const float h = std::sqrt(0.5f);
    play(quaternion, TQuaternion3D(0, 0, 0, 1), TQuaternion3D(0, 0, h, h), 0.5);
    EXPECT_NEAR(probe.Quat().X, 0.0f, 1e-6f);
    EXPECT_NEAR(probe.Quat().Z, 0.5f, 1e-4f);
    // W is h + 0.5, about 1.207, so the blended quaternion is not of unit length.
    EXPECT_NEAR(probe.Quat().W, h + 0.5f, 1e-4f);

    TTransformationKeyAnimation matrix(&probe);
    matrix.SetPropertyName("Matrix");
    // Worked example: as a row-vector matrix the second key is a scale of 3 with translation (6,
    // 12, 18). A quarter of the way from identity gives scale 1 + 0.25 * 2 = 1.5 and translation
    // (1.5, 3, 4.5), the matrix expected below.
    play(matrix, TMatrix3D::Identity(), TMatrix3D::CreateTranslation({2, 4, 6}) * TMatrix3D::CreateScaling({3, 3, 3}),
         0.25);
    EXPECT_TRUE(test::MatrixNear(probe.Matrix(), TMatrix3D(1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1.5f, 0,
                                                           1.5f, 3, 4.5f, 1)));

    // The result has the first key's length; points the second key lacks keep the first's.
    TCoordinateKeyAnimation coordinates(&probe);
    coordinates.SetPropertyName("Points");
    play(coordinates, std::vector<TPoint3D>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, std::vector<TPoint3D>{{2, 0, 0}, {3, 1, 1}},
         0.5);
    // Halfway, (0, 0, 0) to (2, 0, 0) gives (1, 0, 0) and (1, 1, 1) to (3, 1, 1) gives (2, 1, 1);
    // the third point has no partner and stays (2, 2, 2).
    EXPECT_EQ(probe.Points(), (std::vector<TPoint3D>{{1, 0, 0}, {2, 1, 1}, {2, 2, 2}}));
}

// The keys give first its own pair, (0, 0, 0) to (10, 0, 0), and the nullptr entries form a
// default pair, (0, 0, 0) to (0, 20, 0), for targets without values of their own.
TEST(KeyAnimation, ATargetReadsItsOwnValueThenTheDefaultThenTheMissingValue) {
    TProbe first(nullptr), second(nullptr), third(nullptr);
    auto* track = new TPoint3DKeyAnimation(&first);
    track->SetPropertyName("Point");
    track->SetDuration(1.0);
    for (TProbe* p : {&first, &second, &third}) track->AddElement(p, false);
    auto& a = static_cast<TPoint3DKey&>(track->Keys().Add());
    auto& b = static_cast<TPoint3DKey&>(track->Keys().Add());
    a.Key = 0;
    b.Key = 1;
    a.Value[&first] = {0, 0, 0};
    b.Value[&first] = {10, 0, 0};
    a.Value[nullptr] = {0, 0, 0};
    b.Value[nullptr] = {0, 20, 0};
    PlayAt(*track, 0.5);
    // first is halfway between its own keys, so X = 5.
    EXPECT_EQ(first.Point(), TPoint3D(5, 0, 0));
    // second has no entry of its own and takes half of the default pair, so Y = 10.
    EXPECT_EQ(second.Point(), TPoint3D(0, 10, 0));
    // Without the defaults: (0, 0, 0).
    a.Value.erase(nullptr);
    b.Value.erase(nullptr);
    third.SetPoint({1, 1, 1});
    PlayAt(*track, 0.5);
    // third has neither its own value nor a default, yet the setter is still called.
    EXPECT_EQ(third.Point(), TPoint3D(0, 0, 0));
    // The count includes the SetPoint above and the earlier play; it shows that the setter was
    // reached.
    EXPECT_GT(third.Writes, 1);
}

TEST(KeyAnimation, PathsThroughChildrenAndPathsThatLeadNowhere) {
    TProbe owner(nullptr);
    // target and other are owned by owner; tip is owned by owner too, but its parent is target, so
    // only target has a child named Tip.
    TProbe target(&owner), other(&owner);
    auto* tip = new TProbe(&owner);
    tip->SetName("Tip");
    tip->SetParent(&target);
    TLogCapture log;

    // The first segment is no property of the target but the name of a child (any case).
    TPoint3DKeyAnimation* track = PointTrack(target, {{0, 0}, {1, 2}}, "tIP.Point");
    track->AddElement(&other, false);
    // other gets its own end value of Y = 4, but it has no child Tip, so its path never resolves.
    static_cast<TPoint3DKey&>(track->Keys().Items(1)).Value[&other] = {0, 4, 0};
    PlayAt(*track, 0.5);
    // Halfway from Y 0 to 2 gives 1 on the tip, while the target's own Point is untouched.
    EXPECT_EQ(tip->Point(), TPoint3D(0, 1, 0));
    EXPECT_EQ(target.Writes, 0);
    EXPECT_EQ(other.Writes, 0) << "the other target has no child Tip";
    EXPECT_EQ(log.Lines().size(), 1u) << "said once per target";
    PlayAt(*track, 0.5);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("property \"tIP.Point\" not found on"));

    // Deeper: an object property of the child.
    track->SetPropertyName("Tip.Position.Point");
    // Clearing the cache after a path change makes the next play resolve the new path through the
    // child's Position object.
    track->ClearPropertyCache();
    // A quarter of the way from 0 to 2 gives Y = 0.5 on the tip's Position.
    PlayAt(*track, 0.25);
    EXPECT_EQ(tip->Position().Point(), TPoint3D(0, 0.5f, 0));

    // The child goes while its property is cached: nothing is written to it, and a new child of
    // that name is found.
    delete tip;
    PlayAt(*track, 0.5);
    auto* newTip = new TProbe(&owner);
    newTip->SetName("Tip");
    newTip->SetParent(&target);
    // The new child is found by name on this play without a ClearPropertyCache call.
    PlayAt(*track, 0.5);
    EXPECT_EQ(newTip->Position().Point(), TPoint3D(0, 1, 0));

    // A property of another type is left alone.
    track->SetPropertyName("Vector");
    track->ClearPropertyCache();
    PlayAt(*track, 0.5);
    // A point track does not write a TVector3D property, so target.Writes stays 0.
    EXPECT_EQ(target.Writes, 0);
}

TEST(KeyAnimation, ATargetThatGoesLeavesTheTrackAndItsKeys) {
    TProbe owner(nullptr);
    auto* target = new TProbe(&owner);
    TProbe stays(&owner);
    // stays owns the track and holds the key values set by PointTrack; target joins as a second
    // element with its own value on key 0.
    TPoint3DKeyAnimation* track = PointTrack(stays, {{0, 0}, {1, 2}});
    track->AddElement(target, false);
    static_cast<TPoint3DKey&>(track->Keys().Items(0)).Value[target] = {};
    // Deleting the target removes its element from the track and its entry from each key, leaving
    // stays alone.
    delete target;
    ASSERT_EQ(track->Elements().size(), 1u);
    EXPECT_EQ(track->Elements()[0].Target, &stays);
    EXPECT_EQ(static_cast<TPoint3DKey&>(track->Keys().Items(0)).Value.size(), 1u);
    PlayAt(*track, 0.5);
    // stays still plays halfway from 0 to 2.
    EXPECT_EQ(stays.Point(), TPoint3D(0, 1, 0));
}

TEST(KeyAnimation, LoadsKeysPerTargetFromItsInterpolatorDefinition) {
    TProbe probe(nullptr);
    probe.SetName("Probe");
    TPoint3DInterpolatorDef def(nullptr);
    def.Id = "1 up/down";
    def.Duration = 3.0f;
    def.Loop = false;
    def.AddKey(0, {0, 0, 0});
    def.AddKey(1, {0, 3, 0});
    TLogCapture log;
    auto* track = new TPoint3DKeyAnimation(&probe);
    track->SetPropertyName("Point");
    track->SetParent(&probe);
    track->AddElement(&probe, false);
    // Loading takes the definition's Id, duration and loop flag, and fills the track's keys from
    // the definition's keys for the target.
    track->LoadFromInterpolatorDef(&def);
    EXPECT_EQ(track->Def(), &def);
    EXPECT_EQ(track->QualifiedName, "1 up/down");
    // The Name is derived from the Id: "1 up/down" becomes "_1_up_down", while QualifiedName keeps
    // the Id unchanged.
    EXPECT_EQ(track->Name(), "_1_up_down");
    EXPECT_DOUBLE_EQ(track->Duration(), 3.0);
    EXPECT_FALSE(track->Loop());
    // A track that has just been loaded is not enabled.
    EXPECT_FALSE(track->Enabled());
    ASSERT_EQ(track->Keys().Count(), 2);
    EXPECT_EQ(static_cast<TPoint3DKey&>(track->Keys().Items(1)).ValueFor(&probe), TPoint3D(0, 3, 0));
    // 1.5 s of the 3 s duration is halfway between the keys at 0 and 1, so Y goes halfway from 0
    // to 3.
    track->SetCurrentTime(1.5);
    track->ProcessAnimation();
    EXPECT_EQ(probe.Point(), TPoint3D(0, 1.5f, 0));
    EXPECT_TRUE(log.Lines().empty());

    // Again: the old keys go, with a warning.
    track->LoadFromInterpolatorDef(&def);
    EXPECT_TRUE(log.Contains("<WARNING> Keys already filled in 1 up/down - clearing now"));
    EXPECT_EQ(track->Keys().Count(), 2);

    // Another kind's definition is refused.
    TVector3DInterpolatorDef vector(nullptr);
    // The check is by definition class: a vector definition is refused with an exception that
    // names both classes.
    EXPECT_EQ(MessageOf([&] { track->LoadFromInterpolatorDef(&vector); }),
              "TPoint3DKeyAnimation cannot load TVector3DInterpolatorDef");
}

TEST(KeyAnimation, KeysThatCannotBePlayedAreRefusedAndWriteNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The three key lists hold a NaN time, an infinite time, and times that fall from 0.75 to 0.5.
    const std::vector<std::vector<float>> cases = {{0, nan, 1}, {0, inf}, {0, 0.75f, 0.5f}};
    for (const auto& times : cases) {
        TProbe probe(nullptr);
        TPoint3DInterpolatorDef def(nullptr);
        def.Id = "Bad";
        // Added past the definition's own checks, as a reader that trusts its input might.
        for (float t : times) def.Keys.Add(new TPoint3DInterpolatorDef::TKeyDef(t, {0, t, 0}, TInterpolationType::Linear));
        TLogCapture log;
        auto* track = new TPoint3DKeyAnimation(&probe);
        track->SetPropertyName("Point");
        track->AddElement(&probe, false);
        track->LoadFromInterpolatorDef(&def);
        EXPECT_TRUE(log.Contains("<ERROR> Bad: key times not finite or not in ascending order - the track writes nothing"));
        // A refused list leaves the track with no keys at all, so no pair can be found.
        EXPECT_EQ(track->Keys().Count(), 0);
        // Plays at the start, the middle and the end all write nothing.
        for (double t : {0.0, 0.5, 1.0}) PlayAt(*track, t);
        EXPECT_EQ(probe.Writes, 0);
    }
    // A duration that is not a positive number is said, and the track stays at its first key.
    TProbe probe(nullptr);
    TPoint3DInterpolatorDef def(nullptr);
    def.Id = "Backwards";
    def.Duration = -2.0f;
    def.AddKey(0, {0, 1, 0});
    def.AddKey(1, {0, 2, 0});
    TLogCapture log;
    auto* track = new TPoint3DKeyAnimation(&probe);
    track->SetPropertyName("Point");
    track->AddElement(&probe, false);
    track->LoadFromInterpolatorDef(&def);
    // A negative duration turns Inverse on, and the warning prints the value with two decimals; at
    // the clock's end of 1 s the written Y is the first key's 1.
    EXPECT_TRUE(track->Inverse());
    EXPECT_TRUE(log.Contains("<WARNING> Backwards: duration -2.00 is not a positive number"));
    track->SetCurrentTime(1.0);
    track->ProcessAnimation();
    EXPECT_EQ(probe.Point(), TPoint3D(0, 1, 0));
}

TEST(KeyAnimation, StartFromCurrentTakesTheTargetsValuesAtTheFirstFrame) {
    TProbe probe(nullptr);
    probe.SetPoint({0, 10, 0});
    TPoint3DKeyAnimation* track = PointTrack(probe, {{0, 0}, {1, 20}});
    // With StartFromCurrent, FirstFrame reads the probe's (0, 10, 0) as the start in place of the
    // first key's (0, 0, 0).
    track->SetStartFromCurrent(true);
    track->FirstFrame();
    PlayAt(*track, 0.5);
    // Halfway from 10 to 20 gives 15.
    EXPECT_EQ(probe.Point(), TPoint3D(0, 15, 0));
}

TEST(KeyAnimation, ATrackShorterThanItsClockRepeatsOrWaitsAtItsEnd) {
    TProbe probe(nullptr);
    TPoint3DKeyAnimation* track = PointTrack(probe, {{0, 0}, {1, 4}});
    track->SetLoop(true);
    // 1.25 s on a looping one-second track wraps to 0.25, a quarter of the way to 4, so Y = 1.
    track->SetCurrentTime(1.25);
    track->ProcessAnimation();
    EXPECT_EQ(probe.Point(), TPoint3D(0, 1, 0));
    track->SetLoop(false);
    // Without looping the same time holds at the end, so Y = 4.
    track->SetCurrentTime(1.25);
    track->ProcessAnimation();
    EXPECT_EQ(probe.Point(), TPoint3D(0, 4, 0));
}

TEST(KeyAnimation, OnlyTransformationsTransformTheirKeys) {
    TProbe probe(nullptr);
    TTransformationKeyAnimation matrix(&probe);
    matrix.AddElement(&probe, false);
    auto& key = static_cast<TTransformationKey&>(matrix.Keys().Add());
    key.Value[&probe] = TMatrix3D::CreateTranslation({1, 0, 0});
    key.Value[nullptr] = TMatrix3D::Identity();
    // Transform multiplies each key value on the right, defaults included: the translation becomes
    // translation * scaling, and the nullptr identity becomes the scaling itself.
    matrix.Transform(TMatrix3D::CreateScaling({2, 2, 2}));
    EXPECT_TRUE(test::MatrixNear(key.Value[&probe], TMatrix3D::CreateTranslation({1, 0, 0}) * TMatrix3D::CreateScaling({2, 2, 2})));
    EXPECT_TRUE(test::MatrixNear(key.Value[nullptr], TMatrix3D::CreateScaling({2, 2, 2})));

    TPoint3DKeyAnimation point(&probe);
    TVector3DKeyAnimation vector(&probe);
    TQuaternion3DKeyAnimation quaternion(&probe);
    TCoordinateKeyAnimation coordinates(&probe);
    // The other four kinds throw, each message naming its own class.
    EXPECT_EQ(MessageOf([&] { point.Transform({}); }), "TPoint3DKeyAnimation.Transform not supported yet");
    EXPECT_EQ(MessageOf([&] { vector.Transform({}); }), "TVector3DKeyAnimation.Transform not supported yet");
    EXPECT_EQ(MessageOf([&] { quaternion.Transform({}); }), "TQuaternion3DKeyAnimation.Transform not supported yet");
    EXPECT_EQ(MessageOf([&] { coordinates.Transform({}); }), "TCoordinateKeyAnimation.Transform not supported yet");
}

TEST(KeyAnimation, DefaultPathsPerKind) {
    TProbe probe(nullptr);
    EXPECT_EQ(TPoint3DKeyAnimation(&probe).PropertyName(), "Position.Point");
    EXPECT_EQ(TVector3DKeyAnimation(&probe).PropertyName(), "RotationAngle.Vector");
    EXPECT_EQ(TQuaternion3DKeyAnimation(&probe).PropertyName(), "Quaternion");
    EXPECT_EQ(TTransformationKeyAnimation(&probe).PropertyName(), "TransformMatrix");
    EXPECT_EQ(TCoordinateKeyAnimation(&probe).PropertyName(), "Coordinates");
}

// Frame baking advances a track by itself: at its ends it restarts, turns or stays, never stops.
TEST(KeyAnimation, TheCachingTickNeverEndsTheTrack) {
    // Worked example: when looping, ticks of 0.4 go 0.4, 0.8, then 1.2 passes the end and restarts
    // at 0.0, not 0.2. When turning, 1.2 is held at 1.0 and the next ticks run back through 0.6
    // and 0.2 to 0.0.
    const struct {
        const char* What;
        bool Loop;
        bool AutoReverse;
        std::vector<double> Times; // after each tick of 0.4 s
        int Finishes;
    } cases[] = {
        {"looping", true, false, {0.4, 0.8, 0.0, 0.4}, 0},
        {"once", false, false, {0.4, 0.8, 1.0, 1.0}, 1},
        {"turning once", false, true, {0.4, 0.8, 1.0, 0.6, 0.2, 0.0, 0.0}, 1},
        {"turning for ever", true, true, {0.4, 0.8, 1.0, 0.6, 0.2, 0.0, 0.4}, 0},
    };
    for (const auto& c : cases) {
        TProbe probe(nullptr);
        TPoint3DKeyAnimation* track = PointTrack(probe, {{0, 0}, {1, 10}});
        track->SetLoop(c.Loop);
        track->SetAutoReverse(c.AutoReverse);
        int finishes = 0;
        track->OnFinish = [&](TObject*) { ++finishes; };
        // The track is reset for caching before the first tick.
        track->ResetCaching();
        for (std::size_t i = 0; i < c.Times.size(); ++i) {
            track->ProcessCachingTick(0.4, 0.0);
            EXPECT_NEAR(track->CurrentTime(), c.Times[i], 1e-9) << c.What << ", tick " << i;
            // The written Y follows the clock at 10 times the normalized time, since the keys run
            // from 0 to 10 over one second.
            EXPECT_NEAR(probe.Point().Y, c.Times[i] * 10, 1e-5) << c.What << ", tick " << i;
        }
        // A track that does not loop finishes once, whether it stops at 1.0 or turns and stops at
        // 0.0; looping tracks never finish.
        EXPECT_EQ(finishes, c.Finishes) << c.What;
    }
}

using Point3DAnimationTest = test::AnimationTest;

// The small animation of its own: from StartValue (or the current value) to StopValue on the timer.
TEST_F(Point3DAnimationTest, MovesAPointPropertyOfItsParent) {
    // Root and StepMs come from the fixture; the probe is owned by Root and parented to it.
    auto* probe = new TProbe(&Root);
    probe->SetParent(&Root);
    probe->SetPoint({0, 4, 0});
    auto* animation = new TPoint3DAnimation(probe);
    // A new animation's duration is 0.2 s before it is set to 1 s below.
    EXPECT_DOUBLE_EQ(animation->Duration(), 0.2);
    animation->SetParent(probe);
    animation->SetPropertyName("Point");
    animation->SetStopValue({8, 0, 0});
    animation->SetStartFromCurrent(true);
    animation->SetDuration(1.0);
    animation->Start();
    // Start took the probe's current (0, 4, 0) as the start value.
    EXPECT_EQ(animation->StartValue(), TPoint3D(0, 4, 0));
    StepMs(250);
    // 250 ms of 1 s is a quarter of the way from (0, 4, 0) toward (8, 0, 0), which is (2, 3, 0).
    EXPECT_EQ(probe->Point(), TPoint3D(2, 3, 0));
    // A property of another type is left alone.
    animation->SetPropertyName("Vector");
    StepMs(250);
    // The point keeps its last value, and the vector stays default-constructed.
    EXPECT_EQ(probe->Point(), TPoint3D(2, 3, 0));
    EXPECT_EQ(probe->Vector(), TVector3D());
}

} // namespace
} // namespace velodra
