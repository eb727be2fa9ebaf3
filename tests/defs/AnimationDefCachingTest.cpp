// Frame caching: LZ4 frames, buffering states, the cache job on the demonstration model, the model's
// CacheAnimations, and the definition's locks under two threads.
#include "AnimationDefTestModel.hpp"
#include "defs/AnimationCaching.hpp"
#include "defs/AnimationFrameCompression.hpp"
#include "defs/AnimationPose.hpp"
#include "platform/MathExpect.hpp"
#include "platform/core/Log.hpp"
#include "platform/scene/Control3D.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <thread>

using namespace velodra;
using velodra::test::MainThreadFixture;
using velodra::test::PointNear;
using velodra::test::TDemoModel;
using velodra::test::TMemoryBufferObject;

namespace {

// Reinterprets packed bytes as TPoint3D values, keeping only whole points: the integer division
// drops any trailing partial point, and memcpy copies without needing the bytes to be aligned as
// points.
std::vector<TPoint3D> Positions(const std::vector<std::uint8_t>& ABytes) {
    std::vector<TPoint3D> points(ABytes.size() / sizeof(TPoint3D));
    std::memcpy(points.data(), ABytes.data(), points.size() * sizeof(TPoint3D));
    return points;
}

// Builds a position-only buffer whose vertex i sits at (AValue, i, 0), so X tells which frame a
// point came from and Y tells its index; PositionsOnly(3, 4) gives (4,0,0), (4,1,0), (4,2,0).
TVertexBuffer PositionsOnly(std::int64_t ACount, float AValue) {
    TVertexBuffer vertices(TVertexFormats{TVertexFormat::Vertex}, ACount);
    for (std::int64_t i = 0; i < ACount; ++i) vertices.SetVertex(i, {AValue, static_cast<float>(i), 0});
    return vertices;
}

// An animation of a given length with buffers for one mesh of a few vertices.
struct SmallCache : MainThreadFixture {
    // Mesh and Animation are made with new in SetUp and handed to Model through AddMesh and
    // AddEmptyAnimation; the fixture never deletes them itself.
    TModelDef Model;
    TMeshDef* Mesh = nullptr;
    TAnimationDef* Animation = nullptr;
    // Passed to every CacheFrame call, because a call with null indices caches nothing.
    TIndexBuffer Indices{3};

    void SetUp() override {
        // The base fixture is set up first, so its main-thread state exists before any definition
        // is built.
        MainThreadFixture::SetUp();
        Mesh = new TMeshDef(&Model);
        Model.AddMesh(Mesh);
        // One triangle, so the mesh has three vertices, the same count as every PositionsOnly(3,
        // ...) frame.
        Mesh->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        Animation = Model.AddEmptyAnimation("Spin");
        auto* stage = new TAnimationStageDef(Animation);
        Animation->AddStage(stage);
        auto* track = new TPoint3DInterpolatorDef(stage);
        // Frame count is duration times frame rate: 0.1 s gives 6 frames here, SetFrameRate(120)
        // later gives 12, and 6000 gives 600.
        track->Duration = 0.1f; // 6 frames
        stage->AddInterpolator(track);
        // FrameCount is computed from the tracks, so this call comes after the track is added and
        // is repeated whenever a Duration changes.
        Animation->PrepareAnimationData();
    }
};

} // namespace

// Compression must shrink a repetitive block, restore it byte for byte, and reject every malformed
// stream with the same exception message.
TEST(AnimationFrameCompression, RoundTripAndDamagedStreams) {
    std::vector<std::uint8_t> raw(4096);
    // The byte pattern repeats every 13 bytes, so Compress has to make it smaller.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>((i * 7) % 13);
    const auto stream = TAnimationFrameCompression::Compress(raw);
    EXPECT_LT(stream.size(), raw.size());
    EXPECT_EQ(TAnimationFrameCompression::Decompress(stream), raw);

    // A damaged stream must throw; if Decompress returns anything at all, the test records a
    // failure.
    auto expectDamaged = [](const std::vector<std::uint8_t>& AStream) {
        try {
            TAnimationFrameCompression::Decompress(AStream);
            ADD_FAILURE() << "a damaged stream was decoded";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "failed to decompress LZ4 data");
        }
    };
    expectDamaged({});
    // Both a stream cut to its first 8 bytes and a stream missing its last 5 bytes count as
    // damaged.
    expectDamaged(std::vector<std::uint8_t>(stream.begin(), stream.begin() + 8));
    expectDamaged(std::vector<std::uint8_t>(stream.begin(), stream.end() - 5));
    // Compressing zero bytes yields a stream, but Decompress treats an empty result as a failure.
    expectDamaged(TAnimationFrameCompression::Compress(nullptr, 0)); // decodes to nothing
    // Each damaged variant is edited on a copy, so the original stream stays intact for the cases
    // that follow.
    auto huge = stream;
    huge[7] = 0x7F; // claims an enormous size
    expectDamaged(huge);
    auto shorter = stream;
    shorter[0] = static_cast<std::uint8_t>(shorter[0] - 1); // one byte less than the block holds
    expectDamaged(shorter);

    // The default vertex format holds more than positions; ExtractPositions must pull out only the
    // position part of each vertex.
    TVertexBuffer vertices(TCustomMeshDef::DefaultVertexFormat, 2);
    vertices.SetVertex(1, {1, 2, 3});
    vertices.SetNormal(1, {0, 0, 1});
    const auto positions = Positions(TAnimationFrameCompression::ExtractPositions(vertices));
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[1], (TPoint3D{1, 2, 3}));
    // Two normals of three floats each give 24 bytes.
    EXPECT_EQ(TAnimationFrameCompression::ExtractComponent(vertices, TVertexFormat::Normal).size(), 24u);
    // A component that the format lacks extracts as an empty vector rather than an error.
    EXPECT_TRUE(TAnimationFrameCompression::ExtractComponent(vertices, TVertexFormat::Color3).empty());
}

// Walks the caching states in order: None, Started, Caching, Cached, Ready, then back to Started
// when the frame rate changes and to None when the cache is cleared.
TEST_F(SmallCache, StatesFromNoneToReady) {
    EXPECT_EQ(Animation->FrameCount, 6);
    EXPECT_FALSE(Animation->IsCached());
    EXPECT_FALSE(Animation->IsCacheable());
    EXPECT_EQ(Animation->Buffers(), nullptr);
    // Creating the buffers also switches the mesh to static GPU data.
    Animation->InitializeCaching(Mesh);
    EXPECT_EQ(Animation->BufferingState(), TAnimationBufferingState::Started);
    EXPECT_TRUE(Animation->IsCached());
    EXPECT_TRUE(Mesh->IsStatic()) << "a cached mesh uses static GPU data";
    TAnimationBuffer* buffer = Animation->StartCaching(Mesh);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->FrameCount(), 6);
    // A null mesh gets no buffer.
    EXPECT_EQ(Animation->StartCaching(nullptr), nullptr);

    const TAnimationCachingFlags flags{TAnimationCachingFlag::Compressed, TAnimationCachingFlag::VertexPosition};
    const TVertexBuffer empty(TVertexFormats{TVertexFormat::Vertex});
    // Each call lacks one thing in turn: a buffer, a vertex source, indices, or any vertices. None
    // of them counts a frame or changes the state.
    Animation->CacheFrame(nullptr, Mesh->GetVertexSource(), flags, &Indices);
    Animation->CacheFrame(buffer, nullptr, flags, &Indices);
    Animation->CacheFrame(buffer, Mesh->GetVertexSource(), flags, nullptr);
    Animation->CacheFrame(buffer, &empty, flags, &Indices);
    EXPECT_EQ(buffer->BufferedFrames, 0) << "missing arrays cache nothing";
    EXPECT_EQ(Animation->BufferingState(), TAnimationBufferingState::Started);

    // Each call fills the next free frame. Frames 0 to 4 leave the state at Caching, and the sixth
    // frame makes it Cached; reads keep returning null until Ready.
    for (int f = 0; f < 6; ++f) {
        const TVertexBuffer frame = PositionsOnly(3, static_cast<float>(f));
        Animation->CacheFrame(buffer, &frame, flags, &Indices);
        EXPECT_EQ(Animation->BufferingState(),
                  f < 5 ? TAnimationBufferingState::Caching : TAnimationBufferingState::Cached);
        EXPECT_EQ(Animation->GetNextCacheFrame(Mesh, f), nullptr) << "frames are read only when ready";
    }
    const TVertexBuffer extra = PositionsOnly(3, 99);
    // A seventh frame finds the buffer full and is dropped; it does not wrap around to frame 0.
    Animation->CacheFrame(buffer, &extra, flags, &Indices);
    EXPECT_EQ(buffer->BufferedFrames, 6) << "a full buffer takes no more frames";
    // StopCaching marks the buffer as buffered, and FinalizeCaching then moves the animation to
    // Ready, after which StartCaching refuses.
    Animation->StopCaching(buffer);
    EXPECT_TRUE(buffer->IsBuffered);
    Animation->FinalizeCaching();
    EXPECT_EQ(Animation->BufferingState(), TAnimationBufferingState::Ready);
    EXPECT_EQ(Animation->StartCaching(Mesh), nullptr) << "a ready cache is not cached again";

    auto* frame4 = dynamic_cast<TAnimationFrameBuffer*>(Animation->GetNextCacheFrame(Mesh, 4));
    ASSERT_NE(frame4, nullptr);
    // Only positions were cached, so the whole-vertex component is not reported as compressed.
    EXPECT_FALSE(frame4->GetIsCompressed(TMeshBufferComponent::All));
    // Frame 4 came from PositionsOnly(3, 4), so its vertex 2 is (4, 2, 0).
    EXPECT_EQ(Positions(frame4->Decompress(TMeshBufferComponent::Vertex))[2], (TPoint3D{4, 2, 0}));
    // Frame numbers past either end, 6 and -1, fall back to frame 0 instead of failing.
    EXPECT_EQ(Animation->GetNextCacheFrame(Mesh, 6), buffer->Frame(0)) << "a number outside gives the first frame";
    EXPECT_EQ(Animation->GetNextCacheFrame(Mesh, -1), buffer->Frame(0));
    TMeshDef stranger;
    // A mesh that was never given a buffer yields null.
    EXPECT_EQ(Animation->GetNextCacheFrame(&stranger, 0), nullptr);

    // A new frame rate makes new, empty frames: the cache is no longer ready.
    Animation->SetFrameRate(120);
    // Doubling the rate from the 60 implied by 6 frames over 0.1 s gives 12 frames. The buffer is
    // resized and its filled count reset, so earlier frames are gone.
    EXPECT_EQ(buffer->FrameCount(), 12);
    EXPECT_FALSE(buffer->IsBuffered);
    EXPECT_EQ(buffer->BufferedFrames, 0);
    EXPECT_EQ(Animation->BufferingState(), TAnimationBufferingState::Started);
    EXPECT_EQ(Animation->GetNextCacheFrame(Mesh, 0), nullptr);

    // Clearing drops the buffers as well as the state, so a new InitializeCaching is needed before
    // any more caching.
    Animation->ClearCaching();
    EXPECT_EQ(Animation->Buffers(), nullptr);
    EXPECT_EQ(Animation->BufferingState(), TAnimationBufferingState::None);
}

TEST_F(SmallCache, UncompressedFramesGoToTheFrameBuffers) {
    // Initialising on the model makes one buffer for each of its meshes, here just the one
    // triangle.
    Animation->InitializeCaching(&Model);
    ASSERT_EQ(Animation->Buffers()->size(), 1u) << "the model itself gets no buffer, its meshes do";
    TAnimationBuffer* buffer = Animation->StartCaching(Mesh);
    const TVertexBuffer& vertices = *Mesh->GetVertexSource();
    // Without the Compressed flag, frames are stored as memory buffer objects: frame 0 holds whole
    // vertices and frame 1 holds positions only.
    Animation->CacheFrame(buffer, &vertices, {TAnimationCachingFlag::AllAttributes}, &Indices);
    Animation->CacheFrame(buffer, &vertices, {TAnimationCachingFlag::VertexPosition}, &Indices);
    const auto* all =
        dynamic_cast<const TMemoryBufferObject*>(buffer->Frame(0)->GetComponent(TMeshBufferComponent::All));
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->Data.size(), vertices.Size());
    // The whole-vertex component is a byte-for-byte copy of the mesh's vertex source.
    EXPECT_EQ(std::memcmp(all->Data.data(), vertices.Buffer(), vertices.Size()), 0);
    const auto* positions =
        dynamic_cast<const TMemoryBufferObject*>(buffer->Frame(1)->GetComponent(TMeshBufferComponent::Vertex));
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(Positions(positions->Data)[1], vertices.Vertex(1));
    // Frame 1 was cached with positions only, so no whole-vertex data may carry over from frame 0.
    EXPECT_FALSE(buffer->Frame(1)->ComponentAvailable(TMeshBufferComponent::All))
        << "frames do not write into each other or into the mesh's own buffer";
}

TEST_F(SmallCache, UncompressedFramesFromAWorkerAreUploadedOnTheMainThread) {
    Animation->InitializeCaching(Mesh);
    // Initialisation queued an upload for the mesh's own static buffer; draining it here keeps the
    // later count to the frames alone.
    TMainThread::CheckSynchronize(); // the mesh's own static buffer
    TAnimationBuffer* buffer = Animation->StartCaching(Mesh);
    const TVertexBuffer positions = PositionsOnly(3, 5);
    auto cacheTwoFrames = [&] {
        std::thread worker([&] {
            for (int i = 0; i < 2; ++i) {
                Animation->CacheFrame(buffer, &positions, {TAnimationCachingFlag::VertexPosition}, &Indices);
            }
        });
        // Joining makes both frames count as buffered before the check, while their GPU uploads
        // stay queued for the main thread.
        worker.join();
    };
    cacheTwoFrames();
    EXPECT_EQ(buffer->BufferedFrames, 2);
    EXPECT_FALSE(buffer->Frame(0)->ComponentAvailable(TMeshBufferComponent::Vertex))
        << "GPU buffers are made on the main thread only";
    // CheckSynchronize returns how many queued calls it ran: one per frame cached on the worker.
    EXPECT_EQ(TMainThread::CheckSynchronize(), 2u);
    const auto* uploaded =
        dynamic_cast<const TMemoryBufferObject*>(buffer->Frame(1)->GetComponent(TMeshBufferComponent::Vertex));
    ASSERT_NE(uploaded, nullptr);
    // These frames came from PositionsOnly(3, 5), so vertex 2 is (5, 2, 0).
    EXPECT_EQ(Positions(uploaded->Data)[2], (TPoint3D{5, 2, 0}));

    // Frames freed before the main thread gets to them are skipped.
    cacheTwoFrames();
    Animation->ClearCaching();
    // Both queued calls still run and are counted after ClearCaching, but they find their frames
    // gone.
    EXPECT_EQ(TMainThread::CheckSynchronize(), 2u);
}

TEST_F(MainThreadFixture, DemoFramesAreTheSkinnedPose) {
    TDemoModel demo;
    TLogCapture log;
    // An empty name list caches every animation of the model; the demo has exactly one.
    demo.Model->CacheAnimations({}, {TAnimationCachingFlag::Compressed, TAnimationCachingFlag::VertexPosition});
    TAnimationDef& animation = *demo.Animation;
    ASSERT_EQ(animation.BufferingState(), TAnimationBufferingState::Ready);
    EXPECT_EQ(animation.CachingFlags,
              (TAnimationCachingFlags{TAnimationCachingFlag::Compressed, TAnimationCachingFlag::VertexPosition}));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The log shows exactly one line, giving the elapsed time in milliseconds with two decimals.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Caching 1 animations: elapsed time [0-9]+\\.[0-9]{2} ms")))
        << lines[0];

    const TAnimationBuffer* buffer = animation.StartCaching(demo.Mesh);
    EXPECT_EQ(buffer, nullptr) << "ready";
    // Decompresses the positions of one cached frame; a missing frame is recorded as a failure and
    // gives an empty vector.
    auto frame = [&](std::int32_t f) {
        auto* cached = dynamic_cast<TAnimationFrameBuffer*>(animation.GetNextCacheFrame(demo.Mesh, f));
        EXPECT_NE(cached, nullptr);
        return cached ? Positions(cached->Decompress(TMeshBufferComponent::Vertex)) : std::vector<TPoint3D>();
    };
    // Frame 0 is the bind pose: full weights keep their points, points 4-7 (weights 1.25) shrink.
    const auto bind = frame(0);
    ASSERT_EQ(bind.size(), 12u);
    for (std::uint32_t point = 0; point < 12; ++point) {
        // VertexOf maps a demo point to its vertex index. Points 4 to 7 are scaled by 0.75 and
        // every other point stays where it is.
        const TPoint3D expected = TDemoModel::Points[point] * (point >= 4 && point < 8 ? 0.75f : 1.0f);
        EXPECT_TRUE(PointNear(bind[static_cast<std::size_t>(TDemoModel::VertexOf(point))], expected)) << point;
    }
    // Frame 135 = 2.25 s: the root is down by 0.75 and Bone1 turned 90 degrees about Y. Point 0
    // (weights 0.75 root, 0.25 Bone1): 0.75 (-0.5, -1.25, 0) + 0.25 (0, -1.25, 0.5).
    const auto posed = frame(135);
    // X: 0.75 × -0.5 + 0.25 × 0 = -0.375; Y: 0.75 × -1.25 + 0.25 × -1.25 = -1.25; Z: 0.25 × 0.5 =
    // 0.125.
    EXPECT_TRUE(PointNear(posed[static_cast<std::size_t>(TDemoModel::VertexOf(0))], {-0.375f, -1.25f, 0.125f}, 1e-4f));
    // Point 2 (0.5, 0.5, 0): 0.75 (0.5, -0.25, 0) + 0.25 (0, -0.25, -0.5).
    EXPECT_TRUE(PointNear(posed[static_cast<std::size_t>(TDemoModel::VertexOf(2))], {0.375f, -0.25f, -0.125f}, 1e-4f));

    // Cached already: a second request does nothing.
    TLogCapture again;
    // A second request, even with different flags, caches nothing and leaves the stored flags as
    // they were.
    demo.Model->CacheAnimations({}, {TAnimationCachingFlag::Compressed});
    EXPECT_EQ(again.Lines().at(0).rfind("Caching 0 animations: elapsed time ", 0), 0u);
    EXPECT_EQ(animation.CachingFlags,
              (TAnimationCachingFlags{TAnimationCachingFlag::Compressed, TAnimationCachingFlag::VertexPosition}));
}

TEST_F(MainThreadFixture, WholeVertexFramesKeepEveryOtherAttribute) {
    TDemoModel demo;
    TAnimationCaching job({TAnimationCachingFlag::Compressed, TAnimationCachingFlag::AllAttributes});
    // Cache runs the job on this one animation directly, without going through the model's
    // selection and logging.
    demo.Animation->Cache(job);
    // Frame 90 is 1.5 s at 60 frames per second, the rate that puts 2.25 s at frame 135.
    auto* cached = dynamic_cast<TAnimationFrameBuffer*>(demo.Animation->GetNextCacheFrame(demo.Mesh, 90));
    ASSERT_NE(cached, nullptr);
    // With AllAttributes the vertex data sits whole under the All component, not under a separate
    // compressed position component.
    EXPECT_FALSE(cached->GetIsCompressed(TMeshBufferComponent::Vertex));
    const std::vector<std::uint8_t> bytes = cached->Decompress(TMeshBufferComponent::All);
    const TVertexBuffer& original = *demo.Mesh->GetVertexSource();
    ASSERT_EQ(bytes.size(), original.Size());
    // Rebuilds a buffer in the original format from the decompressed bytes, so it can be compared
    // attribute by attribute.
    TVertexBuffer frame(original.Format(), original.Length());
    std::memcpy(frame.Buffer(), bytes.data(), bytes.size());
    bool moved = false;
    for (std::int64_t v = 0; v < original.Length(); ++v) {
        EXPECT_EQ(frame.Normal(v), original.Normal(v));
        EXPECT_EQ(frame.TexCoord(0, v).X, original.TexCoord(0, v).X);
        moved = moved || !(frame.Vertex(v) == original.Vertex(v));
    }
    EXPECT_TRUE(moved) << "1.5 s into the animation the skin has moved";
}

TEST_F(MainThreadFixture, SelectionAndFailingAnimations) {
    TDemoModel demo;
    // The stage of this animation has no reference, so posing it throws the "reference not set"
    // error.
    auto* broken = demo.Model->AddEmptyAnimation("Broken");
    auto* stage = new TAnimationStageDef(broken);
    stage->Id = "NoReference";
    broken->AddStage(stage);
    auto* track = new TPoint3DInterpolatorDef(stage);
    track->AddKey(0, {});
    track->AddKey(1, {});
    stage->AddInterpolator(track);

    TLogCapture log;
    // A name that matches no animation selects nothing, yet a line is still logged with a count of
    // 0.
    demo.Model->CacheAnimations({"Nothing"}, {TAnimationCachingFlag::Compressed});
    EXPECT_EQ(log.Lines().at(0).rfind("Caching 0 animations: elapsed time ", 0), 0u);
    try {
        demo.Model->CacheAnimations({"Broken"}, {TAnimationCachingFlag::Compressed});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "point3d interpolator definition NoReference reference not set");
    }
    // A failed job rolls back: the animation is left with no buffers and a state of None.
    EXPECT_EQ(broken->BufferingState(), TAnimationBufferingState::None) << "a failed job leaves no cache";
    EXPECT_EQ(broken->Buffers(), nullptr);
    EXPECT_EQ(demo.Animation->BufferingState(), TAnimationBufferingState::None) << "not selected";

    // A joint of no armature cannot be played.
    TArmatureDef stray(demo.Model);
    // The armature is built on the model but never added to it with AddArmature, so the pose
    // cannot find its joint.
    TJointDef* loose = new TJointDef(&stray);
    loose->Id = "Loose";
    stray.SetRoot(loose);
    // Once the stage has a reference, the error changes from "reference not set" to the target not
    // being found.
    stage->SetReference(loose);
    try {
        TAnimationCaching job({TAnimationCachingFlag::Compressed});
        broken->Cache(job);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "position interpolator - target Loose not found");
    }
    EXPECT_EQ(broken->BufferingState(), TAnimationBufferingState::None);

    // Without a model there is nothing to pose.
    TAnimationDef orphan(nullptr);
    // An animation with a null model has nothing to pose, and caching it throws.
    orphan.Id = "Orphan";
    TAnimationCaching job({TAnimationCachingFlag::Compressed});
    EXPECT_THROW(orphan.Cache(job), Exception);
}

TEST_F(MainThreadFixture, PoseFollowsTheTracksThroughIncrementalRotation) {
    TDemoModel demo;
    TAnimationPose pose(*demo.Animation);
    const TControl3D* bone2 = pose.JointNode(demo.Bone2);
    ASSERT_NE(bone2, nullptr);
    // In the bind pose Bone2 sits at (-1, -1, 0).
    EXPECT_TRUE(PointNear(bone2->AbsolutePosition(), {-1, -1, 0})) << "bind pose";
    // Moves through 91 frames in steps of 1/60 s rather than jumping straight to 1.5 s, so any
    // drift from applying rotations step by step would show in the check below.
    for (int f = 0; f <= 90; ++f) pose.MoveTo(f / 60.0);
    // 1.5 s: root at (0, -0.5, 0), Bone1 turned 60 degrees about Y, so Bone2's offset (-1, 0, 0)
    // turns to (-cos 60, 0, sin 60) below Bone1 at (0, -1.5, 0).
    EXPECT_TRUE(PointNear(bone2->AbsolutePosition(), {-0.5f, -1.5f, 0.8660254f}, 1e-4f));
    // A null joint has no node.
    EXPECT_EQ(pose.JointNode(nullptr), nullptr);
}

// Rotation and matrix tracks on joints, a vertex track on a mesh, and a skin that deforms the
// sub-mesh of its target with an inverse bind matrix of its own.
TEST_F(MainThreadFixture, PoseOfEveryTrackKind) {
    TModelDef model;
    auto* armature = new TArmatureDef(&model);
    model.AddArmature(armature);
    auto* hip = new TJointDef(armature);
    hip->Id = "Hip";
    // The hip is raised by 1 in Y, so at time 0 the skinned part is lifted by (0, 1, 0).
    hip->Transform = TMatrix3D::CreateTranslation({0, 1, 0});
    armature->SetRoot(hip);
    auto* knee = new TJointDef(armature);
    knee->Id = "Knee";
    hip->AddJoint(knee);

    auto* body = new TMeshDef(&model);
    model.AddMesh(body);
    // The part is a sub-mesh of the body, which has no vertices of its own.
    auto* part = new TMeshDef(body);
    body->AddMesh(part);
    part->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    auto* flag = new TMeshDef(&model);
    model.AddMesh(flag);
    flag->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});

    auto* controller = new TControllerDef(body);
    model.AddController(controller);
    armature->AddController(controller);
    auto* skin = new TSkinDef(controller);
    controller->SetSkin(skin);
    skin->Skeletons.Add(new TJointRefDef(hip, controller, true));
    TJointRefDef* ref = skin->LinkJoint(hip);
    // With an identity inverse bind, each skinned vertex moves by the hip's whole world transform.
    ref->SetInvBindMatrix(TMatrix3D()); // the skin's own bind: the hip's whole pose moves the part
    // Every vertex of the part is bound to the hip with full weight.
    for (std::int32_t v = 0; v < static_cast<std::int32_t>(part->VertexCount()); ++v) {
        ref->Indices.push_back(v);
        ref->Weights.push_back(1.0f);
    }

    auto* animation = model.AddEmptyAnimation("Kinds");
    // A stage per track; each track is created for its stage and added to it.
    auto track = [&]<class T>(TCustomDef* AReference, T*) {
        auto* stage = new TAnimationStageDef(animation);
        stage->Id = "stage" + std::to_string(animation->Stages()->Count());
        stage->SetReference(AReference);
        animation->AddStage(stage);
        auto* result = new T(stage);
        stage->AddInterpolator(result);
        return result;
    };
    auto* turn = track(hip, static_cast<TQuaternion3DInterpolatorDef*>(nullptr)); // path "": the rotation
    turn->AddKey(0, TQuaternion3D());
    turn->AddKey(1, TQuaternion3D::FromAxisAngle({0, 0, 1}, DegToRad(90)));
    auto* slide = track(knee, static_cast<TTransformationInterpolatorDef*>(nullptr)); // the local matrix
    slide->AddKey(0, TMatrix3D());
    slide->AddKey(1, TMatrix3D::CreateTranslation({2, 0, 0}));
    // The mesh track moves every flag vertex from z = 0 to z = 2, so at 0.5 s they sit at z = 1.
    auto* wave = track(flag, static_cast<TMeshInterpolatorDef*>(nullptr));
    wave->AddKey(0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    wave->AddKey(1, {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}});

    TAnimationPose pose(*animation);
    // At time 0 the hip's rotation is the identity, which leaves only its translation of (0, 1,
    // 0).
    pose.MoveTo(0.0);
    // Passing true gives a buffer holding positions only, while passing false keeps the part's
    // full vertex format.
    const TVertexBuffer* bound = pose.FrameVertices(part, true);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->Format(), (TVertexFormats{TVertexFormat::Vertex}));
    for (std::int64_t v = 0; v < bound->Length(); ++v) {
        EXPECT_TRUE(PointNear(bound->Vertex(v), part->GetVertexSource()->Vertex(v) + TPoint3D{0, 1, 0})) << v;
    }
    pose.MoveTo(0.5);
    // Hip turned 45 degrees about Z; the knee slid halfway along its own X.
    const float h = std::sqrt(0.5f);
    // The knee slid 1 along the hip's X axis, which is turned 45 degrees, giving (cos 45, sin 45,
    // 0) = (h, h, 0); the hip's offset of (0, 1, 0) is then added.
    EXPECT_TRUE(PointNear(pose.JointNode(knee)->AbsolutePosition(), {h, 1 + h, 0}, 1e-4f));
    const TVertexBuffer* turned = pose.FrameVertices(part, false);
    EXPECT_EQ(turned->Format(), part->GetVertexSource()->Format());
    // Part vertex 1 at (1, 0, 0) turned 45 degrees about Z becomes (h, h, 0), then is raised by
    // the hip's 1.
    EXPECT_TRUE(PointNear(turned->Vertex(1), {h, 1 + h, 0}, 1e-4f));
    // Flag vertex 1 at (1, 0, 0) is halfway from z = 0 to z = 2.
    EXPECT_TRUE(PointNear(pose.FrameVertices(flag, true)->Vertex(1), {1, 0, 1}));
    // A mesh with no vertices of its own yields null.
    EXPECT_EQ(pose.FrameVertices(body, true), nullptr) << "no vertices of its own";
}

// A worker caches while the main thread keeps asking for frames; then two threads share one buffer.
TEST_F(MainThreadFixture, CachingOnAWorkerWhileTheMainThreadReads) {
    TDemoModel demo;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        TAnimationCaching job({TAnimationCachingFlag::Compressed, TAnimationCachingFlag::VertexPosition});
        demo.Animation->Cache(job);
        done = true;
    });
    TMeshBufferObject* seen = nullptr;
    // Frames may appear while the worker runs. Any frame the main thread sees must be the same
    // object that remains afterwards, never one that is later replaced.
    while (!done.load()) {
        if (TMeshBufferObject* frame = demo.Animation->GetNextCacheFrame(demo.Mesh, 45)) seen = frame;
        (void)demo.Animation->BufferingState();
    }
    worker.join();
    TMeshBufferObject* frame = demo.Animation->GetNextCacheFrame(demo.Mesh, 45);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(seen == nullptr || seen == frame);
    // Twelve positions of three floats each give 12 × 12 bytes.
    EXPECT_EQ(dynamic_cast<TAnimationFrameBuffer*>(frame)->Decompress(TMeshBufferComponent::Vertex).size(), 12u * 12u);
}

TEST_F(SmallCache, TwoThreadsFillOneBufferWithoutLosingFrames) {
    // 0.1 s at 6000 frames per second gives 600 frames.
    Animation->SetFrameRate(6000); // 600 frames
    Animation->InitializeCaching(Mesh);
    TAnimationBuffer* buffer = Animation->StartCaching(Mesh);
    ASSERT_EQ(buffer->FrameCount(), 600);
    const TAnimationCachingFlags flags{TAnimationCachingFlag::Compressed, TAnimationCachingFlag::VertexPosition};
    auto fill = [&](float AValue) {
        const TVertexBuffer vertices = PositionsOnly(3, AValue);
        // The two threads cache 300 frames each, together exactly filling the 600 slots.
        for (int i = 0; i < 300; ++i) Animation->CacheFrame(buffer, &vertices, flags, &Indices);
    };
    std::thread first(fill, 1.0f);
    std::thread second(fill, 2.0f);
    first.join();
    second.join();
    EXPECT_EQ(buffer->BufferedFrames, 600);
    EXPECT_EQ(Animation->BufferingState(), TAnimationBufferingState::Cached);
    int ones = 0;
    for (std::int32_t f = 0; f < 600; ++f) {
        const auto points = Positions(buffer->Frame(f)->Decompress(TMeshBufferComponent::Vertex));
        ASSERT_EQ(points.size(), 3u) << f;
        // Every frame holds one thread's value, and a count of exactly 300 ones shows that no slot
        // was written twice or skipped.
        ASSERT_TRUE(points[0].X == 1.0f || points[0].X == 2.0f) << f;
        ones += points[0].X == 1.0f ? 1 : 0;
    }
    EXPECT_EQ(ones, 300) << "every frame was written exactly once";
}

TEST_F(SmallCache, TooManyFramesAreRefusedBeforeAnythingIsMade) {
    // 1e5 s at 60 frames per second is 6 000 000 frames; InitializeCaching must throw before
    // making any buffer and leave the state at None.
    Animation->Stages()->Item(0)->Interpolators[0]->Duration = 1e5f; // 6 000 000 frames
    Animation->PrepareAnimationData();
    EXPECT_THROW(Animation->InitializeCaching(Mesh), EArgumentOutOfRangeException);
    EXPECT_EQ(Animation->Buffers(), nullptr);
    EXPECT_EQ(Animation->BufferingState(), TAnimationBufferingState::None);
}
