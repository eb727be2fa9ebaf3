// Interpolator definitions: key search, normalisation, blending per value type, interpolation
// kinds, text forms, and the way playback reads a track.
#include "defs/DefTypes.hpp"
#include "defs/KeyValueText.hpp"
#include "defs/TrackPlayback.hpp"
#include "platform/MathExpect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velodra;
using velodra::test::MatrixNear;
using velodra::test::PointNear;

namespace {

// Passes only when each of the four components, W included, differs by at most AEps. On failure
// the message prints both vectors in full.
testing::AssertionResult VectorNear(const TVector3D& A, const TVector3D& B, float AEps = 1e-4f) {
    if (std::fabs(A.X - B.X) <= AEps && std::fabs(A.Y - B.Y) <= AEps && std::fabs(A.Z - B.Z) <= AEps &&
        std::fabs(A.W - B.W) <= AEps) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << A.X << ", " << A.Y << ", " << A.Z << ", " << A.W << ") != (" << B.X
                                       << ", " << B.Y << ", " << B.Z << ", " << B.W << ")";
}

// A stage-less track with keys at 0, 0.75 and 1 (the demonstration's root track).
struct RootTrack : ::testing::Test {
    // The track has no stage, so it starts with the defaults a new interpolator gets. Keys are
    // added in SetUp, in ascending time.
    TPoint3DInterpolatorDef Track{nullptr};
    void SetUp() override {
        Track.AddKey(0.0f, {0, 0, 0});
        Track.AddKey(0.75f, {0, -0.75f, 0});
        Track.AddKey(1.0f, {0, -1, 0});
    }
};

} // namespace

// FindKeys returns the pair (start, start+1) of the first two keys whose times enclose the delta.
// At 0.75 the first pair [0, 0.75] already encloses it, so start is 0, not 1. Times outside [0,
// 1], and NaN (every comparison with it is false), find no pair.
TEST_F(RootTrack, FindKeysTakesTheFirstPairThatBracketsTheTime) {
    struct TRow {
        float Delta;
        bool Found;
        std::int32_t Start;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TRow rows[] = {{0.0f, true, 0}, {0.5f, true, 0},  {0.75f, true, 0},  {0.8f, true, 1},
                         {1.0f, true, 1}, {1.1f, false, 0}, {-0.1f, false, 0}, {nan, false, 0}};
    for (const TRow& row : rows) {
        // Start and stop are seeded with -1, and they are checked only when a pair is reported.
        std::int32_t start = -1, stop = -1;
        EXPECT_EQ(Track.FindKeys(row.Delta, start, stop), row.Found) << row.Delta;
        if (row.Found) {
            EXPECT_EQ(start, row.Start) << row.Delta;
            EXPECT_EQ(stop, row.Start + 1) << row.Delta;
        }
    }
    // A track with one key has no pair, even at that key's own time.
    TPoint3DInterpolatorDef single(nullptr);
    single.AddKey(0.0f, {1, 2, 3});
    std::int32_t start = 0, stop = 0;
    EXPECT_FALSE(single.FindKeys(0.0f, start, stop)) << "one key brackets nothing";
}

TEST_F(RootTrack, ComputeInterpolatedKeyBlendsLinearly) {
    float key = 0;
    TInterpolationType kind = TInterpolationType::Elastic;
    TPoint3D value{9, 9, 9};
    ASSERT_TRUE(Track.ComputeInterpolatedKey(0.875f, key, kind, value));
    EXPECT_TRUE(PointNear(value, {0, -0.875f, 0}));
    EXPECT_FLOAT_EQ(key, 0.875f);
    EXPECT_EQ(kind, TInterpolationType::Linear);
    // 1.5 lies past the last key, so the call returns false and leaves value as the previous call
    // wrote it.
    EXPECT_FALSE(Track.ComputeInterpolatedKey(1.5f, key, kind, value));
    EXPECT_TRUE(PointNear(value, {0, -0.875f, 0})) << "nothing is written without a pair";

    // Two keys at the same time still form a pair here, and the factor becomes 0, which yields the
    // start key. Playback treats the same case differently: it writes nothing.
    TPoint3DInterpolatorDef equal(nullptr);
    equal.AddKey(0.5f, {1, 1, 1});
    equal.AddKey(0.5f, {2, 2, 2});
    ASSERT_TRUE(equal.ComputeInterpolatedKey(0.5f, key, kind, value));
    EXPECT_TRUE(PointNear(value, {1, 1, 1})) << "equal key times blend with factor 0";
}

// Every interpolation kind is stored with its key and its ordinal, and blending stays linear.
TEST(Interpolator, InterpolationKindsAreKeptButBlendLinearly) {
    // The names are in ordinal order. The loop indexes this array by ordinal, and a later check
    // refuses ordinal 11, so there are eleven kinds.
    const char* names[] = {"Linear",      "Quadratic", "Cubic",   "Quartic", "Quintic", "Sinusoidal",
                           "Exponential", "Circular",  "Elastic", "Back",    "Bounce"};
    for (int ordinal = 0; ordinal < InterpolationTypeCount; ++ordinal) {
        SCOPED_TRACE(names[ordinal]);
        TInterpolationType kind = TInterpolationType::Linear;
        // The ordinal lookup succeeds for every ordinal in range, and the name lookup gives the
        // matching text.
        ASSERT_TRUE(TryInterpolationTypeFromOrdinal(ordinal, kind));
        EXPECT_EQ(static_cast<int>(kind), ordinal);
        EXPECT_STREQ(InterpolationTypeName(kind), names[ordinal]);

        TVector3DInterpolatorDef track(nullptr);
        track.AddKey(0.0f, {0, 0, 0, 1}, kind);
        track.AddKey(1.0f, {0, 0, 0, 1}, kind);
        EXPECT_EQ(track.KeyInterpolation(0), kind);
        TPoint3DInterpolatorDef points(nullptr);
        // AddKeys takes parallel lists of times, values and kinds. At 0.25 between x = 0 and x = 4
        // the result is x = 1, whatever kind was stored.
        points.AddKeys({0.0f, 1.0f}, {{0, 0, 0}, {4, 0, 0}}, {kind, kind});
        float key = 0;
        TInterpolationType reported = kind;
        TPoint3D value;
        ASSERT_TRUE(points.ComputeInterpolatedKey(0.25f, key, reported, value));
        EXPECT_TRUE(PointNear(value, {1, 0, 0}));
        EXPECT_EQ(reported, TInterpolationType::Linear);
    }
    TInterpolationType kind = TInterpolationType::Cubic;
    // Out-of-range ordinals return false and leave the output untouched, so it is still Cubic.
    EXPECT_FALSE(TryInterpolationTypeFromOrdinal(11, kind));
    EXPECT_FALSE(TryInterpolationTypeFromOrdinal(-1, kind));
    EXPECT_EQ(kind, TInterpolationType::Cubic);
    // A value outside the enumeration has an empty name.
    EXPECT_STREQ(InterpolationTypeName(static_cast<TInterpolationType>(42)), "");
}

// Key times are divided by the last time: 0, 1.5, 3 become 0, 0.5, 1, and Duration takes the last
// time, 3.
TEST(Interpolator, NormalizeKeyTimeValues) {
    TPoint3DInterpolatorDef absolute(nullptr);
    absolute.AddKeys({0.0f, 1.5f, 3.0f}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {});
    absolute.NormalizeKeyTimeValues();
    EXPECT_FLOAT_EQ(absolute.Duration, 3.0f);
    EXPECT_FLOAT_EQ(absolute.KeyTime(0), 0.0f);
    EXPECT_FLOAT_EQ(absolute.KeyTime(1), 0.5f);
    EXPECT_FLOAT_EQ(absolute.KeyTime(2), 1.0f);

    // Normalising an empty track leaves it empty, with no copy added.
    TPoint3DInterpolatorDef none(nullptr);
    none.NormalizeKeyTimeValues();
    EXPECT_EQ(none.KeyCount(), 0);

    // One key gets a copy at the end; a duration that is not positive becomes 1.
    TPoint3DInterpolatorDef one(nullptr);
    // Duration 0 is not positive, so it becomes 1. The single key at 0.25 keeps its time, and a
    // copy with the same value and kind is appended at 1.
    one.Duration = 0.0f;
    one.AddKey(0.25f, {1, 2, 3}, TInterpolationType::Back);
    one.NormalizeKeyTimeValues();
    ASSERT_EQ(one.KeyCount(), 2);
    EXPECT_FLOAT_EQ(one.KeyTime(0), 0.25f);
    EXPECT_FLOAT_EQ(one.KeyTime(1), 1.0f);
    EXPECT_EQ(one.Key(1)->Value, (TPoint3D{1, 2, 3}));
    EXPECT_EQ(one.KeyInterpolation(1), TInterpolationType::Back);
    EXPECT_FLOAT_EQ(one.Duration, 1.0f);

    // A single key after the end would never apply; it holds its value over the whole pass.
    TPoint3DInterpolatorDef late(nullptr);
    // The key at 2.5 lies inside Duration 4, yet it is moved to time 0 and Duration stays 4.
    // Playback at 0.5 succeeds, although a single key writes nothing, so the track now has a pair
    // that holds {7, 0, 0}.
    late.Duration = 4.0f;
    late.AddKey(2.5f, {7, 0, 0});
    late.NormalizeKeyTimeValues();
    EXPECT_FLOAT_EQ(late.KeyTime(0), 0.0f);
    EXPECT_FLOAT_EQ(late.Duration, 4.0f);
    TPoint3D value;
    ASSERT_TRUE(PlaybackValue(late, 0.5f, value));
    EXPECT_EQ(value, (TPoint3D{7, 0, 0}));
}

// Each refused key throws and leaves the one existing key at 0.5 in place.
TEST(Interpolator, BadKeysAreRefusedWithoutChangingTheTrack) {
    TPoint3DInterpolatorDef track(nullptr);
    track.AddKey(0.5f, {1, 0, 0});
    // Key times must not go backwards. NaN and infinity are refused as well.
    EXPECT_THROW(track.AddKey(0.25f, {2, 0, 0}), Exception);
    EXPECT_THROW(track.AddKey(std::numeric_limits<float>::quiet_NaN(), {2, 0, 0}), Exception);
    EXPECT_THROW(track.AddKey(std::numeric_limits<float>::infinity(), {2, 0, 0}), Exception);
    try {
        // The second time, 0.6, goes back from 0.75, so the whole list is refused. The message
        // names both times. The single value for two times is not what stops it.
        track.AddKeys({0.75f, 0.6f}, {{0, 0, 0}}, {});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "failed to add interpolator key - key time 0.6 lies before the previous key time 0.75");
    }
    EXPECT_EQ(track.KeyCount(), 1) << "a refused key list adds nothing";
    try {
        // A non-empty time list with no values is refused with its own message. All three lists
        // empty is a no-op.
        track.AddKeys({0.75f}, {}, {});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "failed to add multiple interpolator keys - array length differs");
    }
    track.AddKeys({}, {}, {});
    EXPECT_EQ(track.KeyCount(), 1);

    // Short value and kind lists: the last value, Linear.
    track.AddKeys({0.6f, 0.7f, 0.8f}, {{1, 1, 1}, {2, 2, 2}}, {TInterpolationType::Bounce});
    ASSERT_EQ(track.KeyCount(), 4);
    EXPECT_EQ(track.Key(3)->Value, (TPoint3D{2, 2, 2}));
    EXPECT_EQ(track.KeyInterpolation(1), TInterpolationType::Bounce);
    EXPECT_EQ(track.KeyInterpolation(2), TInterpolationType::Linear);

    // Values given as TValue must be of the track's type.
    EXPECT_THROW(track.AddKeyValue(0.9f, TValue(TVector3D(1, 2, 3, 4)), TInterpolationType::Linear), EInvalidCast);
    EXPECT_THROW(track.AddKeyValue(0.9f, TValue(3.5), TInterpolationType::Linear), EInvalidCast);
    track.AddKeyValue(0.9f, TValue(TPoint3D{5, 5, 5}), TInterpolationType::Linear);
    EXPECT_EQ(track.Key(4)->Value, (TPoint3D{5, 5, 5}));
    TQuaternion3DInterpolatorDef rotation(nullptr);
    // A rotation track accepts a four-component vector, and Z is carried through as 0.6.
    rotation.AddKeyValue(0.0f, TValue(TVector3D(0, 0, 0.6f, 0.8f)), TInterpolationType::Linear);
    EXPECT_FLOAT_EQ(rotation.Key(0)->Value.Z, 0.6f);
    TMeshInterpolatorDef mesh(nullptr);
    // A mesh track refuses a single point and adds no key.
    EXPECT_THROW(mesh.AddKeyValue(0.0f, TValue(TPoint3D{}), TInterpolationType::Linear), EInvalidCast);
    EXPECT_EQ(mesh.KeyCount(), 0);

    // Readers append empty keys and fill them afterwards.
    mesh.AddEmptyKey();
    EXPECT_FLOAT_EQ(mesh.KeyTime(0), 0.0f);
    EXPECT_TRUE(mesh.Key(0)->Value.empty());
    EXPECT_THROW(mesh.KeyTime(1), EArgumentOutOfRangeException);
}

// Two rotations 90 degrees apart in four dimensions meet halfway at (sqrt 0.5, sqrt 0.5, 0, 0).
// The negated identity is the same rotation, so any factor gives the identity.
TEST(Interpolator, SphericalInterpolationOfRotations) {
    // Four-component vectors blended as quaternions.
    EXPECT_TRUE(VectorNear(SphericalKeyInterpolation({1, 0, 0, 0}, {0, 1, 0, 0}, 0.5f), {0.70711f, 0.70711f, 0, 0}));
    // The opposite sign is the same rotation: no detour.
    EXPECT_TRUE(VectorNear(SphericalKeyInterpolation({0, 0, 0, 1}, {0, 0, 0, -1}, 0.3f), {0, 0, 0, 1}));

    TQuaternion3DInterpolatorDef rotation(nullptr);
    const TQuaternion3D quarter = TQuaternion3D::FromAxisAngle({0, 0, 1}, DegToRad(90));
    // The first key has length 2, yet halfway to a 90-degree turn about Z the result is the
    // 45-degree turn and has unit length.
    rotation.AddKey(0.0f, {0, 0, 0, 2}); // not normalised: the same rotation as the identity
    rotation.AddKey(1.0f, quarter);
    float key = 0;
    TInterpolationType kind{};
    TQuaternion3D value;
    ASSERT_TRUE(rotation.ComputeInterpolatedKey(0.5f, key, kind, value));
    EXPECT_TRUE(MatrixNear(value.ToMatrix(), TMatrix3D::CreateRotationZ(DegToRad(45)), 1e-5f));
    EXPECT_NEAR(value.Length(), 1.0f, 1e-5f);

    // A plain four-component vector track also blends spherically: its halfway value matches the
    // quaternion case above.
    TVector3DInterpolatorDef vector(nullptr);
    vector.AddKey(0.0f, {1, 0, 0, 0});
    vector.AddKey(1.0f, {0, 1, 0, 0});
    TVector3D blended;
    ASSERT_TRUE(vector.ComputeInterpolatedKey(0.5f, key, kind, blended));
    EXPECT_TRUE(VectorNear(blended, {0.70711f, 0.70711f, 0, 0}));
}

// Each matrix is scale, then rotation about Y, then translation. The blend at the end times
// returns the keys themselves.
TEST(Interpolator, TransformationKeysComeBackAtTheirOwnTimes) {
    const TMatrix3D a = TMatrix3D::CreateScaling({2, 2, 2}) * TMatrix3D::CreateRotationY(DegToRad(30)) *
                        TMatrix3D::CreateTranslation({1, 2, 3});
    const TMatrix3D b = TMatrix3D::CreateScaling({4, 2, 2}) * TMatrix3D::CreateRotationY(DegToRad(90)) *
                        TMatrix3D::CreateTranslation({3, 2, 1});
    TTransformationInterpolatorDef track(nullptr);
    track.AddKey(0.0f, a);
    track.AddKey(1.0f, b);
    float key = 0;
    TInterpolationType kind{};
    TMatrix3D value;
    ASSERT_TRUE(track.ComputeInterpolatedKey(0.0f, key, kind, value));
    EXPECT_TRUE(MatrixNear(value, a, 1e-5f));
    ASSERT_TRUE(track.ComputeInterpolatedKey(1.0f, key, kind, value));
    EXPECT_TRUE(MatrixNear(value, b, 1e-5f));
    // Halfway, the parts are blended separately: scale (2 + 4) / 2 = 3 on X, angle (30 + 90) / 2 =
    // 60 degrees, translation (1 + 3) / 2 = 2 on X and Z. The result is not an element-wise mix of
    // the two matrices.
    ASSERT_TRUE(track.ComputeInterpolatedKey(0.5f, key, kind, value));
    const TMatrix3D half = TMatrix3D::CreateScaling({3, 2, 2}) * TMatrix3D::CreateRotationY(DegToRad(60)) *
                           TMatrix3D::CreateTranslation({2, 2, 2});
    EXPECT_TRUE(MatrixNear(value, half, 1e-5f));
}

// Mesh tracks refuse ComputeInterpolatedKey with an exception. Playback blends each point index
// instead: point 0 goes from 0 to 2 and gives x = 1, point 1 goes from 1 to 3 and gives x = 2.
// Point 2 has no partner in the two-point stop key and keeps {5, 5, 5}.
TEST(Interpolator, MeshTracksAreNotBakedButPlayPointByPoint) {
    TMeshInterpolatorDef track(nullptr);
    track.AddKey(0.0f, {{0, 0, 0}, {1, 1, 1}, {5, 5, 5}});
    track.AddKey(1.0f, {{2, 0, 0}, {3, 1, 1}});
    float key = 0;
    TInterpolationType kind{};
    std::vector<TPoint3D> value;
    try {
        track.ComputeInterpolatedKey(0.5f, key, kind, value);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TMeshInterpolatorDef.ComputeInterpolatedKey not implemented yet");
    }
    ASSERT_TRUE(PlaybackValue(track, 0.5f, value));
    ASSERT_EQ(value.size(), 3u) << "the start key's length";
    EXPECT_EQ(value[0], (TPoint3D{1, 0, 0}));
    EXPECT_EQ(value[1], (TPoint3D{2, 1, 1}));
    EXPECT_EQ(value[2], (TPoint3D{5, 5, 5})) << "a point the stop key lacks keeps its value";
}

// Playback: every kind blends in time linearly; a missing pair writes nothing.
TEST(Interpolator, PlaybackClockAndBlends) {
    TPoint3DInterpolatorDef track(nullptr);
    track.Duration = 2.0f;
    // Normalised time is seconds / Duration. Looping wraps it: 3 / 2 = 1.5 becomes 0.5, and 4 / 2
    // = 2 becomes 0.
    EXPECT_FLOAT_EQ(TrackNormalizedTime(track, 3.0), 0.5f) << "looping";
    EXPECT_FLOAT_EQ(TrackNormalizedTime(track, 4.0), 0.0f);
    // Without looping, 1.5 clamps to 1. A Duration of zero or below gives 0.
    track.Loop = false;
    EXPECT_FLOAT_EQ(TrackNormalizedTime(track, 3.0), 1.0f);
    track.Duration = 0.0f;
    EXPECT_FLOAT_EQ(TrackNormalizedTime(track, 3.0), 0.0f);
    track.Duration = -2.0f;
    EXPECT_FLOAT_EQ(TrackNormalizedTime(track, 3.0), 0.0f);

    // The value starts at 7s so it can be seen that failed playback writes nothing.
    TPoint3D value{7, 7, 7};
    track.AddKey(0.0f, {1, 1, 1});
    EXPECT_FALSE(PlaybackValue(track, 0.0f, value)) << "a single key writes nothing";
    track.AddKey(0.0f, {2, 2, 2});
    EXPECT_FALSE(PlaybackValue(track, 0.0f, value)) << "equal key times write nothing";
    EXPECT_EQ(value, (TPoint3D{7, 7, 7}));

    // The inputs each have length sqrt 2. The expected result is their sum, (1, 1, 0, 2), scaled
    // by 1/sqrt 2.
    EXPECT_TRUE(
        VectorNear(SphericalPlaybackBlend({1, 0, 0, 1}, {0, 1, 0, 1}, 0.5f), {0.70711f, 0.70711f, 0, 1.41421f}));
    // Equal inputs give the same value at any factor.
    EXPECT_TRUE(VectorNear(PlaybackBlend(TVector3D(1, 0, 0, 1), TVector3D(1, 0, 0, 1), 0.25f), {1, 0, 0, 1}));
    // A quarter of the way from the identity to a translation of 4 on X is a translation of 1.
    const TMatrix3D m = PlaybackBlend(TMatrix3D(), TMatrix3D::CreateTranslation({4, 0, 0}), 0.25f);
    EXPECT_TRUE(MatrixNear(m, TMatrix3D::CreateTranslation({1, 0, 0})));
    // Factor 0 returns the start rotation, the identity.
    const TQuaternion3D q = PlaybackBlend(TQuaternion3D(), TQuaternion3D::FromAxisAngle({0, 1, 0}, DegToRad(60)), 0.0f);
    EXPECT_TRUE(MatrixNear(q.ToMatrix(), TMatrix3D()));
}

// Half-way between rotations of 170 and 190 degrees (and between keys of opposite signs) a joint is
// turned 180 degrees: the short arc, whatever sign each key is written with.
TEST(Interpolator, QuaternionKeysBlendAlongTheShortArc) {
    // Each case turns about Z. The -1 sign negates the whole second key, which is the same
    // rotation, so the halfway turn must not change. From -120 to 120 degrees the short arc passes
    // through 180, not through 0.
    const TPoint3D axis{0, 0, 1};
    const struct {
        float From, To, Sign, Halfway; // degrees; Sign multiplies the second key's four components
    } cases[] = {{170, 190, 1, 180}, {170, 190, -1, 180}, {10, -30, 1, -10}, {0, 42, -1, 21}, {-120, 120, 1, 180}};
    for (const auto& c : cases) {
        const TQuaternion3D a = TQuaternion3D::FromAxisAngle(axis, DegToRad(c.From));
        TQuaternion3D b = TQuaternion3D::FromAxisAngle(axis, DegToRad(c.To));
        b = {b.X * c.Sign, b.Y * c.Sign, b.Z * c.Sign, b.W * c.Sign};
        const TQuaternion3D half = PlaybackBlend(a, b, 0.5f);
        // Only X and Y of the turned unit X vector are compared. A turn about Z leaves Z at 0, and
        // comparing the turned point rather than the four components accepts either sign of the
        // result.
        const TPoint3D turned = TPoint3D(1, 0, 0) * half.ToMatrix();
        const TPoint3D expected = TPoint3D(1, 0, 0) * TQuaternion3D::FromAxisAngle(axis, DegToRad(c.Halfway)).ToMatrix();
        EXPECT_NEAR(turned.X, expected.X, 1e-4f) << c.From << " to " << c.To << " (sign " << c.Sign << ")";
        EXPECT_NEAR(turned.Y, expected.Y, 1e-4f) << c.From << " to " << c.To << " (sign " << c.Sign << ")";
    }
}

// Point and quaternion values are written as space-separated numbers with seven decimals.
TEST(Interpolator, KeyValuesInTextForm) {
    TPoint3DInterpolatorDef points(nullptr);
    points.AddKey(0.0f, {1.5f, -2, 0});
    EXPECT_EQ(points.KeyValueToText(0), "1.5000000 -2.0000000 0.0000000");
    // A comma also separates numbers, and a missing third number reads as 0.
    points.SetKeyValueFromText(0, "3,4.25");
    EXPECT_EQ(points.Key(0)->Value, (TPoint3D{3, 4.25f, 0}));
    // The non-number "x" reads as 0, and the exponent form 1e1 reads as 10.
    points.SetKeyValueFromText(0, "  x  2   1e1 ");
    EXPECT_EQ(points.Key(0)->Value, (TPoint3D{0, 2, 10})) << "a part that is not a number reads as 0";

    TQuaternion3DInterpolatorDef rotation(nullptr);
    rotation.AddKey(0.0f, {0.1f, 0.2f, 0.3f, 0.9f});
    EXPECT_EQ(rotation.KeyValueToText(0), "0.1000000 0.2000000 0.3000000 0.9000000");

    TTransformationInterpolatorDef transform(nullptr);
    transform.AddKey(0.0f, TMatrix3D::CreateTranslation({1, 2, 3}));
    // A transform key written as text reads back to the same matrix.
    EXPECT_EQ(TextToMatrix3D(transform.KeyValueToText(0)), TMatrix3D::CreateTranslation({1, 2, 3}));
    // Text with no numbers reads as the identity. Six numbers are too few to place in a matrix, so
    // the read throws.
    EXPECT_EQ(TextToMatrix3D("   "), TMatrix3D()) << "no numbers: identity";
    EXPECT_THROW(TextToMatrix3D("2 0 0 0 0 3"), Exception) << "a short matrix text cannot be placed";

    TMeshInterpolatorDef mesh(nullptr);
    mesh.AddEmptyKey();
    // Eight numbers make two whole points, and the last two numbers are dropped.
    mesh.SetKeyValueFromText(0, "1 2 3 4 5 6 7 8");
    ASSERT_EQ(mesh.Key(0)->Value.size(), 2u) << "an incomplete last point is dropped";
    EXPECT_EQ(mesh.Key(0)->Value[1], (TPoint3D{4, 5, 6}));
    EXPECT_EQ(mesh.KeyValueToText(0), Point3DArrayToText({{1, 2, 3}, {4, 5, 6}}));
    // Key index 3 does not exist on a one-key mesh track, so setting its text throws.
    EXPECT_THROW(mesh.SetKeyValueFromText(3, "1 2 3"), EArgumentOutOfRangeException);
}

// The node has its own translation of 5 on Z. Position runs for 2 s to x = 4, and the angles run
// for 1 s to 90 on Y. Stages and tracks are created with new and handed to the model through
// AddStage and AddInterpolator.
TEST(Interpolator, UnifyMergesPositionRotationAndScaleIntoOneTransformTrack) {
    TModelDef model;
    TTransformDef node;
    node.Transform = TMatrix3D::CreateTranslation({0, 0, 5});
    auto* animation = model.AddEmptyAnimation("A");
    auto* stage = new TAnimationStageDef(animation);
    stage->Id = "S";
    stage->SetReference(&node);
    stage->KeyUnifyFlags = {TKeyUnifyFlag::AbsoluteKeyTransform};
    animation->AddStage(stage);
    auto* position = new TPoint3DInterpolatorDef(stage);
    position->Path = "Position.Point";
    position->Duration = 2.0f;
    position->AddKey(0.0f, {0, 0, 0});
    position->AddKey(1.0f, {4, 0, 0});
    stage->AddInterpolator(position);
    auto* angles = new TPoint3DInterpolatorDef(stage);
    angles->Path = "RotationAngle.Point";
    angles->Duration = 1.0f;
    angles->AddKey(0.0f, {0, 0, 0});
    angles->AddKey(1.0f, {0, 90, 0});
    stage->AddInterpolator(angles);
    auto* other = new TPoint3DInterpolatorDef(stage);
    other->Path = "Opacity";
    stage->AddInterpolator(other);

    std::vector<float> times;
    // The callback is invoked once per merged key, with the stage and the key's normalised time.
    // Over 2 s, keys at 0, 1 and 2 s give 0, 0.5 and 1.
    animation->UnifyInterpolators({}, [&](TAnimationStageDef* AStage, float ATime, TMatrix3D&) {
        EXPECT_EQ(AStage, stage);
        times.push_back(ATime);
    });
    // Position and angles are removed and one transformation track is appended. The Opacity track
    // stays and moves to index 0.
    ASSERT_EQ(stage->Interpolators.Count(), 2) << "the merged tracks are replaced, others stay";
    EXPECT_EQ(stage->Interpolators[0], other);
    auto* merged = dynamic_cast<TTransformationInterpolatorDef*>(stage->Interpolators[1]);
    ASSERT_NE(merged, nullptr);
    // The merged track's id is built from the stage id. Its Duration is that of the longest merged
    // track, 2 s.
    EXPECT_EQ(merged->Id, "S_transform_merged_0");
    EXPECT_FLOAT_EQ(merged->Duration, 2.0f);
    ASSERT_EQ(merged->KeyCount(), 3) << "keys at 0 s, 1 s and 2 s";
    EXPECT_EQ(times, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    // At 1 s: halfway along, and the rotation (held after its end) at 90 degrees.
    EXPECT_TRUE(MatrixNear(merged->Key(1)->Value,
                           TMatrix3D::CreateRotationX(DegToRad(90)) * TMatrix3D::CreateTranslation({2, 0, 0}), 1e-5f));
}
