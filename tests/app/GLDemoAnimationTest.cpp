// The demonstration's three-second animation played on a clock stepped by hand: the root's position,
// the bones' angles, the joints' world positions and skinned vertices at times worked out from the
// keys, across the wrap; stopping, restarting, speed, and starting where it cannot run.
#include "GLDemoModelFixture.hpp"

#include "defs/AnimationDefs.hpp"
#include "platform/UiTestSupport.hpp"
#include "platform/anim/AnimationTimer.hpp"
#include "platform/core/Log.hpp"
#include "scene/Animation.hpp"
#include "scene/KeyAnimations.hpp"
#include "scene/SkeletonKeyAnimation.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velodra {
namespace {

using test::GLDemoModel;
using test::GLDemoModelInViewport;
using test::Near;
using test::QuadPoints;

// Row-vector turns, written out: p x Ry(a) and p x Rz(a), a in degrees.
TPoint3D TurnY(const TPoint3D& P, double ADegrees) {
    const double a = ADegrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {static_cast<float>(P.X * c + P.Z * s), P.Y, static_cast<float>(-P.X * s + P.Z * c)};
}
TPoint3D TurnZ(const TPoint3D& P, double ADegrees) {
    const double a = ADegrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {static_cast<float>(P.X * c - P.Y * s), static_cast<float>(P.X * s + P.Y * c), P.Z};
}

// The pose the keys give: the root at (0, RootY, 0), Bone1 turned about Y, Bone2 about Z (degrees).
struct TPose {
    float RootY;
    float Bone1;
    float Bone2;
};

// Where each joint takes a bind-pose point: the root moves it, Bone1 (bound at (0, -1, 0)) turns it
// about its own place, Bone2 (bound at (-1, -1, 0), one unit along -X from Bone1) turns it about Z
// and is carried by Bone1.
TPoint3D ByRoot(const TPoint3D& P, const TPose& A) { return P + TPoint3D(0, A.RootY, 0); }
TPoint3D ByBone1(const TPoint3D& P, const TPose& A) {
    return TurnY(P + TPoint3D(0, 1, 0), A.Bone1) + TPoint3D(0, A.RootY - 1, 0);
}
TPoint3D ByBone2(const TPoint3D& P, const TPose& A) {
    return TurnY(TurnZ(P + TPoint3D(1, 1, 0), A.Bone2) + TPoint3D(-1, 0, 0), A.Bone1) + TPoint3D(0, A.RootY - 1, 0);
}

// The builder's weights per quad (root, Bone1, Bone2); quad 1 sums to 1.25, so its bind position
// keeps the share 1 - 1.25 and the blend is divided by 1.25.
TPoint3D ExpectedSkinned(std::uint32_t APoint, const TPose& A) {
    static const float weights[3][3] = {{0.75f, 0.25f, 0}, {0.25f, 0.75f, 0.25f}, {0, 0.25f, 0.75f}};
    const float* w = weights[APoint / 4];
    const TPoint3D p = QuadPoints[APoint];
    const float sum = w[0] + w[1] + w[2];
    const TPoint3D blended = ByRoot(p, A) * w[0] + ByBone1(p, A) * w[1] + ByBone2(p, A) * w[2];
    return p * (1 - sum) + blended * (1 / sum);
}

// The animation timer on a clock of the test's own.
class GLDemoAnimation : public GLDemoModelInViewport {
protected:
    void SetUp() override {
        GLDemoModelInViewport::SetUp();
        TAnimationTimer::Release();
        Animation = Model->AnimationManager()->Current();
        ASSERT_NE(Animation, nullptr);
    }
    void TearDown() override {
        GLDemoModelInViewport::TearDown();
        TAnimationTimer::Release();
    }
    // Runs the timer once at ASeconds after the start (the clock only moves forward).
    void StepTo(double ASeconds) {
        Clock.AdvanceMs((ASeconds - FElapsed) * 1000.0);
        FElapsed = ASeconds;
        TAnimationTimer::Global().Step();
    }
    void ExpectPose(const TPose& AExpected, const std::string& AWhen) {
        EXPECT_TRUE(Near(Joint("SkeletonRoot")->Position().Point(), {0, AExpected.RootY, 0}, 1e-5f)) << AWhen;
        EXPECT_TRUE(Near(Joint("Bone1")->RotationAngle().Point(), {0, AExpected.Bone1, 0}, 1e-4f)) << AWhen;
        EXPECT_TRUE(Near(Joint("Bone2")->RotationAngle().Point(), {0, 0, AExpected.Bone2}, 1e-4f)) << AWhen;
        EXPECT_TRUE(Near(Joint("SkeletonRoot")->AbsolutePosition(), {0, AExpected.RootY, 0}, 1e-5f)) << AWhen;
        EXPECT_TRUE(Near(Joint("Bone1")->AbsolutePosition(), {0, AExpected.RootY - 1, 0}, 1e-5f)) << AWhen;
        EXPECT_TRUE(Near(Joint("Bone2")->AbsolutePosition(), ByBone1({-1, -1, 0}, AExpected), 1e-4f)) << AWhen;
    }
    void ExpectSkin(const TPose& AExpected, const std::string& AWhen) {
        for (std::uint32_t p : {0u, 2u, 4u, 6u, 8u, 10u})
            EXPECT_TRUE(Near(SkinnedPoint(p), ExpectedSkinned(p, AExpected), 1e-4f)) << AWhen << ", point " << p;
    }

    test::TManualClock Clock;
    TVelodraAnimation* Animation = nullptr;

private:
    double FElapsed = 0.0;
};

TEST_F(GLDemoAnimation, OneAnimationOfThreeTracksIsCurrentBeforeItPlays) {
    EXPECT_EQ(Model->AnimationManager()->Animations().size(), 1u);
    EXPECT_EQ(Animation->Name(), "CustomAnimation1");
    EXPECT_EQ(Animation->Parent(), Model);
    EXPECT_EQ(Model->CurrentAnimationName(), "CustomAnimation1");
    EXPECT_DOUBLE_EQ(Animation->Duration, 3.0);
    EXPECT_EQ(Animation->FrameCount, 180);
    EXPECT_FALSE(Animation->IsRunning());
    TSkeletonKeyAnimation* skeleton = Animation->Skeleton();
    EXPECT_EQ(skeleton->Parent(), Model);
    EXPECT_TRUE(skeleton->Loop());
    const struct {
        const char* Target;
        const char* Path;
    } tracks[] = {{"SkeletonRoot", "Position.Point"}, {"Bone1", "RotationAngle.Point"}, {"Bone2", "RotationAngle.Point"}};
    ASSERT_EQ(skeleton->Interpolators().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        auto* track = dynamic_cast<TPoint3DKeyAnimation*>(skeleton->Interpolators()[i]);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->Parent(), Joint(tracks[i].Target));
        EXPECT_EQ(track->PropertyName(), tracks[i].Path);
        EXPECT_DOUBLE_EQ(track->Duration(), 3.0);
        EXPECT_TRUE(track->Loop());
        EXPECT_FALSE(track->Enabled());
        EXPECT_EQ(track->Keys().Count(), 3);
    }
}

TEST_F(GLDemoAnimation, PlaysTheKeysAndBendsTheSkinAcrossTheWrap) {
    Animation->Start();
    EXPECT_TRUE(Animation->IsRunning());
    const struct {
        double Seconds;
        TPose Pose;
    } steps[] = {
        {0.0, {0, 0, 0}},                      // applied by the start itself
        {0.5, {-0.75f / 4.5f, 20, -20}},       // 0.5 / 2.25 of the way to the middle keys
        {1.5, {-0.5f, 60, -60}},
        {2.25, {-0.75f, 90, -90}},             // the middle keys
        {2.625, {-0.875f, 135, -135}},         // half way to the last keys
        {3.125, {0, 0, 0}},                    // past the end: the wrap shows time 0
        {3.625, {-0.75f / 4.5f, 20, -20}},     // 0.5 s into the second loop
    };
    for (const auto& step : steps) {
        if (step.Seconds > 0) StepTo(step.Seconds);
        const std::string when = std::to_string(step.Seconds) + " s";
        ExpectPose(step.Pose, when);
        Armature->AnimateSkin();
        ExpectSkin(step.Pose, when);
    }
    EXPECT_TRUE(Animation->IsRunning());
}

TEST_F(GLDemoAnimation, AFrameDrawsTheSkinOfThePoseTheTimerMade) {
    Animation->Start();
    StepTo(1.5);
    Frame();
    ExpectSkin({-0.5f, 60, -60}, "drawn at 1.5 s");
}

TEST_F(GLDemoAnimation, StopFreezesPoseAndSkinAndLeavesTheTimer) {
    Animation->Start();
    StepTo(1.5);
    Armature->AnimateSkin();
    Animation->Stop();
    EXPECT_FALSE(Animation->IsRunning());
    EXPECT_TRUE(TAnimationTimer::Global().Animations().empty());
    StepTo(2.5);
    ExpectPose({-0.5f, 60, -60}, "stopped");
    // The skin is not recomputed while stopped, even for a joint moved by hand.
    Joint("SkeletonRoot")->Position().SetPoint({0, 3, 0});
    Armature->AnimateSkin();
    Frame();
    ExpectSkin({-0.5f, 60, -60}, "stopped");

    // Played again by id, it starts from its beginning.
    EXPECT_EQ(Model->AnimationManager()->PlayAnimation("CustomAnimation1"), Animation);
    EXPECT_TRUE(Animation->IsRunning());
    ExpectPose({0, 0, 0}, "restarted");
    StepTo(4.0); // restarted at 2.5 s
    ExpectPose({-0.5f, 60, -60}, "1.5 s after the restart");
}

TEST_F(GLDemoAnimation, SpeedTwoPlaysTheLoopInHalfTheTime) {
    Animation->SetSpeed(2.0);
    Animation->Start();
    StepTo(0.75);
    ExpectPose({-0.5f, 60, -60}, "0.75 s at speed 2");
    StepTo(1.3125);
    ExpectPose({-0.875f, 135, -135}, "1.3125 s at speed 2");
    StepTo(1.5625);
    ExpectPose({0, 0, 0}, "wrapped after 1.5 s");
    StepTo(2.0625);
    ExpectPose({-0.75f / 2.25f, 40, -40}, "a third of the second loop");
    // Back to speed 1 while running: it goes on from the same point of its timeline.
    Animation->SetSpeed(1.0);
    StepTo(2.5625);
    ExpectPose({-0.5f, 60, -60}, "half a second later at speed 1");
    EXPECT_THROW(Animation->SetSpeed(0.0), EArgumentOutOfRangeException);
    EXPECT_THROW(Animation->SetSpeed(std::nan("")), EArgumentOutOfRangeException);
}

TEST_F(GLDemoAnimation, AHiddenModelKeepsItsBindPose) {
    TLogCapture log;
    Model->SetVisible(false);
    Animation->Start();
    EXPECT_TRUE(log.Contains("animation not started, because parent control not visible"));
    EXPECT_FALSE(Animation->IsRunning());
    StepTo(1.5);
    ExpectPose({0, 0, 0}, "hidden");

    // Once visible, starting it again plays it.
    Model->SetVisible(true);
    Animation->Start();
    EXPECT_TRUE(Animation->IsRunning());
    StepTo(3.0);
    ExpectPose({-0.5f, 60, -60}, "visible, 1.5 s");
}

TEST_F(GLDemoAnimation, TheAnimationsExtraTransformMovesTheSkin) {
    Animation->UseTransform = true;
    Animation->TransformMatrix = TMatrix3D::CreateTranslation({0, 0, 2});
    Animation->Start();
    StepTo(1.5);
    Armature->AnimateSkin();
    for (std::uint32_t p : {0u, 4u, 8u})
        EXPECT_TRUE(Near(SkinnedPoint(p), ExpectedSkinned(p, {-0.5f, 60, -60}) + TPoint3D(0, 0, 2), 1e-4f)) << p;
    Animation->UseTransform = false;
    Armature->AnimateSkin();
    ExpectSkin({-0.5f, 60, -60}, "without the transform");
}

// Frames baked ahead replace skinning once they are Ready; until then the mesh's own vertices are
// skinned as records (positions packed for baking never land in them).
TEST_F(GLDemoAnimation, BakedFramesReplaceSkinningOnceReady) {
    TAnimationDef* def = Animation->Def();
    def->CachingFlags = {TAnimationCachingFlag::VertexPosition};
    const TVertexBuffer& vertices = Mesh->MeshData().VertexBuffer();
    const TPoint3D normal = vertices.Normal(0);
    Animation->Start();
    StepTo(1.5);
    Armature->AnimateSkin();
    ExpectSkin({-0.5f, 60, -60}, "not baked yet");
    // The records' normals turn with the pose (unit length, no longer the bind normal).
    EXPECT_NEAR(vertices.Normal(0).Length(), 1.0f, 1e-5f);
    EXPECT_LT(vertices.Normal(0).DotProduct(normal), 0.999f);

    def->SetBufferingState(TAnimationBufferingState::Ready);
    StepTo(2.25);
    Armature->AnimateSkin();
    ExpectSkin({-0.5f, 60, -60}, "baked frames are drawn instead");
    def->SetBufferingState(TAnimationBufferingState::None);
}

// Not in a form (no root): the framework plays it once at its end and it stops there.
TEST_F(GLDemoModel, WithoutAFormTheAnimationShowsItsEndOnceAndStops) {
    TAnimationTimer::Release();
    TVelodraAnimation* animation = Model->AnimationManager()->Current();
    animation->Start();
    EXPECT_FALSE(animation->IsRunning());
    EXPECT_TRUE(Near(Joint("SkeletonRoot")->Position().Point(), {0, -1, 0}));
    EXPECT_TRUE(Near(Joint("Bone1")->RotationAngle().Point(), {0, 180, 0}));
    EXPECT_TRUE(Near(Joint("Bone2")->RotationAngle().Point(), {0, 0, -180}));
    TAnimationTimer::Release();
}

} // namespace
} // namespace velodra
