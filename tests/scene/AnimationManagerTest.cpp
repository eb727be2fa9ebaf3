// A model's animations: what loading makes of animation definitions, the manager's current, next and
// previous animation, ids registered twice, Clear, "CurrentAnimation", definitions whose tracks
// cannot find their targets, cached frames, named key animations, loading by file name and copies.
#include "defs/AnimationDefs.hpp"
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "platform/AnimationTestSupport.hpp"
#include "platform/TestSupport.hpp"
#include "platform/core/Log.hpp"
#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/ComponentSearch.hpp"
#include "scene/KeyAnimations.hpp"
#include "scene/Model.hpp"
#include "scene/SkeletonKeyAnimation.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace velodra {
namespace {

using test::MessageOf;

// An animation AId of one stage moving AReference's position from 0 to AStop in ADuration seconds.
TAnimationDef* AddMove(TModelDef* AModel, const std::string& AId, TCustomDef* AReference, const TPoint3D& AStop,
                       float ADuration) {
    // Key times 0 and 1 span the whole ADuration, so halfway through the position is half of
    // AStop: Run, 1 s to (4, 0, 0), reads (2, 0, 0) after 500 ms. The stage's reference names the
    // mesh definition whose Position.Point the track drives. Stage and track ids are derived from
    // AId, which is why the track later appears as WalkMove.
    auto* animation = new TAnimationDef(AModel);
    animation->Id = AId;
    AModel->AddAnimation(animation);
    auto* stage = new TAnimationStageDef(animation);
    stage->Id = AId + "Stage";
    stage->SetReference(AReference);
    animation->AddStage(stage);
    auto* move = new TPoint3DInterpolatorDef(stage);
    move->Id = AId + "Move";
    move->Path = "Position.Point";
    move->Duration = ADuration;
    stage->AddInterpolator(move);
    move->AddKey(0, {0, 0, 0});
    move->AddKey(1, AStop);
    return animation;
}

// Each test shares one model definition. SetUp builds Def with a single square mesh, Body; the
// test adds animations to it, then Load turns it into Model and Manager. StepMs and Root come from
// test::AnimationTest.
class ModelAnimations : public test::AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        Def = new TModelDef(nullptr, nullptr);
        Def->Id = "Scene";
        Body = new TMeshDef(Def);
        Body->Id = "Body";
        Body->AddPolygon(std::vector<TPoint3D>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
        Def->AddChild(Body);
    }
    // The model of Def (which it frees), in the root, so that its animations run.
    TVelodraModel* Load() {
        // Def is cleared before loading so that TearDown does not delete a definition the model
        // has taken.
        TModelDef* def = Def;
        Def = nullptr;
        Model = TVelodraModel::LoadNewModelFromDef(&Owner, def);
        Model->SetParent(&Root);
        Manager = Model->AnimationManager();
        return Model;
    }
    void TearDown() override {
        delete Def; // when no model took it
        AnimationTest::TearDown();
    }
    // Reads the position of Body's loaded counterpart, which every track built by AddMove drives.
    TPoint3D BodyAt() const { return Model->Meshes().at(0)->Position().Point(); }

    // Owner is the top owner of every loaded model, and an animation's FindTopOwner reaches it.
    TComponent Owner{nullptr};
    TModelDef* Def = nullptr;
    TMeshDef* Body = nullptr;
    TVelodraModel* Model = nullptr;
    TVelodraAnimationManager* Manager = nullptr;
};

// At 60 frames per second, FrameCount is duration times 60: Walk (2 s) gives 120, Run (1 s) 60 and
// Jump (0.5 s) 30. Animations keep the order in which their definitions were added, and each is a
// child of the model but owned by the manager.
TEST_F(ModelAnimations, EachDefinitionBecomesAnAnimationBelowTheModel) {
    AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    AddMove(Def, "Run", Body, {4, 0, 0}, 1.0f);
    AddMove(Def, "Jump", Body, {0, 0, 3}, 0.5f);
    Load();
    ASSERT_NE(Manager, nullptr);
    EXPECT_TRUE(Manager->IsSubComponent());
    EXPECT_EQ(Manager->Mesh(), Model);
    const struct {
        const char* Id;
        std::int32_t Frames;
    } expected[] = {{"Walk", 120}, {"Run", 60}, {"Jump", 30}};
    ASSERT_EQ(Manager->Animations().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [id, animation] = Manager->Animations()[i];
        EXPECT_EQ(id, expected[i].Id);
        EXPECT_EQ(animation->Id(), expected[i].Id);
        EXPECT_EQ(animation->Name(), expected[i].Id);
        EXPECT_EQ(animation->Parent(), Model);
        EXPECT_EQ(animation->Owner(), Manager);
        EXPECT_EQ(animation->Manager(), Manager);
        EXPECT_EQ(animation->FrameCount, expected[i].Frames);
        EXPECT_EQ(animation->FrameRate, 60);
        EXPECT_EQ(Manager->GetAnimation(animation->Def()), animation);
        ASSERT_EQ(animation->Skeleton()->Interpolators().size(), 1u);
        // The track's reference to the Body definition is resolved to the loaded mesh.
        EXPECT_EQ(animation->Skeleton()->Interpolators()[0]->Parent(), Model->Meshes().at(0));
    }
    // The first is current before anything plays.
    EXPECT_EQ(Manager->Current(), Manager->GetFirstAnimation());
    EXPECT_EQ(Model->CurrentAnimationName(), "Walk");
    EXPECT_EQ(Manager->GetLastAnimation()->Id(), "Jump");
    EXPECT_EQ(Manager->GetAnimation("walk"), nullptr) << "ids compare exactly";
}

// Walk moves 2 units down in 2 s and Run moves 4 units right in 1 s, so the position after each
// StepMs follows directly.
TEST_F(ModelAnimations, PlayingSwitchesRestartsAndLeavesARunningAnimationAlone) {
    AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    AddMove(Def, "Run", Body, {4, 0, 0}, 1.0f);
    Load();
    TVelodraAnimation* walk = Manager->GetAnimation("Walk");
    TVelodraAnimation* run = Manager->GetAnimation("Run");

    EXPECT_EQ(Manager->PlayAnimation("Run"), run);
    EXPECT_EQ(Manager->Current(), run);
    StepMs(500);
    EXPECT_EQ(BodyAt(), TPoint3D(2, 0, 0));
    // The running current animation goes on.
    EXPECT_EQ(Manager->PlayAnimation("Run"), run);
    // Playing the running current animation again does not restart it: 750 ms in total gives x =
    // 3.
    StepMs(250);
    EXPECT_EQ(BodyAt(), TPoint3D(3, 0, 0));
    // Stopped, it restarts from its beginning.
    run->Stop();
    // After Stop, the same call resets the position to the start at once, before any step; 250 ms
    // later x = 1.
    EXPECT_EQ(Manager->PlayAnimation("Run"), run);
    EXPECT_EQ(BodyAt(), TPoint3D(0, 0, 0));
    StepMs(250);
    EXPECT_EQ(BodyAt(), TPoint3D(1, 0, 0));

    // Another one stops the current one where it is.
    EXPECT_EQ(Manager->PlayAnimation(walk), walk);
    EXPECT_FALSE(run->IsRunning());
    EXPECT_TRUE(walk->IsRunning());
    // Walk sets the whole position, so Run's x is gone: 1 s of Walk's 2 s gives (0, -1, 0).
    StepMs(1000);
    EXPECT_EQ(BodyAt(), TPoint3D(0, -1, 0));
    // An unknown id returns null and leaves the current animation playing.
    EXPECT_EQ(Manager->PlayAnimation("Missing"), nullptr);
    EXPECT_EQ(Manager->Current(), walk);
    EXPECT_TRUE(walk->IsRunning());
}

TEST_F(ModelAnimations, NextAndPreviousWrapAround) {
    AddMove(Def, "A", Body, {1, 0, 0}, 1.0f);
    AddMove(Def, "B", Body, {2, 0, 0}, 1.0f);
    AddMove(Def, "C", Body, {3, 0, 0}, 1.0f);
    Load();
    EXPECT_EQ(Manager->PlayNextAnimation()->Id(), "A") << "without a chosen one: the first";
    EXPECT_EQ(Manager->PlayNextAnimation()->Id(), "B");
    EXPECT_EQ(Manager->PlayNextAnimation()->Id(), "C");
    // Next wraps from the last animation to the first, and Previous wraps from the first to the
    // last.
    EXPECT_EQ(Manager->PlayNextAnimation()->Id(), "A");
    EXPECT_EQ(Manager->PlayPreviousAnimation()->Id(), "C");
    EXPECT_EQ(Manager->PlayPreviousAnimation()->Id(), "B");
    // Moving to another animation stops the one left behind.
    EXPECT_TRUE(Manager->GetAnimation("B")->IsRunning());
    EXPECT_FALSE(Manager->GetAnimation("C")->IsRunning());
}

// Two definitions share the id Walk. Both become animation children of the model, but the manager
// registers only the first definition. The position confirms this: the second definition would
// reach (5, 0, 0).
TEST_F(ModelAnimations, ASecondAnimationOfAnIdStaysBelowTheModelButIsNotPlayable) {
    AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    AddMove(Def, "Walk", Body, {5, 0, 0}, 1.0f);
    Load();
    ASSERT_EQ(Manager->Animations().size(), 1u);
    int animations = 0;
    // Counts the model's children that are animations.
    for (TSceneObject* child : Model->ChildList()) animations += dynamic_cast<TVelodraAnimation*>(child) != nullptr;
    EXPECT_EQ(animations, 2);
    EXPECT_EQ(Manager->GetAnimation("Walk")->Name(), "Walk");
    EXPECT_EQ(Manager->GetAnimation("Walk")->Def(), Model->ModelDef()->Animations()->Item(0));
    Manager->PlayAnimation("Walk");
    StepMs(1000);
    // 1 s of the first definition (2 s to (0, -2, 0)) gives (0, -1, 0).
    EXPECT_EQ(BodyAt(), TPoint3D(0, -1, 0));
}

TEST_F(ModelAnimations, ClearKeepsTheManagerEmpty) {
    AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    AddMove(Def, "Walk", Body, {5, 0, 0}, 1.0f);
    Load();
    // Clearing while an animation plays must also take it off the global timer, so the step below
    // finds no animation of this model to advance.
    Manager->PlayAnimation("Walk");
    Model->Clear();
    // The manager object survives Clear; only its contents go.
    EXPECT_EQ(Model->AnimationManager(), Manager);
    EXPECT_TRUE(Manager->Animations().empty());
    EXPECT_TRUE(Manager->ComponentList().empty());
    EXPECT_EQ(Manager->Current(), nullptr);
    EXPECT_EQ(Model->ChildrenCount(), 0);
    EXPECT_TRUE(TAnimationTimer::Global().Animations().empty());
    StepMs(100); // nothing is left to step
}

// The definition's CurrentAnimation property selects Run on load, instead of the first animation.
TEST_F(ModelAnimations, CurrentAnimationOfTheDefinitionPlaysAndIsStoredBack) {
    AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    AddMove(Def, "Run", Body, {4, 0, 0}, 1.0f);
    Def->Properties.Set("CurrentAnimation", std::string("Run"));
    Load();
    EXPECT_EQ(Model->CurrentAnimationName(), "Run");
    // Played while loading, outside any form: shown once at its end, then stopped.
    EXPECT_FALSE(Manager->GetAnimation("Run")->IsRunning());
    // (4, 0, 0) is Run's final key.
    EXPECT_EQ(BodyAt(), TPoint3D(4, 0, 0));
    // In the form now, played again: from its beginning.
    Manager->PlayAnimation("Run");
    EXPECT_TRUE(Manager->GetAnimation("Run")->IsRunning());
    StepMs(500);
    // Restarted from (0, 0, 0), 500 ms of 1 s gives (2, 0, 0).
    EXPECT_EQ(BodyAt(), TPoint3D(2, 0, 0));

    // Storing writes the current name back as the CurrentAnimation property, alongside an
    // AnimationManager entry.
    Model->SetCurrentAnimationName("Walk");
    TModelDef stored(nullptr, nullptr);
    Model->StoreToDefinition(&stored);
    TValue value;
    ASSERT_TRUE(stored.Properties.TryGetValue("CurrentAnimation", value));
    EXPECT_EQ(value.AsString(), "Walk");
    EXPECT_TRUE(stored.Properties.TryGetValue("AnimationManager", value));
}

// Each case builds a fresh model definition with a valid Good animation and a Bad one. Bad's
// single track either has no reference or refers to Ghost, a mesh definition never added as a
// child. Cases with a Message must make loading raise it. The others must load, log the Log text
// and leave Bad without tracks. The wording differs per track type.
TEST_F(ModelAnimations, TracksThatCannotFindTheirTargets) {
    auto* ghost = new TMeshDef(Def); // a mesh definition that is no child of the model
    ghost->Id = "Ghost";
    const struct {
        const char* What;
        TCustomInterpolatorDef* (*Make)(TAnimationStageDef*);
        bool WithReference;
        const char* Message; // raised; "" for none
        const char* Log;
    } cases[] = {
        {"a point track without reference", [](TAnimationStageDef* s) -> TCustomInterpolatorDef* { return new TPoint3DInterpolatorDef(s); },
         false, "point3d interpolator definition BadStage reference not set", ""},
        {"a vector track without reference", [](TAnimationStageDef* s) -> TCustomInterpolatorDef* { return new TVector3DInterpolatorDef(s); },
         false, "vector3D interpolator definition BadStage reference not set", ""},
        {"a quaternion track without reference",
         [](TAnimationStageDef* s) -> TCustomInterpolatorDef* { return new TQuaternion3DInterpolatorDef(s); }, false,
         "Quaternion3D interpolator definition BadStage reference not set", ""},
        {"a transformation track without reference",
         [](TAnimationStageDef* s) -> TCustomInterpolatorDef* { return new TTransformationInterpolatorDef(s); }, false,
         "transformation interpolator definition BadStage reference not set", ""},
        {"a vertex track without reference", [](TAnimationStageDef* s) -> TCustomInterpolatorDef* { return new TMeshInterpolatorDef(s); },
         false, "mesh interpolator definition BadStage reference not set", ""},
        {"a point track of nothing in the model", [](TAnimationStageDef* s) -> TCustomInterpolatorDef* { return new TPoint3DInterpolatorDef(s); },
         true, "position interpolator - target Ghost not found", ""},
        {"a vector track of nothing in the model", [](TAnimationStageDef* s) -> TCustomInterpolatorDef* { return new TVector3DInterpolatorDef(s); },
         true, "orientation interpolator - target Ghost not found", ""},
        {"a vertex track of nothing in the model", [](TAnimationStageDef* s) -> TCustomInterpolatorDef* { return new TMeshInterpolatorDef(s); },
         true, "vertex interpolator - target Ghost not found", ""},
        {"a transformation track of nothing in the model",
         [](TAnimationStageDef* s) -> TCustomInterpolatorDef* { return new TTransformationInterpolatorDef(s); }, true, "",
         "Bad interpolator - target Ghost not found"},
    };
    for (const auto& c : cases) {
        auto* def = new TModelDef(nullptr, nullptr);
        def->Id = "Scene";
        auto* body = new TMeshDef(def);
        body->Id = "Body";
        body->AddPolygon(std::vector<TPoint3D>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}});
        def->AddChild(body);
        AddMove(def, "Good", body, {1, 0, 0}, 1.0f);
        auto* animation = new TAnimationDef(def);
        animation->Id = "Bad";
        def->AddAnimation(animation);
        auto* stage = new TAnimationStageDef(animation);
        stage->Id = "BadStage";
        // Without SetReference the stage reference stays unset, which produces the "reference not
        // set" messages.
        if (c.WithReference) stage->SetReference(ghost);
        animation->AddStage(stage);
        stage->AddInterpolator(c.Make(stage));
        TLogCapture log;
        // An empty Message selects the logging path below.
        if (*c.Message) {
            EXPECT_EQ(MessageOf([&] { TVelodraModel::LoadNewModelFromDef(&Owner, def); }), c.Message) << c.What;
        } else {
            TVelodraModel* model = TVelodraModel::LoadNewModelFromDef(&Owner, def);
            EXPECT_TRUE(log.Contains(c.Log)) << c.What;
            // The track that found no target is dropped, while the animation itself stays
            // registered.
            EXPECT_TRUE(model->AnimationManager()->GetAnimation("Bad")->Skeleton()->Interpolators().empty()) << c.What;
            delete model;
        }
    }
    delete ghost;
}

// Walk's vertex positions are cached before loading. The three definition calls prepare the data,
// cache Body and finish, in this order, leaving one buffer of frames that GetCurrentCachedFrame
// returns from.
TEST_F(ModelAnimations, CachedFramesFollowThePlaybackAndStayWhenStopped) {
    TAnimationDef* walkDef = AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    walkDef->CachingFlags = {TAnimationCachingFlag::VertexPosition};
    walkDef->PrepareAnimationData();
    walkDef->InitializeCaching(Body);
    walkDef->FinalizeCaching();
    Load();
    TVelodraAnimation* walk = Manager->GetAnimation("Walk");
    // The definition's first buffer, the one filled for Body.
    const TAnimationBuffer* buffer = walkDef->Buffers()->at(0).second.get();
    EXPECT_EQ(walk->GetCurrentCachedFrame(Body), nullptr) << "never played";
    EXPECT_EQ(walk->GetCurrentCachedFrame(nullptr), nullptr);

    walk->Start();
    StepMs(500); // a quarter of the way: frame 30 of 120
    // The model reads the same frame for Body through CurrentAnimationFrame.
    EXPECT_EQ(walk->GetCurrentCachedFrame(Body), buffer->Frame(30));
    EXPECT_EQ(Model->CurrentAnimationFrame(*Body), buffer->Frame(30));
    walk->Stop();
    StepMs(500);
    EXPECT_EQ(walk->GetCurrentCachedFrame(Body), buffer->Frame(30)) << "a stopped animation keeps its frame";

    // A fixed frame overrides the playback frame.
    walk->SetFixedCacheFrame(10);
    EXPECT_EQ(walk->GetCurrentCachedFrame(Body), buffer->Frame(10));
    // A frame above the 120 available falls back to 0, and a negative one to -1.
    walk->SetFixedCacheFrame(500);
    EXPECT_EQ(walk->FixedCacheFrame(), 0);
    walk->SetFixedCacheFrame(-7);
    EXPECT_EQ(walk->FixedCacheFrame(), -1);
}

// The Walk track is registered under the name Body, which the mesh also has, so name lookups meet
// both.
TEST_F(ModelAnimations, NamedKeyAnimationsAreFoundBeforeControls) {
    AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    Load();
    TPropertyKeyAnimation* move = Manager->GetAnimation("Walk")->Skeleton()->Interpolators()[0];
    Model->AddInterpolator("Body", move);
    // The named key animation wins over the mesh of the same name.
    EXPECT_EQ(Model->FindControlByDeepSearch("Body"), move);
    EXPECT_EQ(Model->FindControlByDefDeepSearch(move->Def()), move);
    EXPECT_EQ(MessageOf([&] { Model->AddInterpolator("Body", move); }), "interpolator Body already exists in Scene");
    TControlSearchResult found;
    Model->FindControlsByDeepSearch("Body", &found);
    // The collecting search finds both the mesh and the key animation.
    EXPECT_EQ(found.size(), 2u);
    EXPECT_FALSE(found.at(move));
    EXPECT_EQ(MessageOf([&] { Model->FindControlsByDeepSearch("Body", nullptr); }), "result list not assigned");
    // A key animation that goes leaves the map.
    Manager->Clear();
    EXPECT_TRUE(Model->Interpolators().empty());
    // With the key animation gone, the same name finds the mesh again.
    EXPECT_EQ(Model->FindControlByDeepSearch("Body"), Model->Meshes().at(0));
}

// Each SetSource call below stops for a different reason, each checked by its log line. The
// reasons are an animation that already has a definition, an owner that is not a model, an id
// already registered in the manager, and a failing read.
TEST_F(ModelAnimations, LoadingByFileNameSaysWhatStopsIt) {
    AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    Def->Filename = "/models/scene.vdm";
    Load();
    TLogCapture log;
    // Walk already has its definition from loading, so a new source is refused.
    Manager->GetAnimation("Walk")->SetSource("other.anim");
    EXPECT_TRUE(log.Contains("<WARNING> Existing TVelodraAnimation \"Walk\" cannot be replaced with \"other.anim\""));
    auto* loose = new TVelodraAnimation(&Owner);
    loose->SetSource("a.anim");
    EXPECT_TRUE(log.Contains("<WARNING> Owner of TVelodraAnimation \"a.anim\" not a TVelodraModel"));
    // loose is owned by Owner but parented to the model, and the source Walk collides with the
    // registered id.
    loose->SetParent(Model);
    loose->SetSource("Walk");
    EXPECT_TRUE(log.Contains("<WARNING> Animation \"Walk\" already exists in TVelodraModel"));

    // Without a reader the load fails, logged; the animation is registered all the same.
    const auto previous = TVelodraAnimation::SetAnimationFileReader(nullptr);
    // The file name is resolved against the directory of the model's Filename: /models/scene.vdm
    // gives /models/a.anim.
    loose->SetSource("a.anim");
    EXPECT_TRUE(log.Contains("<ERROR> failed to auto-load TVelodraAnimation \"a.anim\" from \"/models/a.anim\""));
    EXPECT_EQ(Manager->GetAnimation("a.anim"), loose);

    // A reader that reads the file as a move of the body: it plays.
    std::string read;
    // The reader is a lambda capturing the local read by reference, so the previous reader is put
    // back before the function returns.
    TVelodraAnimation::SetAnimationFileReader([&](TModelDef& AModel, const std::string& AFile) {
        read = AFile;
        TAnimationDef* def = AddMove(&AModel, "Hop", AModel.FindChildById("Body", true), {0, 0, 8}, 1.0f);
        AModel.Animations()->Extract(def); // handed back, not added
        return def;
    });
    auto* hop = new TVelodraAnimation(Manager);
    hop->SetParent(Model);
    // The animation is registered under its source, hop.anim, but Source then reports the loaded
    // definition's id, Hop.
    hop->SetSource("hop.anim");
    TVelodraAnimation::SetAnimationFileReader(previous);
    EXPECT_EQ(read, "/models/hop.anim");
    EXPECT_EQ(hop->Manager(), Manager);
    EXPECT_EQ(Manager->GetAnimation("hop.anim"), hop);
    ASSERT_NE(hop->Def(), nullptr);
    EXPECT_EQ(hop->Source(), "Hop");
    Manager->PlayAnimation(hop);
    StepMs(500);
    // 500 ms of 1 s towards (0, 0, 8) gives z = 4.
    EXPECT_EQ(BodyAt(), TPoint3D(0, 0, 4));

    // A model without definition, and one without manager.
    TVelodraModel bare(nullptr);
    auto* unbound = new TVelodraAnimation(&bare);
    unbound->SetParent(&bare);
    unbound->SetSource("x.anim");
    EXPECT_TRUE(log.Contains("<WARNING> TVelodraModel definition of animation \"x.anim\" not assigned"));
    bare.FreeAnimationManager();
    auto* orphan = new TVelodraAnimation(&bare);
    orphan->SetParent(&bare);
    orphan->SetSource("y.anim");
    EXPECT_TRUE(log.Contains("<WARNING> Missing AnimationManager in TVelodraModel \"y.anim\""));
}

// DoDuplicate maps the original model to copyModel, so the copied skeleton hangs on copyModel and
// the copy registers in copyModel's manager under Walk. An animation owned by the model rather
// than by a manager raises instead.
TEST_F(ModelAnimations, ACopyHangsItsSkeletonOnTheCopiedModelAndRegisters) {
    AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    Load();
    TVelodraAnimation* walk = Manager->GetAnimation("Walk");
    TVelodraModel copyModel(nullptr);
    TVelodraAnimation* copy = TVelodraAnimation::CreateEx(copyModel.AnimationManager());
    copy->DoDuplicate(*walk, {{Model, &copyModel}});
    EXPECT_EQ(copy->Skeleton()->Parent(), &copyModel);
    EXPECT_EQ(copyModel.AnimationManager()->GetAnimation("Walk"), copy);

    auto* loose = new TVelodraAnimation(&copyModel);
    EXPECT_EQ(MessageOf([&] { loose->DoDuplicate(*walk, {{Model, &copyModel}}); }),
              "failed to duplicate animation - missing animation manager reference");
}

TEST_F(ModelAnimations, LookupsUpAndDownTheComponentTree) {
    AddMove(Def, "Walk", Body, {0, -2, 0}, 2.0f);
    Load();
    Model->SetName("Scene");
    TVelodraAnimation* walk = Manager->GetAnimation("Walk");
    EXPECT_EQ(walk->FindComponentUpwards(TVelodraModel::StaticClass()), Model);
    // Name lookups here ignore case: SCENE finds Scene, and the deep search below finds Walk
    // through walk, unlike GetAnimation's exact ids.
    EXPECT_EQ(walk->FindComponentUpwards("SCENE"), Model);
    EXPECT_EQ(walk->FindComponentUpwards("Nothing"), nullptr);
    EXPECT_EQ(walk->FindTopOwner(), &Owner);
    EXPECT_EQ(walk->FindViewport(), nullptr);

    EXPECT_EQ(FindComponentDeepSearch(&Owner, "walk"), walk);
    // Deep searches start at Owner and reach both the skeleton and its WalkMove track below the
    // model.
    EXPECT_EQ(FindComponentDeepSearchByClass(&Owner, TSkeletonKeyAnimation::StaticClass()), walk->Skeleton());
    EXPECT_EQ(FindComponentDeepSearchByFilter(&Owner, [](TComponent* c) { return c->Name() == "WalkMove"; }),
              walk->Skeleton()->Interpolators()[0]);
    std::vector<TComponent*> keyAnimations;
    FindAllComponentsByClass(Model, TPropertyKeyAnimation::StaticClass(), keyAnimations);
    EXPECT_EQ(keyAnimations.size(), 2u) << "the skeleton and its track";

    TLogCapture log;
    // Each line is a name followed by its class in parentheses. The animation is unindented, and
    // the skeleton and its track are both listed two spaces in.
    TVelodraAnimationManager::LogComponentHierarchy(walk);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Walk (TVelodraAnimation)");
    EXPECT_EQ(lines[1], "  " + walk->Skeleton()->Name() + " (TSkeletonKeyAnimation)");
    EXPECT_EQ(lines[2], "  WalkMove (TPoint3DKeyAnimation)");
}

} // namespace
} // namespace velodra
