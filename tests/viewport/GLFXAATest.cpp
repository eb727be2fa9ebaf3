// The FXAA pass on llvmpipe: it filters the composite output of the main renderer into the
// composite texture of a renderer of its own, which the main renderer then shows.
#include "PassFixtures.hpp"

#include "viewport/FXAA.hpp"

#include <set>

namespace velodra::test {

namespace {

constexpr int Size = 16;

class GLFXAA : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        RegisterRendererClass(TRendererType::ForwardRenderer,
                              [](const std::string&, TVelodraRenderPassController* AOwner, TRendererFlags) {
                                  return std::make_unique<TTextureRenderer>(AOwner->GetViewportWidth(),
                                                                            AOwner->GetViewportHeight());
                              });
        Viewport = std::make_unique<TTestViewport>(Size, Size);
        FXAA = CreateRenderPassController<TVelodraRenderPassFXAA>(Viewport.get(), "Viewport@1_FXAA_1");
    }
    void TearDown() override {
        Viewport.reset();
        RegisterRendererClass(TRendererType::ForwardRenderer, nullptr);
        GLTest::TearDown();
    }

    // Runs the pass on AInput; the filtered image, top row first.
    std::unique_ptr<TBitmap> Filter(TTextureBitmap& AInput, int AIterations) {
        FXAA->SetIterations(AIterations);
        FXAA->SetCompositeInputTexture(&AInput.Texture());
        ExecutePass(*Viewport, *FXAA);
        return static_cast<TTextureRenderer*>(FXAA->GetRenderer())->ReadBack();
    }

    std::unique_ptr<TTestViewport> Viewport;
    TVelodraRenderPassFXAA* FXAA = nullptr;
};

// White above the diagonal, black below it.
std::unique_ptr<TTextureBitmap> DiagonalEdge() {
    auto bitmap = std::make_unique<TTextureBitmap>(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) bitmap->SetPixel(x, y, x > y ? 0xFFFFFFFF : 0xFF000000);
    bitmap->UpdateTexture();
    return bitmap;
}

bool IsGrey(TAlphaColor AColor) {
    const int g = static_cast<int>((AColor >> 8) & 0xFF);
    return g > 10 && g < 245;
}

} // namespace

TEST_F(GLFXAA, TheDefaultsMakeAPostPassOnARendererWithoutGBuffer) {
    EXPECT_EQ(FXAA->Get_Type(), TRenderPassType::Post);
    EXPECT_EQ(FXAA->GetMethod(), TRenderPassMethod::RectToFBO);
    EXPECT_EQ(FXAA->GetIterations(), 1);
    EXPECT_TRUE(FXAA->IsInternalRenderPass());
    EXPECT_EQ(FXAA->GetRendererFlags(),
              (TRendererFlags{TRendererFlag::IgnoreRenderTargets, TRendererFlag::IgnoreCompositeCtrl,
                              TRendererFlag::IgnoreEmissiveBlur, TRendererFlag::IgnoreGlobalIllum}));
    EXPECT_EQ(FXAA->GetBlendings()[0], TBlendSetting::Create(false, TBlendEquationFunc::befAdd, TBlendFactor::bfOne,
                                                             TBlendFactor::bfOne, TBlendFactor::bfOne, TBlendFactor::bfOne));
    ASSERT_NE(FXAA->GetRenderer(), nullptr);
    EXPECT_TRUE(Viewport->Registered.empty()) << "an internal pass is never registered";
}

TEST_F(GLFXAA, LeavesAUniformImageUnchanged) {
    auto input = UniformTexture(Size, Size, 0xFF3070B0);
    const auto frame = Filter(*input, 1);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) ASSERT_EQ(frame->GetPixel(x, y), 0xFF3070B0u) << x << "," << y;
    EXPECT_EQ(Viewport->Main.Attached, FXAA->GetRenderer()) << "the viewport shows the filtered image";
}

TEST_F(GLFXAA, SoftensAHardDiagonalEdgeAndKeepsItsSides) {
    auto input = DiagonalEdge();
    const auto frame = Filter(*input, 1);
    if (const char* dir = std::getenv("VELODRA_PASS_PNG")) frame->SaveToFile(std::string(dir) + "/fxaa.png");
    // The input's row y is the read-back's row Size - 1 - y (texture rows count from the bottom).
    const auto at = [&](int AX, int AY) { return frame->GetPixel(AX, Size - 1 - AY); };
    int softened = 0;
    for (int i = 1; i < Size - 1; ++i) softened += IsGrey(at(i, i)) || IsGrey(at(i + 1, i));
    EXPECT_GE(softened, Size / 2) << "pixels along the edge become grey";
    // Inside the image: at its border the samples wrap round to the other side.
    EXPECT_EQ(at(12, 3), 0xFFFFFFFFu) << "far from the edge nothing changes";
    EXPECT_EQ(at(3, 12), 0xFF000000u);
}

TEST_F(GLFXAA, LaterIterationsReadTheLastResultAndNeverTheTextureTheyDrawInto) {
    auto input = DiagonalEdge();
    std::vector<std::pair<TTexture*, TTexture*>> readAndWritten;
    FXAA->OnEndSetup = [&](TObject*, TVelodraContext* AContext, int, TRenderPass*) {
        readAndWritten.emplace_back(FXAA->Material()->GetInputTexture(),
                                    AContext->DefaultFrameBuffer()->GetTextureByRenderTarget(TRenderTarget::Color_0));
    };
    const auto twice = Filter(*input, 3);
    ASSERT_EQ(readAndWritten.size(), 3u);
    EXPECT_EQ(readAndWritten[0].first, &input->Texture());
    for (std::size_t i = 0; i < readAndWritten.size(); ++i) {
        EXPECT_NE(readAndWritten[i].first, readAndWritten[i].second) << "iteration " << i;
        if (i > 0) {
            EXPECT_EQ(readAndWritten[i].first, readAndWritten[i - 1].second) << "iteration " << i;
        }
    }
    EXPECT_EQ(readAndWritten.back().second, FXAA->GetFinalOutputTexture()) << "the last iteration ends in the output";

    // The next frame starts from the composite input again.
    readAndWritten.clear();
    FXAA->OnEndSetup = nullptr;
    const auto once = Filter(*input, 1);
    EXPECT_EQ(FXAA->Material()->GetInputTexture(), &input->Texture());
    int differing = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) differing += twice->GetPixel(x, y) != once->GetPixel(x, y);
    EXPECT_GT(differing, 0) << "three iterations soften more than one";
}

// Drawn on its own, the pass's rectangle lands where it is asked for, also when the last one had
// the same size somewhere else.
TEST_F(GLFXAA, DrawsItsRectangleWhereItIsAskedEvenAtTheSizeOfTheLastOne) {
    auto input = UniformTexture(Size, Size, 0xFFFF0000);
    FXAA->Material()->SetInputTexture(&input->Texture());
    auto* renderer = static_cast<TTextureRenderer*>(FXAA->GetRenderer());
    TVelodraContext* context = renderer->GetContext();
    const TRect halves[2] = {{0, 0, Size / 2, Size}, {Size / 2, 0, Size, Size}};
    for (const TRect& half : halves) {
        ASSERT_TRUE(context->BeginSceneRendering());
        context->ClearEx({TClearTarget::Color}, 0xFF000000, 1.0f, 0);
        context->EndSceneRendering();
        FXAA->RenderToContext(context, &renderer->Bitmap->Texture(), {}, half);
        const auto frame = renderer->ReadBack();
        for (int x = 0; x < Size; ++x) {
            const bool inside = x >= half.Left && x < half.Right;
            EXPECT_EQ(frame->GetPixel(x, Size / 2), inside ? 0xFFFF0000u : 0xFF000000u) << "column " << x << " of " << half.Left;
        }
    }
}

TEST_F(GLFXAA, WithoutAnyInputTheFirstIterationReadsTheTargetTexture) {
    // The material falls back to the context's target: what matters is that it never draws from nothing.
    FXAA->Material()->SetInputTexture(nullptr);
    ExecutePass(*Viewport, *FXAA);
    EXPECT_NE(FXAA->Material()->GetInputTexture(), nullptr);
}

} // namespace velodra::test
