// The blurs of the composite renderer on llvmpipe: the Gaussian blur on its own (uniform images,
// one bright texel, the amount's reach, nothing to blur), the global-illumination blur reading its
// input pass, and whole frames of the forward renderer with emissive blur and with global
// illumination that has no image yet.
#include "RendererFixtures.hpp"

#include "viewport/BlurPasses.hpp"
#include "viewport/DeferredComposite.hpp"
#include "viewport/GlobalIllumPasses.hpp"
#include "viewport/PassShaderTexts.hpp"

#include "context/Texture.hpp"
#include "platform/core/Format.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numeric>

namespace velodra::test {

namespace {

// An odd size puts one texel exactly in the middle with 8 texels on each side, so kernels up to
// radius 8 reach no edge from the centre.
constexpr int Size = 17;
constexpr int Centre = Size / 2;

// The texels of a 2D texture as bytes, RGBA, in the texture's own row order.
struct TTexels {
    // Width and height come from the texture, and Bytes holds Width * Height * 4 bytes, tightly
    // packed.
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Bytes;
    // Texels are row-major at four bytes each: (2, 1) in a 17-wide image starts at byte (17 + 2) *
    // 4 = 76.
    const std::uint8_t* At(int AX, int AY) const { return &Bytes[(static_cast<std::size_t>(AY) * Width + AX) * 4]; }
    int Red(int AX, int AY) const { return At(AX, AY)[0]; }
};

// Reads mip level 0 back as 8-bit RGBA whatever the texture's own format, and leaves GL_TEXTURE_2D
// unbound afterwards.
TTexels ReadTexels(const TTexture* ATexture) {
    TTexels texels{ATexture->Width(), ATexture->Height(), {}};
    texels.Bytes.resize(static_cast<std::size_t>(texels.Width) * texels.Height * 4);
    glBindTexture(GL_TEXTURE_2D, ATexture->Handle());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.Bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

// Transparent black with one opaque white texel at the centre.
std::unique_ptr<TTextureBitmap> BrightTexel() {
    // Clear comes before SetPixel, and UpdateTexture uploads the bitmap so that Texture() holds
    // the bright texel when a pass samples it.
    auto bitmap = std::make_unique<TTextureBitmap>(Size, Size);
    bitmap->Clear(0x00000000);
    bitmap->SetPixel(Centre, Centre, 0xFFFFFFFF);
    bitmap->UpdateTexture();
    return bitmap;
}

// An input pass that shows a given texture, as the global-illumination controller will.
class TImagePass : public TVelodraRenderPassEmbedded {
public:
    using TVelodraRenderPassEmbedded::TVelodraRenderPassEmbedded;
    // Null until a test sets Image, which then stands for an input pass that has no output yet.
    TTexture* GetOutputTexture() const override { return Image; }
    TTexture* Image = nullptr;
};

// Each test gets a 17 x 17 viewport and an emissive blur controller that draws through the
// viewport's main renderer.
class GLBlurPass : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Viewport = std::make_unique<TTestViewport>(Size, Size);
        Emissive = CreateRenderPassController<TVelodraRenderPassEmissiveBlur>(Viewport.get(), "Viewport@1_EmissiveBlur_1");
        Emissive->SetBorrowedRenderer(&Viewport->Main);
    }
    void TearDown() override {
        // The viewport and everything it holds are released before the base fixture tears down.
        Viewport.reset();
        GLTest::TearDown();
    }

    // Blurs AInput with AAmount; the output's texels.
    TTexels Blur(TTextureBitmap& AInput, int AAmount) {
        // Amount and input are set anew on each call, so one controller can blur several inputs in
        // turn.
        Emissive->SetBlurAmount(AAmount);
        Emissive->SetEmissiveTexture(&AInput.Texture());
        ExecutePass(*Viewport, *Emissive);
        // After a real blur the final output is the second pass's texture, not the input.
        EXPECT_EQ(Emissive->GetFinalOutputTexture(), Emissive->GetPassTexture(1));
        return ReadTexels(Emissive->GetFinalOutputTexture());
    }

    std::unique_ptr<TTestViewport> Viewport;
    TVelodraRenderPassEmissiveBlur* Emissive = nullptr;
};

} // namespace

// Sigma is Amount / 2, and Radius is 3 * Sigma rounded up: 5 gives sigma 2.5, then 7.5, so radius
// 8, while 0.25 gives 0.375, rounded up to 1. Zero, negative and NaN amounts give radius 0 and
// sigma 0.
TEST(GaussianBlurKernel, SigmaIsHalfTheAmountAndTheRadiusReachesThreeSigma) {
    const struct {
        float Amount;
        int Radius;
        float Sigma;
    } cases[] = {
        {0, 0, 0},   {-3, 0, 0},     {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {0.25f, 1, 0.125f}, {1, 2, 0.5f}, {2, 3, 1}, {5, 8, 2.5f}, {15, 23, 7.5f},
    };
    for (const auto& c : cases) {
        const TGaussianBlurKernel kernel = GaussianBlurKernel(c.Amount);
        EXPECT_EQ(kernel.Radius, c.Radius) << c.Amount;
        EXPECT_FLOAT_EQ(kernel.Sigma, c.Sigma) << c.Amount;
    }
}

// glslangValidator picks the shader stage from the file extension, hence the vert and frag
// suffixes. A zero exit status from pclose means the text validated; otherwise the captured output
// is printed.
TEST(GaussianBlurShader, TheTextsPassGlslang) {
    const struct {
        const char* Suffix;
        const std::string& Text;
    } texts[] = {{"vert", GaussianBlurVertexShaderText()}, {"frag", GaussianBlurPixelShaderText()}};
    for (const auto& t : texts) {
        const std::string file = ::testing::TempDir() + "velodra-blur." + t.Suffix;
        std::ofstream(file) << t.Text;
        FILE* pipe = popen(("glslangValidator " + file + " 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) output.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << t.Suffix << ":\n" << output;
        std::remove(file.c_str());
    }
}

// Texels near the border, whose kernel reaches past the image, must keep the input value too, so
// samples beyond the edge may not count as black.
TEST_F(GLBlurPass, AUniformImageStaysUniformUpToItsEdges) {
    auto input = UniformTexture(Size, Size, 0xFF3070B0);
    // Comparing with the read-back input rather than with the constant keeps byte order out of the
    // test.
    const TTexels expected = ReadTexels(&input->Texture());
    // Amount 15 gives radius 23, wider than the 17-texel image itself.
    for (int amount : {1, 4, 15}) {
        SCOPED_TRACE(Format("amount %d", amount));
        const TTexels blurred = Blur(*input, amount);
        ASSERT_EQ(blurred.Width, Size);
        ASSERT_EQ(blurred.Height, Size);
        EXPECT_EQ(blurred.Bytes, expected.Bytes);
    }
}

TEST_F(GLBlurPass, ABrightTexelSpreadsSymmetricallyWithinTheRadiusAndKeepsItsSum) {
    auto input = BrightTexel();
    for (int amount : {1, 2, 4}) {
        SCOPED_TRACE(Format("amount %d", amount));
        // This is the same kernel function the pass uses: amount 4, for example, gives radius 6.
        const int radius = GaussianBlurKernel(static_cast<float>(amount)).Radius;
        const TTexels blurred = Blur(*input, amount);
        int sum = 0;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                const std::uint8_t* t = blurred.At(x, y);
                // The input's four channels are equal everywhere, so they stay equal only if alpha
                // is blurred with the same weights as colour.
                ASSERT_TRUE(t[0] == t[1] && t[1] == t[2] && t[2] == t[3]) << x << "," << y << ": alpha blurs like rgb";
                const int dx = x - Centre, dy = y - Centre;
                // Nothing may be lit outside the square of side 2 * radius + 1 around the centre.
                if (std::abs(dx) > radius || std::abs(dy) > radius) {
                    ASSERT_EQ(t[0], 0) << x << "," << y;
                }
                // Mirror images across the centre column and across the centre row must match
                // exactly.
                EXPECT_EQ(t[0], blurred.Red(Centre - dx, y)) << x << "," << y;
                EXPECT_EQ(t[0], blurred.Red(x, Centre - dy)) << x << "," << y;
                // The passes round to 8 bits in between: x-then-y and y-then-x may differ by one.
                EXPECT_NEAR(t[0], blurred.Red(Centre + dy, Centre + dx), 1) << x << "," << y;
                sum += t[0];
            }
        // The peak gives energy to its neighbours but stays the brightest texel.
        EXPECT_LT(blurred.Red(Centre, Centre), 255);
        EXPECT_GT(blurred.Red(Centre + 1, Centre), 0);
        EXPECT_GT(blurred.Red(Centre, Centre), blurred.Red(Centre + 1, Centre));
        // Each texel the kernel reaches rounds by half a unit at most (the float test below is exact).
        EXPECT_NEAR(sum, 255, (2 * radius + 1) * (2 * radius + 1) / 2);
    }
}

// Counts the lit texels to the right of the centre along the middle row, stopping at the image
// edge.
TEST_F(GLBlurPass, ALargerAmountSpreadsWider) {
    auto input = BrightTexel();
    const auto reach = [](const TTexels& ATexels) {
        int x = Centre;
        while (x + 1 < Size && ATexels.Red(x + 1, Centre) > 0) ++x;
        return x - Centre;
    };
    const TTexels narrow = Blur(*input, 2);
    // Amount 6 gives sigma 3 and radius 9, so its reach is cut off by the 8 texels left before the
    // edge, while amount 2 reaches 3.
    const TTexels wide = Blur(*input, 6);
    EXPECT_GT(reach(wide), reach(narrow));
    // Spreading the same sum wider lowers the peak and lifts the texel three out.
    EXPECT_LT(wide.Red(Centre, Centre), narrow.Red(Centre, Centre));
    EXPECT_GT(wide.Red(Centre + 3, Centre), narrow.Red(Centre + 3, Centre));
}

// Amount 0 and a null input both skip drawing.
TEST_F(GLBlurPass, NothingToBlurPassesTheInputThroughWithoutDrawing) {
    auto input = BrightTexel();
    const struct {
        const char* Name;
        int Amount;
        TTexture* Input;
    } cases[] = {{"amount 0", 0, &input->Texture()}, {"no input", 5, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Emissive->SetBlurAmount(c.Amount);
        Emissive->SetEmissiveTexture(c.Input);
        ExecutePass(*Viewport, *Emissive);
        // The final output is the input itself, or null when none was given.
        EXPECT_EQ(Emissive->GetFinalOutputTexture(), c.Input);
        // No pass texture is made, and the frame count stays 0.
        EXPECT_EQ(Emissive->GetPassTexture(0), nullptr) << "no pass drew";
        EXPECT_EQ(Emissive->GetFrameCount(), 0u);
    }
    // Blurred once, amount 0 again shows the input, not the stale blur.
    Blur(*input, 3);
    // No pass runs between here and the check, so GetFinalOutputTexture follows the amount as it
    // is at the time of the call.
    Emissive->SetBlurAmount(0);
    EXPECT_EQ(Emissive->GetFinalOutputTexture(), &input->Texture());
}

// The blur takes its input from the source pass's GetOutputTexture through SetInputPass.
TEST_F(GLBlurPass, TheGlobalIllumBlurBlursItsInputPassesOutput) {
    auto* source = CreateRenderPassController<TImagePass>(Viewport.get(), "Viewport@1_GlobalIllum_1");
    auto* blur = CreateRenderPassController<TVelodraRenderPassGlobalIllumBlur>(Viewport.get(), "Viewport@1_GlobalIllumBlur_1");
    blur->SetBorrowedRenderer(&Viewport->Main);
    blur->SetInputPass(source);
    blur->SetBlurAmount(2.0f);

    // The source's Image is still null, so there is nothing to blur: no output and no pass
    // texture.
    ExecutePass(*Viewport, *blur);
    EXPECT_EQ(blur->GetOutputTexture(), nullptr) << "no illumination, no blur";
    EXPECT_EQ(blur->GetPassTexture(0), nullptr);

    auto image = BrightTexel();
    source->Image = &image->Texture();
    ExecutePass(*Viewport, *blur);
    // Once the source has an image, the output is the second pass's texture, and the final output
    // is the same.
    ASSERT_EQ(blur->GetOutputTexture(), blur->GetPassTexture(1));
    EXPECT_EQ(blur->GetFinalOutputTexture(), blur->GetOutputTexture());
    const TTexels blurred = ReadTexels(blur->GetOutputTexture());
    EXPECT_EQ(blurred.Red(Centre + 1, Centre), blurred.At(Centre + 1, Centre)[3]) << "alpha blurs like rgb";
    EXPECT_GT(blurred.Red(Centre + 1, Centre), 0);
    EXPECT_LT(blurred.Red(Centre, Centre), 255);
}

TEST_F(GLBlurPass, InFloatTexturesTheSumIsKeptExactly) {
    auto image = CreateVelodraTexture();
    // A 32-bit float render target, so the blur's weights are not rounded to 8 bits.
    image->SetStyle({TTextureStyle::RenderTarget});
    image->SetSize(Size, Size);
    image->SetFormat(TPixelFormatEx::RGBA32F, TPixelFormatEx::RGBA, TVelodraTextureDataType::dtFloat);
    image->Initialize();
    std::vector<float> texels(static_cast<std::size_t>(Size) * Size * 4, 0.0f);
    // One texel at the centre is set to 1.0 in all four channels, and the rest stay 0.
    std::fill_n(&texels[(static_cast<std::size_t>(Centre) * Size + Centre) * 4], 4, 1.0f);
    glBindTexture(GL_TEXTURE_2D, image->Handle());
    // Fills the whole image with the float texels in one upload.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Size, Size, GL_RGBA, GL_FLOAT, texels.data());
    auto* source = CreateRenderPassController<TImagePass>(Viewport.get(), "Viewport@1_GlobalIllum_1");
    source->Image = image.get();
    auto* blur = CreateRenderPassController<TVelodraRenderPassGlobalIllumBlur>(Viewport.get(), "Viewport@1_GlobalIllumBlur_1");
    blur->SetBorrowedRenderer(&Viewport->Main);
    blur->SetInputPass(source);
    // Radius 6 stays inside the image: no edge texel repeats.
    blur->SetBlurAmount(4.0f);
    ExecutePass(*Viewport, *blur);
    // An 8-bit pass texture would round the result and spoil the exact sums below.
    ASSERT_EQ(blur->GetPassTexture(1)->Components(), TPixelFormatEx::RGBA32F) << "the blur keeps the input's format";
    glBindTexture(GL_TEXTURE_2D, blur->GetOutputTexture()->Handle());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int channel = 0; channel < 4; ++channel) {
        double sum = 0;
        // Channel c is every fourth float, starting at index c.
        for (std::size_t i = static_cast<std::size_t>(channel); i < texels.size(); i += 4) sum += texels[i];
        // The kernel's weights sum to 1, so the spread keeps the total at 1.
        EXPECT_NEAR(sum, 1.0, 1e-5) << channel;
    }
    const float centre = texels[(static_cast<std::size_t>(Centre) * Size + Centre) * 4];
    // For sigma 2 the peak is 1 / (2 * pi * 4) = 1 / (8 * pi), about 0.0398. The tolerance allows
    // for the kernel being sampled at whole texels.
    EXPECT_NEAR(centre, 1.0f / (2.0f * 3.14159265f * 4.0f), 2e-3f) << "the peak of a 2D Gaussian with sigma 2";
}

// ---- through the forward renderer ----

namespace {

// Black opaque albedo; the vertex colour goes to the emissive target only.
const std::string EmissivePixelShader = FiveTargetsPixelShaderWith("vec4(0.0, 0.0, 0.0, 1.0)", "vec4(v_Color.rgb, 1.0)");

// The quad spans -1/6 .. 1/6 in x: (1 - 1/6) / 2 * 24 = 10 and (1 + 1/6) / 2 * 24 = 14, so it
// covers columns 10 to 13.
constexpr int FrameWidth = 24;
constexpr int FrameHeight = 8;

// Each frame builds a new forward renderer, and the tests reset Renderer between frames.
class GLBlurFrame : public GLRendererTestBase {
protected:
    GLBlurFrame() : GLRendererTestBase(FrameWidth, FrameHeight) {}

    // One frame of a forward renderer that AConfigure set up, with a red emissive band over the
    // whole height at columns 10 .. 13; the final image.
    std::unique_ptr<TBitmap> Frame(const std::function<void(TForwardRenderer&)>& AConfigure) {
        Make<TForwardRenderer>();
        // FXAA is off, so only the blur under test changes the band's edges.
        Forward().SetFXAA(0);
        // With black albedo and this opaque black colour, any red in the final frame can only come
        // from the emissive target.
        Renderer->SetColor(TAlphaColorF(0, 0, 0, 1));
        AConfigure(Forward());
        TRenderContext rendering;
        Renderer->BeginMainRenderPass(TMatrix3D::Identity(), 45.0f);
        EXPECT_TRUE(Renderer->BeginOpaqueRendering());
        TVertexBuffer vertices(PositionColor(), 0);
        TIndexBuffer indices(0, TIndexFormat::UInt16);
        // AddQuad fills in the red vertices and the indices. The loop below only rewrites the
        // corner positions, in clockwise order.
        AddQuad(vertices, indices, -1.0f / 6, -1, 1.0f / 6, 1, 0xFFFF0000);
        // Wound clockwise: the stages cull by csFrontFace.
        const TPoint3D corners[4] = {{1.0f / 6, -1, 0}, {-1.0f / 6, -1, 0}, {-1.0f / 6, 1, 0}, {1.0f / 6, 1, 0}};
        for (int i = 0; i < 4; ++i) vertices.SetVertex(i, corners[i]);
        Renderer->GetContext()->DrawTriangles(vertices, indices, &Material.Material, 1.0f);
        Renderer->EndOpaqueRendering();
        // Compositing happens before the main pass ends and merges the stage targets into the
        // image read back below.
        Forward().Composite(&rendering);
        Renderer->EndMainRenderPass();
        auto frame = std::make_unique<TBitmap>(FrameWidth, FrameHeight);
        EXPECT_TRUE(Renderer->GetContext()->CopyToBitmap(*frame, TRect{0, 0, FrameWidth, FrameHeight}));
        return frame;
    }

    // Returns the red channel (bits 16..23) of column AX on the middle row, y = 4.
    static int Red(const TBitmap& AFrame, int AX) { return static_cast<int>((AFrame.GetPixel(AX, FrameHeight / 2) >> 16) & 0xFF); }

    // The forward renderer the last frame ran on.
    TForwardRenderer& Forward() { return static_cast<TForwardRenderer&>(*Renderer); }

    // A pass-through vertex shader paired with the emissive pixel shader above.
    TTestMaterial Material{PassThroughVertexShader(), EmissivePixelShader};
};

} // namespace

// With no emissive blur set, the composite leaves the emissive colour out entirely.
TEST_F(GLBlurFrame, EmissiveBlurShowsTheEmissiveColourBlurredAroundTheObject) {
    const auto sharp = Frame([](TForwardRenderer&) {});
    for (int x = 0; x < FrameWidth; ++x) EXPECT_EQ(Red(*sharp, x), 0) << x << ": emissive off without blur";
    // Drops the renderer so that the next Frame starts from a new one.
    Renderer.reset();

    const auto glowing = Frame([](TForwardRenderer& R) { R.SetEmissiveBlur(4); });
    // The blur controller ran once, and its second pass holds the result.
    EXPECT_EQ(Forward().GetEmissiveBlurCtrl()->GetFinalOutputTexture(), Forward().GetEmissiveBlurCtrl()->GetPassTexture(1));
    EXPECT_EQ(Forward().GetEmissiveBlurCtrl()->GetFrameCount(), 1u);
    // The band is columns 10 .. 13: the glow falls off to both sides alike and leaves the far edges dark.
    EXPECT_GT(Red(*glowing, 11), Red(*glowing, 8));
    EXPECT_GT(Red(*glowing, 8), Red(*glowing, 6));
    EXPECT_GT(Red(*glowing, 6), 0);
    EXPECT_LT(Red(*glowing, 11), 255) << "the band itself spreads out";
    // Column 9 - d and column 14 + d each lie d + 1 columns from the band: d = 0 compares column 9
    // with column 14.
    for (int d = 0; d < 10; ++d) EXPECT_NEAR(Red(*glowing, 9 - d), Red(*glowing, 14 + d), 1) << d;
    EXPECT_EQ(Red(*glowing, 0), 0);
    EXPECT_EQ(Red(*glowing, FrameWidth - 1), 0);
    // The low 16 bits, green and blue, stay 0 at the band, so the red vertex colour is all that
    // glows.
    EXPECT_EQ(glowing->GetPixel(11, FrameHeight / 2) & 0xFFFF, 0u) << "only red glows";
}

// With softness the composite reads the blurred global illumination, without it the unblurred one.
TEST_F(GLBlurFrame, TheCompositeReadsTheBlurredGlobalIllumWhenItIsSoft) {
    // Detail 3 turns global illumination on. Softness 0 and softness 1 are each rendered on a
    // fresh renderer.
    for (float softness : {0.0f, 1.0f}) {
        SCOPED_TRACE(softness > 0 ? "softness 1" : "softness 0");
        Frame([softness](TForwardRenderer& R) {
            R.SetGlobalIllumDetail(3);
            R.SetGlobalIllumSoftness(softness);
        });
        auto* gi = Forward().GetGlobalIllumCtrl();
        auto* blur = Forward().GetGlobalIllumBlurCtrl();
        ASSERT_NE(gi->GetOutputTexture(), nullptr);
        // With softness, the composite's global-illumination input is the blur pass, which has a
        // texture of its own. Without it, the composite reads the global-illumination pass
        // directly.
        if (softness > 0) {
            EXPECT_EQ(Forward().GetDeferredCompositeCtrl()->GetGlobalIllumPass(), blur);
            ASSERT_NE(blur->GetOutputTexture(), nullptr);
            EXPECT_NE(blur->GetOutputTexture(), gi->GetOutputTexture());
        } else {
            EXPECT_EQ(Forward().GetDeferredCompositeCtrl()->GetGlobalIllumPass(), gi);
        }
        // Reset before the next softness so that its Frame builds a new renderer.
        Renderer.reset();
    }
}

} // namespace velodra::test
