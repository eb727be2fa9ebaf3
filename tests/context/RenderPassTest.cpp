// Render passes on a real context: the pass stack, running one pass (iterations, drawing procedures,
// begin and end events, failures), the pre- and post-processing stages, and how the current pass
// and the intermediate passes decorate every draw, rendered on llvmpipe and read back.
#include "GLTestSupport.hpp"

#include "context/RenderPass.hpp"
#include "platform/core/Exceptions.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace velodra::test {

namespace {

// The clear colour; the middle pixel reads this when a draw is skipped.
constexpr TAlphaColor Cleared = TAlphaColors::Black;

// What the passes and drawing procedures of a test did, in order.
using TJournal = std::vector<std::string>;

// Raises when AStep is the step a test wants to fail.
void FailAt(const std::string& AFail, const std::string& AStep) {
    // The failing-pass tests compare the caught exception's message against "<step> failed".
    if (AFail == AStep) throw Exception(AStep + " failed");
}

// A pass as a pass controller makes it: BeginScene pushes it on its context's pass stack, EndScene
// pops it. Every step goes into the journal as "<id>:<step>"; Fail names a step that raises.
class TTestPass : public TRenderPass {
public:
    // The begin event adds " of another pass" to its note when the context hands it a pass other
    // than itself. Both events write their note first and raise afterwards, so a failing step
    // still shows in the journal.
    TTestPass(TVelodraContext& AContext, TJournal& AJournal, std::string AId,
              TRenderPassStage AStage = TRenderPassStage::Pre)
        : FContext(AContext), FJournal(AJournal), FId(std::move(AId)), FStage(AStage) {
        OnBeginRendering = [this](TVelodraContext*, int AIteration, TRenderPass* APass) {
            Note("begin " + std::to_string(AIteration) + (APass == this ? "" : " of another pass"));
            FailAt(Fail, "begin");
        };
        OnEndRendering = [this](TVelodraContext*, int AIteration, TRenderPass*) {
            Note("end " + std::to_string(AIteration));
            FailAt(Fail, "end");
        };
    }

    std::string Id() const override { return FId; }
    bool Enabled() const override { return IsEnabled; }
    TRenderPassStage Stage() const override { return FStage; }
    int Iterations() const override { return IterationCount; }
    // With DrawsTriangles false, only triangles are refused; every other primitive kind is still
    // drawn.
    bool SupportsPrimitive(TVelodraPrimitivesKind AKind) const override {
        return DrawsTriangles || AKind != TVelodraPrimitivesKind::Triangles;
    }
    TMaterial* ControllerMaterial() const override { return Material; }
    int ControllerMethod() const override { return Method; }
    bool ListRendering() const override { return DrawsList; }
    // The note comes before the CanBegin check, so a refused begin still leaves "begin-scene" in
    // the journal. A scene that does begin pushes this pass onto the context's stack.
    bool BeginScene() override {
        Note("begin-scene");
        if (!CanBegin) return false;
        FContext.BeginRenderPass(this);
        return true;
    }
    // The pop comes before the possible raise, so the stack is restored even when ending the scene
    // fails.
    void EndScene() override {
        Note("end-scene");
        FContext.EndRenderPass();
        FailAt(Fail, "end-scene");
    }
    // Notes the rectangle as Left,Top,Right,Bottom, which the cases compare as text.
    void RenderToContext(TVelodraContext&, const TRect& ARect) override {
        Note("rect " + std::to_string(ARect.Left) + "," + std::to_string(ARect.Top) + "," +
             std::to_string(ARect.Right) + "," + std::to_string(ARect.Bottom));
        FailAt(Fail, "rect");
    }

    // Settings the tests change directly. Method is returned as ControllerMethod and selects what
    // the context runs in each iteration.
    bool IsEnabled = true;
    int IterationCount = 1;
    bool DrawsTriangles = true;
    TMaterial* Material = nullptr;
    int Method = 0;
    bool DrawsList = false;
    bool CanBegin = true;
    std::string Fail;

private:
    void Note(const std::string& AStep) { FJournal.push_back(FId + ":" + AStep); }

    TVelodraContext& FContext;
    TJournal& FJournal;
    std::string FId;
    TRenderPassStage FStage;
};

// Every test gets a 32 x 16 context whose two drawing procedures note themselves and raise when
// FailInDrawing is "draw".
class GLRenderPass : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        MakeContext(32, 16);
        Rendering.DefaultRendering = [this] {
            Journal.push_back("draw:default");
            FailAt(FailInDrawing, "draw");
        };
        Rendering.ListRendering = [this] {
            Journal.push_back("draw:list");
            FailAt(FailInDrawing, "draw");
        };
    }

    // The context's pass dictionary takes ownership of the pass. The returned reference stays
    // usable only while the pass is registered.
    TTestPass& Register(const std::string& AId, TRenderPassStage AStage) {
        return static_cast<TTestPass&>(*Context->Passes().Add(std::make_unique<TTestPass>(*Context, Journal, AId, AStage)));
    }

    TJournal Journal;
    TRenderContext Rendering;
    std::string FailInDrawing;
};

} // namespace

TEST_F(GLRenderPass, TheInnermostPassIsCurrentAndEndingOneReturnsToTheOuter) {
    TTestPass outer(*Context, Journal, "outer"), inner(*Context, Journal, "inner");
    EXPECT_EQ(Context->GetCurrentRenderPass(), nullptr);
    Context->BeginRenderPass(&outer);
    Context->BeginRenderPass(&inner);
    EXPECT_EQ(Context->GetCurrentRenderPass(), &inner);
    Context->EndRenderPass();
    EXPECT_EQ(Context->GetCurrentRenderPass(), &outer);

    // A reset forgets the current pass only; the stack below it is still there.
    Context->BeginRenderPass(&inner);
    Context->ResetRenderPasses();
    EXPECT_EQ(Context->GetCurrentRenderPass(), nullptr);
    Context->EndRenderPass();
    EXPECT_EQ(Context->GetCurrentRenderPass(), &outer);

    Context->EndRenderPass();
    EXPECT_EQ(Context->GetCurrentRenderPass(), nullptr);
    Context->EndRenderPass(); // one end too many is harmless
    EXPECT_EQ(Context->GetCurrentRenderPass(), nullptr);
}

// Method 0 runs the render context's procedures, ListRendering when DrawsList is set and
// DefaultRendering otherwise. Method 1 calls the pass's RenderToContext, and any other value runs
// nothing, as the cases below show. PrintTo makes gtest print just the name.
struct TExecuteCase {
    const char* Name;
    int Iterations;
    int Method;
    bool DrawsList;
    bool EndHandler;
    TJournal Expected;
    friend void PrintTo(const TExecuteCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
};

class GLExecuteRenderPass : public GLRenderPass, public ::testing::WithParamInterface<TExecuteCase> {};

TEST_P(GLExecuteRenderPass, RunsEachIterationBetweenBeginAndEndScene) {
    const TExecuteCase& c = GetParam();
    TTestPass pass(*Context, Journal, "p");
    pass.IterationCount = c.Iterations;
    pass.Method = c.Method;
    pass.DrawsList = c.DrawsList;
    if (!c.EndHandler) pass.OnEndRendering = nullptr;
    TRenderPass* currentWhileDrawing = nullptr;
    // AName is copied into the inner lambda because the procedure runs after noting has returned.
    // The procedure also records which pass was current while it drew.
    const auto noting = [&](const char* AName) {
        return [&, AName] {
            Journal.push_back(AName);
            currentWhileDrawing = Context->GetCurrentRenderPass();
        };
    };
    Rendering.DefaultRendering = noting("draw:default");
    Rendering.ListRendering = noting("draw:list");

    Context->ExecuteRenderPass(&pass, &Rendering);
    EXPECT_EQ(Journal, c.Expected);
    // By the end of the run the pass has popped itself in EndScene, so no pass is current.
    EXPECT_EQ(Context->GetCurrentRenderPass(), nullptr);
    if (c.Method == 0) {
        EXPECT_EQ(currentWhileDrawing, &pass) << "the pass is current while the scene is drawn";
    }
}

// Zero iterations still run once, with index 0, and each iteration is wrapped in its own begin and
// end events. Without an end handler the end events vanish, but the scene is still ended.
INSTANTIATE_TEST_SUITE_P(
    GLCases, GLExecuteRenderPass,
    ::testing::Values(
        TExecuteCase{"DrawsTheWholeList", 1, 0, false, true,
                     {"p:begin-scene", "p:begin 0", "draw:default", "p:end 0", "p:end-scene"}},
        TExecuteCase{"DrawsOpaqueThenTranslucent", 1, 0, true, true,
                     {"p:begin-scene", "p:begin 0", "draw:list", "p:end 0", "p:end-scene"}},
        TExecuteCase{"ZeroIterationsRunOnce", 0, 0, false, true,
                     {"p:begin-scene", "p:begin 0", "draw:default", "p:end 0", "p:end-scene"}},
        TExecuteCase{"EachIterationHasItsIndex", 3, 0, false, true,
                     {"p:begin-scene", "p:begin 0", "draw:default", "p:end 0", "p:begin 1", "draw:default", "p:end 1",
                      "p:begin 2", "draw:default", "p:end 2", "p:end-scene"}},
        // The rectangle covers the whole context (32 x 16).
        TExecuteCase{"DrawsThePassRectangle", 2, 1, false, true,
                     {"p:begin-scene", "p:begin 0", "p:rect 0,0,32,16", "p:end 0", "p:begin 1", "p:rect 0,0,32,16",
                      "p:end 1", "p:end-scene"}},
        TExecuteCase{"AnUnknownMethodDrawsNothing", 1, 2, false, true,
                     {"p:begin-scene", "p:begin 0", "p:end 0", "p:end-scene"}},
        TExecuteCase{"TheEndEventIsOptional", 1, 0, false, false,
                     {"p:begin-scene", "p:begin 0", "draw:default", "p:end-scene"}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A null pass or a null render context does nothing at all. A refused BeginScene stops after its
// note, with no events and no end-scene. Without a begin event handler, not even BeginScene is
// called.
TEST_F(GLRenderPass, APassRunsOnlyWithABeginEventARenderContextAndABegunScene) {
    TTestPass pass(*Context, Journal, "p");
    Context->ExecuteRenderPass(nullptr, &Rendering);
    Context->ExecuteRenderPass(&pass, nullptr);
    EXPECT_TRUE(Journal.empty()) << "without a render context the scene is not even begun";

    pass.CanBegin = false;
    Context->ExecuteRenderPass(&pass, &Rendering);
    EXPECT_EQ(Journal, TJournal{"p:begin-scene"}) << "a scene that did not begin is not ended";

    Journal.clear();
    pass.CanBegin = true;
    pass.OnBeginRendering = nullptr;
    Context->ExecuteRenderPass(&pass, &Rendering);
    EXPECT_TRUE(Journal.empty());
}

// Whatever step of a pass raises, its scene is ended, the pass leaves the stack and the error
// reaches the caller.
class GLFailingRenderPass : public GLRenderPass, public ::testing::WithParamInterface<const char*> {};

// The outer pass is begun first so the test can tell a restored stack from an emptied one. Method
// 1 is set only for "rect", the one step that needs RenderToContext, and FailInDrawing only
// matters when the step is "draw". EndScene must run exactly once and must be the last journal
// entry.
TEST_P(GLFailingRenderPass, EndsItsSceneAndRestoresTheStack) {
    const std::string step = GetParam();
    TTestPass outer(*Context, Journal, "outer"), pass(*Context, Journal, "p");
    pass.Method = step == "rect" ? 1 : 0;
    pass.Fail = step;
    FailInDrawing = step;
    Context->BeginRenderPass(&outer);

    try {
        Context->ExecuteRenderPass(&pass, &Rendering);
        ADD_FAILURE() << "no error reached the caller";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), step + " failed");
    }
    ASSERT_FALSE(Journal.empty());
    EXPECT_EQ(Journal.back(), "p:end-scene");
    EXPECT_EQ(std::count(Journal.begin(), Journal.end(), "p:end-scene"), 1);
    EXPECT_EQ(Context->GetCurrentRenderPass(), &outer);
    Context->EndRenderPass();
}

// gtest accepts only letters, digits and underscores in parameter names, so "end-scene" becomes
// "endscene".
INSTANTIATE_TEST_SUITE_P(GLSteps, GLFailingRenderPass, ::testing::Values("begin", "draw", "rect", "end", "end-scene"),
                         [](const auto& AInfo) {
                             std::string name = AInfo.param;
                             std::erase(name, '-');
                             return name;
                         });

// When both steps fail, the error from ending the scene replaces the drawing error, and the pass
// is still popped.
TEST_F(GLRenderPass, WhenDrawingAndEndingBothFailTheEndingErrorReachesTheCaller) {
    TTestPass pass(*Context, Journal, "p");
    FailInDrawing = "draw";
    pass.Fail = "end-scene";
    try {
        Context->ExecuteRenderPass(&pass, &Rendering);
        ADD_FAILURE() << "no error reached the caller";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "end-scene failed");
    }
    EXPECT_EQ(Context->GetCurrentRenderPass(), nullptr);
}

// The expected journal is built by walking Passes().Items(), so it follows the dictionary's order
// rather than the b, a, c registration order. The pass "off" is disabled, and "main" and "post"
// belong to other stages. A stage returns false when no passes exist at all or when it gets no
// render context. It returns true once passes are registered, even if none belongs to its stage.
TEST_F(GLRenderPass, EachStageRunsTheEnabledPassesOfItsTypeInTheDictionarysOrder) {
    EXPECT_FALSE(Context->PreProcessing(&Rendering)) << "no passes registered";
    Register("b", TRenderPassStage::Pre);
    Register("post", TRenderPassStage::Post);
    Register("a", TRenderPassStage::Pre).IterationCount = 2;
    Register("off", TRenderPassStage::Pre).IsEnabled = false;
    Register("main", TRenderPassStage::Main);
    Register("c", TRenderPassStage::Pre);

    EXPECT_FALSE(Context->PreProcessing(nullptr));
    EXPECT_TRUE(Journal.empty());

    TJournal expected;
    for (const auto& pass : Context->Passes().Items())
        if (pass->Stage() == TRenderPassStage::Pre && pass->Enabled()) {
            const std::string id = pass->Id();
            expected.insert(expected.end(), {id + ":begin-scene", id + ":begin 0", "draw:default", id + ":end 0"});
            // Pass "a" has two iterations, so its draw runs twice inside one scene.
            if (id == "a") expected.insert(expected.end(), {"a:begin 1", "draw:default", "a:end 1"});
            expected.push_back(id + ":end-scene");
        }
    EXPECT_TRUE(Context->PreProcessing(&Rendering));
    EXPECT_EQ(Journal, expected);

    Journal.clear();
    EXPECT_TRUE(Context->PostProcessing(&Rendering));
    EXPECT_EQ(Journal, (TJournal{"post:begin-scene", "post:begin 0", "draw:default", "post:end 0", "post:end-scene"}));

    Journal.clear();
    Context->Passes().Remove("post");
    EXPECT_TRUE(Context->PostProcessing(&Rendering)) << "passes are registered, though none of this stage";
    EXPECT_TRUE(Journal.empty());
}

// A pass's events may change the registered passes (a controller that changes its id registers
// anew): the stage runs the passes it began with that are still registered, and nothing else.
TEST_F(GLRenderPass, AStageSurvivesPassesRegisteredOrRemovedWhileItRuns) {
    // The first pass's begin event replaces its noting handler, removes "removed" and registers 64
    // new passes while the stage runs. Only the passes present at the start and still registered,
    // first and kept, may begin a scene.
    TTestPass& first = Register("first", TRenderPassStage::Pre);
    Register("removed", TRenderPassStage::Pre);
    Register("kept", TRenderPassStage::Pre);
    first.OnBeginRendering = [&](TVelodraContext*, int, TRenderPass*) {
        Journal.push_back("first:begin 0");
        Context->Passes().Remove("removed");
        for (int i = 0; i < 64; ++i) Register("added" + std::to_string(i), TRenderPassStage::Pre);
    };

    EXPECT_TRUE(Context->PreProcessing(&Rendering));
    TJournal begun;
    for (const std::string& entry : Journal)
        if (entry.ends_with(":begin-scene")) begun.push_back(entry);
    EXPECT_EQ(begun, (TJournal{"first:begin-scene", "kept:begin-scene"}));
}

// A red quad over the whole target, drawn with its own (vertex colour) material while a pass is
// current or intermediate passes are listed.
struct GLDecoratedDraw : GLRenderPass {
    // The red quad spans clip space -1..1, the whole 32 x 16 target, so the middle pixel (16, 8)
    // lies inside it.
    void SetUp() override {
        GLRenderPass::SetUp();
        AddQuad(Vertices, Indices, -1, -1, 1, 1, TAlphaColors::Red);
    }
    // The pixel in the middle; the draw statistics count this one frame.
    TAlphaColor Draw() {
        EXPECT_TRUE(Context->BeginSceneRendering());
        Context->Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1.0f, 0);
        Context->DrawTriangles(Vertices, Indices, &Own.Material, 1.0f);
        Context->EndSceneRendering();
        return Pixel(ReadFrame(), 16, 8);
    }
    // Builds a fragment shader that writes one constant colour, given as four GLSL float literals.
    static std::string Solid(const char* AColor) {
        return std::string("#version 430\nout vec4 o;\nvoid main() { o = vec4(") + AColor + "); }\n";
    }

    TVertexBuffer Vertices{PositionColor()};
    TIndexBuffer Indices{0, TIndexFormat::UInt16};
    TTestMaterial Own;
    TTestMaterial Green{PassThroughVertexShader(), Solid("0.0, 1.0, 0.0, 1.0")};
    TTestMaterial Blue{PassThroughVertexShader(), Solid("0.0, 0.0, 1.0, 1.0")};
};

// With Green set, the pass's material replaces the draw's own, and the OnApplyMaterial handler
// receives the pass and that material; one draw call is counted for the frame. With DrawsTriangles
// false the triangles are skipped, so the middle pixel keeps the clear colour and no draw call is
// counted.
TEST_F(GLDecoratedDraw, TheCurrentPassDrawsWithItsMaterialOrSkipsWhatItDoesNotDraw) {
    TTestPass pass(*Context, Journal, "p");
    std::vector<TMaterial*> applied;
    pass.OnApplyMaterial = [&](TRenderPass* APass, TMaterial* AMaterial) {
        EXPECT_EQ(APass, &pass);
        applied.push_back(AMaterial);
    };
    Context->BeginRenderPass(&pass);

    EXPECT_EQ(Draw(), TAlphaColors::Red) << "a pass without material leaves the draw its own";
    EXPECT_TRUE(applied.empty());

    pass.Material = &Green.Material;
    EXPECT_EQ(Draw(), TAlphaColors::Lime);
    EXPECT_EQ(applied, std::vector<TMaterial*>{&Green.Material});
    EXPECT_EQ(TVelodraContext::DrawCallDiagnostics().DrawCalls, 1);

    pass.DrawsTriangles = false;
    EXPECT_EQ(Draw(), Cleared) << "the pass does not draw triangles";
    EXPECT_EQ(TVelodraContext::DrawCallDiagnostics().DrawCalls, 0);

    Context->EndRenderPass();
    EXPECT_EQ(Draw(), TAlphaColors::Red) << "the pass has ended";
}

// The duplicate and the null entry are ignored. The pass without a material adds no draw, so the
// frame counts two calls, and the blue pass draws after the red original, leaving the middle pixel
// blue. Once "blue" is freed, only the draw itself remains.
TEST_F(GLDecoratedDraw, IntermediatePassesDrawEveryPrimitiveAgainWithTheirMaterial) {
    TTestPass& withMaterial = Register("blue", TRenderPassStage::Pre);
    withMaterial.Material = &Blue.Material;
    TTestPass& withoutMaterial = Register("none", TRenderPassStage::Pre);
    Context->AddIntermediatePass(&withMaterial);
    Context->AddIntermediatePass(&withoutMaterial);
    Context->AddIntermediatePass(&withMaterial); // listed once
    Context->AddIntermediatePass(nullptr);

    EXPECT_EQ(Draw(), TAlphaColors::Blue);
    EXPECT_EQ(TVelodraContext::DrawCallDiagnostics().DrawCalls, 2) << "the draw, then one for the pass with material";

    // The dictionary owns its passes; a pass it frees is no longer drawn again.
    ASSERT_TRUE(Context->Passes().Remove("blue"));
    EXPECT_EQ(Draw(), TAlphaColors::Red);
    EXPECT_EQ(TVelodraContext::DrawCallDiagnostics().DrawCalls, 1);
}

} // namespace velodra::test
