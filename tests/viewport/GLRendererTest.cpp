// Renderers on llvmpipe: the targets the stages draw into, their clears and blending, and one whole
// frame of the forward renderer through the deferred composite and FXAA passes.
#include "RendererFixtures.hpp"

#include "viewport/DeferredComposite.hpp"
#include "viewport/BlurPasses.hpp"
#include "viewport/GlobalIllumPasses.hpp"
#include "viewport/FXAA.hpp"
#include "viewport/LegacyRenderer.hpp"

#include "context/Texture.hpp"
#include "platform/core/Format.hpp"

#include <array>


namespace velodra::test {

namespace {

constexpr int Size = 8;


// The texel at (AX, AY) of a 2D texture as floats (a one-channel texture reads as (r, 0, 0, 1)).
std::array<float, 4> ReadTexel(const TTexture* ATexture, int AX, int AY) {
    // Reads all of level 0 as RGBA floats and picks one texel; AY counts rows in the texture's
    // memory order. A current GL context is required.
    const int w = ATexture->Width(), h = ATexture->Height();
    std::vector<float> texels(static_cast<std::size_t>(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, ATexture->Handle());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Four floats per texel: on an 8-wide texture, (7, 0) starts at index 28.
    const float* t = &texels[(static_cast<std::size_t>(AY) * w + AX) * 4];
    return {t[0], t[1], t[2], t[3]};
}

class GLRenderer : public GLRendererTestBase {
protected:
    GLRenderer() : GLRendererTestBase(Size, Size) {}

    // Replaces the fixture's renderer, destroying the previous one, then lets the viewport host
    // the new one and applies it. The returned reference stays valid because the object lives on
    // the heap owned by Renderer.
    template <class T> T& Make(TRendererFlags AFlags = {}) {
        auto renderer = MakeRenderer<T>("Viewport@1", Viewport.get(), AFlags);
        T& result = *renderer;
        Renderer = std::move(renderer);
        Viewport->Host(Renderer.get());
        Renderer->Apply();
        return result;
    }

    // A quad from x = ALeft to ARight over the whole height, at depth AZ.
    void DrawQuad(float ALeft, float ARight, float AZ, TAlphaColor AColor) {
        // AddQuad fills four vertices and their indices; the positions are then overwritten to set
        // the depth AZ and the winding.
        TVertexBuffer vertices(PositionColor(), 0);
        TIndexBuffer indices(0, TIndexFormat::UInt16);
        AddQuad(vertices, indices, ALeft, -1, ARight, 1, AColor);
        // Wound clockwise: the stages cull by csFrontFace.
        const TPoint3D corners[4] = {{ARight, -1, AZ}, {ALeft, -1, AZ}, {ALeft, 1, AZ}, {ARight, 1, AZ}};
        for (int i = 0; i < 4; ++i) vertices.SetVertex(i, corners[i]);
        Renderer->GetContext()->DrawTriangles(vertices, indices, &Material.Material, 1.0f);
    }

    // A pass-through vertex shader with a pixel shader writing all five targets.
    TTestMaterial Material{PassThroughVertexShader(), FiveTargetsPixelShader};
};

} // namespace

TEST_F(GLRenderer, TheForwardRendererMakesItsGBufferAndInternalPassesWithIdsOfTheRenderer) {
    auto& renderer = Make<TForwardRenderer>();
    ASSERT_NE(renderer.GetContext(), nullptr);
    EXPECT_EQ(renderer.GetSize(), (TPoint{Size, Size}));
    EXPECT_EQ(renderer.GetMultisample(), TMultisample::TwoSamples);
    // Expects a translucent distance of 10 on a new renderer.
    EXPECT_EQ(renderer.GetContext()->TranslucentDistance(), 10.0f);
    const struct {
        TTexture* Texture;
        TPixelFormatEx Components;
        TVelodraTextureDataType DataType;
        // Expected texture scale; the emissive texture reports 0.25 but still has the full Size x
        // Size.
        float Scale;
    } gbuffer[] = {
        {renderer.GetAlbedoTexture(), TPixelFormatEx::RGBA8, TVelodraTextureDataType::dtUnsignedByte, 1.0f},
        {renderer.GetTranslucentAlbedoTexture(), TPixelFormatEx::RGBA16F, TVelodraTextureDataType::dtHalfFloat, 1.0f},
        {renderer.GetAlphaTexture(), TPixelFormatEx::R16F, TVelodraTextureDataType::dtHalfFloat, 1.0f},
        {renderer.GetPositionTexture(), TPixelFormatEx::RGBA16F, TVelodraTextureDataType::dtHalfFloat, 1.0f},
        {renderer.GetNormalsTexture(), TPixelFormatEx::RGB16F, TVelodraTextureDataType::dtHalfFloat, 1.0f},
        {renderer.GetEmissiveTexture(), TPixelFormatEx::RGB8, TVelodraTextureDataType::dtUnsignedByte, 0.25f},
    };
    for (const auto& t : gbuffer) {
        ASSERT_NE(t.Texture, nullptr);
        const auto& texture = static_cast<TVelodraTexture&>(*t.Texture);
        EXPECT_EQ(texture.Components(), t.Components);
        EXPECT_EQ(texture.DataType(), t.DataType);
        EXPECT_EQ(texture.TextureScale(), t.Scale);
        EXPECT_EQ(texture.Size(), (TSize{Size, Size}));
    }
    EXPECT_EQ(static_cast<TVelodraTexture*>(renderer.GetPositionTexture())->WrapS(), TTextureWrap::ClampToEdge);
    TFrameBufferObject* buffer = renderer.GetDefaultFrameBuf();
    // The emissive texture sits on Color_4 of the default frame buffer; the translucent stage
    // draws albedo into a buffer of its own.
    EXPECT_EQ(buffer->GetTextureByRenderTarget(TRenderTarget::Color_4), renderer.GetEmissiveTexture());
    EXPECT_EQ(renderer.GetTranslucentBuf()->GetTextureByRenderTarget(TRenderTarget::Color_0),
              renderer.GetTranslucentAlbedoTexture());
    // The internal passes' ids end in the renderer's object id in decimal.
    const std::string identity = Format("%d", static_cast<std::uint64_t>(renderer.ObjectId()));
    ASSERT_NE(renderer.GetDeferredCompositeCtrl(), nullptr);
    EXPECT_EQ(renderer.GetDeferredCompositeCtrl()->GetId(), "Viewport@1_DeferredComposite_" + identity);
    EXPECT_EQ(renderer.GetDeferredCompositeCtrl()->GetRenderer(), &renderer);
    ASSERT_NE(renderer.GetFXAACtrl(), nullptr);
    EXPECT_EQ(renderer.GetFXAACtrl()->GetId(), "Viewport@1_FXAA_" + identity);
    EXPECT_EQ(renderer.GetFXAACtrl()->GetInputPass(), renderer.GetDeferredCompositeCtrl());
    EXPECT_EQ(renderer.GetVoxelizeCtrl()->GetId(), "Viewport@1_Voxelize_" + identity);
    // The voxelize pass exists but stays disabled until a detail above 0 is set.
    EXPECT_FALSE(renderer.GetVoxelizeCtrl()->GetEnabled());
}

// The left half is drawn by an opaque green quad; the right half keeps the clears.
TEST_F(GLRenderer, TheOpaqueStageDrawsIntoFiveTargetsAndClearsThemFirst) {
    auto& renderer = Make<TForwardRenderer>();
    // Blue background: the colour clear that the right half keeps.
    renderer.SetColor(TAlphaColorF(0.0f, 0.0f, 1.0f, 1.0f));
    renderer.BeginMainRenderPass(TMatrix3D::Identity(), 45.0f);
    ASSERT_TRUE(renderer.BeginOpaqueRendering());
    DrawQuad(-1, 0, 0.0f, 0xFF00FF00);
    renderer.EndOpaqueRendering();
    renderer.EndMainRenderPass();
    const struct {
        const char* Name;
        TTexture* Texture;
        std::array<float, 4> Drawn, Cleared;
    } targets[] = {
        // The colour clear covers the stage's targets; the alpha target keeps its red channel.
        {"albedo", renderer.GetAlbedoTexture(), {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"alpha", renderer.GetAlphaTexture(), {1, 0, 0, 1}, {0, 0, 0, 1}},
        {"position", renderer.GetPositionTexture(), {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}},
        {"normals", renderer.GetNormalsTexture(), {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}},
        {"emissive", renderer.GetEmissiveTexture(), {0.125f, 0.125f, 0.125f, 1}, {0, 0, 0, 1}},
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target.Name);
        const int w = target.Texture->Width();
        // Column 0 lies under the quad over x in [-1, 0]; the last column shows only the clear.
        const std::array<float, 4> drawn = ReadTexel(target.Texture, 0, 0);
        const std::array<float, 4> cleared = ReadTexel(target.Texture, w - 1, 0);
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(drawn[c], target.Drawn[c], 0.01f) << "channel " << c;
            EXPECT_NEAR(cleared[c], target.Cleared[c], 0.01f) << "channel " << c;
        }
    }
}

// Two half-transparent quads behind an opaque left half: the depth test against the opaque stage's
// depth keeps them out on the left; on the right each draw buffer blends its own way.
TEST_F(GLRenderer, TheTranslucentStageBlendsEachDrawBufferItsOwnWayBehindTheOpaqueDepth) {
    auto& renderer = Make<TForwardRenderer>();
    renderer.BeginMainRenderPass(TMatrix3D::Identity(), 45.0f);
    ASSERT_TRUE(renderer.BeginOpaqueRendering());
    DrawQuad(-1, 0, 0.0f, 0xFF00FF00);
    renderer.EndOpaqueRendering();
    ASSERT_TRUE(renderer.BeginTranslucentRendering());
    EXPECT_TRUE(renderer.GetContext()->IsTranslucentRendering());
    // The quads span the whole width at depths 0.6 and 0.5, behind the opaque quad at depth 0 on
    // the left.
    DrawQuad(-1, 1, 0.6f, 0x80FF0000);
    DrawQuad(-1, 1, 0.5f, 0x80FF0000);
    renderer.EndTranslucentRendering();
    EXPECT_FALSE(renderer.GetContext()->IsTranslucentRendering());
    renderer.EndMainRenderPass();
    // 0x80 alpha: a = 128 / 255 ≈ 0.502, so the albedo's open side expects 2a ≈ 1.004, and the
    // alpha expects a + a(1 - a) ≈ 0.502 + 0.250 = 0.752.
    const float a = 128.0f / 255.0f;
    const struct {
        const char* Name;
        TTexture* Texture;
        std::array<float, 4> Behind, Open;
    } targets[] = {
        // One/One: the premultiplied colours add up; the stage cleared it to 0 first.
        {"translucent albedo", renderer.GetTranslucentAlbedoTexture(), {0, 0, 0, 0}, {2 * a, 0, 0, 2 * a}},
        // One/OneMinusSrcColor: coverage a, then a + a(1 - a); the opaque stage's 1 was cleared.
        {"alpha", renderer.GetAlphaTexture(), {0, 0, 0, 1}, {a + a * (1 - a), 0, 0, 1}},
        // One/One on what the opaque stage left (not cleared by the translucent stage).
        {"position", renderer.GetPositionTexture(), {0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"normals", renderer.GetNormalsTexture(), {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}},
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target.Name);
        const int w = target.Texture->Width();
        const std::array<float, 4> behind = ReadTexel(target.Texture, 0, 0);
        const std::array<float, 4> open = ReadTexel(target.Texture, w - 1, 0);
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(behind[c], target.Behind[c], 0.01f) << "channel " << c;
            EXPECT_NEAR(open[c], target.Open[c], 0.01f) << "channel " << c;
        }
    }
}

// A whole frame: opaque green on the left quarter, a half-transparent red quad over the right half,
// the blue background between; the composite merges them and FXAA (when on) keeps flat areas.
TEST_F(GLRenderer, AWholeFrameMergesTheStagesOverTheBackground) {
    // 16 columns: the opaque quad over x in [-1, -0.5] covers columns 0 .. 3 and the translucent
    // one columns 8 .. 15, so columns 1, 6 and 13 are inside flat areas, away from the edges that
    // FXAA changes.
    constexpr int Wide = 16;
    Viewport = std::make_unique<TRendererViewport>(Wide, Size);
    // Runs without FXAA (0) and with one FXAA step; only with the step is the renderer shown a
    // different one from the forward renderer.
    for (int steps : {0, 1}) {
        SCOPED_TRACE(Format("FXAA %d", steps));
        auto& renderer = Make<TForwardRenderer>();
        renderer.SetFXAA(steps);
        renderer.SetColor(TAlphaColorF(0.0f, 0.0f, 1.0f, 1.0f));
        TRenderContext rendering;
        renderer.BeginMainRenderPass(TMatrix3D::Identity(), 45.0f);
        ASSERT_TRUE(renderer.BeginOpaqueRendering());
        DrawQuad(-1, -0.5f, 0.0f, 0xFF00FF00);
        renderer.EndOpaqueRendering();
        ASSERT_TRUE(renderer.BeginTranslucentRendering());
        DrawQuad(0, 1, 0.0f, 0x80FF0000);
        renderer.EndTranslucentRendering();
        renderer.Composite(&rendering);
        renderer.EndMainRenderPass();
        IRenderPassRenderer* shown = renderer.GetAttachedRenderer();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown != &renderer, steps > 0) << "FXAA shows its own renderer's image";
        TBitmap frame(Wide, Size);
        ASSERT_TRUE(shown->GetContext()->CopyToBitmap(frame, TRect{0, 0, Wide, Size}));
        EXPECT_EQ(frame.GetPixel(1, 4), 0xFF00FF00u) << "opaque";
        EXPECT_EQ(frame.GetPixel(6, 4), 0xFF0000FFu) << "background";
        const TAlphaColor merged = frame.GetPixel(13, 4);
        // Premultiplied red of about 128 plus the blue background times 1 - a, that is 255 * 0.498
        // ≈ 127.
        EXPECT_NEAR((merged >> 16) & 0xFF, 128, 2) << "translucent red";
        EXPECT_EQ((merged >> 8) & 0xFF, 0u);
        EXPECT_NEAR(merged & 0xFF, 127, 2) << "background let through";
        // Freed before the next loop iteration so that Make hosts a fresh renderer.
        Renderer.reset();
    }
}

TEST_F(GLRenderer, WithoutFXAATheCompositeTextureIsTheFinalImage) {
    auto& renderer = Make<TForwardRenderer>();
    renderer.SetFXAA(0);
    renderer.SetColor(TAlphaColorF(0, 1, 0, 1));
    TRenderContext rendering;
    renderer.BeginMainRenderPass(TMatrix3D::Identity(), 45.0f);
    renderer.BeginOpaqueRendering();
    renderer.EndOpaqueRendering();
    renderer.Composite(&rendering);
    renderer.EndMainRenderPass();
    EXPECT_EQ(renderer.GetAttachedRenderer(), &renderer);
    // The frame count stays 0, showing the FXAA controller did not run, and the composite's own
    // context holds the frame.
    EXPECT_EQ(renderer.GetFXAACtrl()->GetFrameCount(), 0u) << "no FXAA pass ran";
    TBitmap frame(Size, Size);
    ASSERT_TRUE(renderer.GetContext()->CopyToBitmap(frame, TRect{0, 0, Size, Size}));
    EXPECT_EQ(frame.GetPixel(1, 1), 0xFF00FF00u);
}

TEST_F(GLRenderer, ResizingToTheSizeItHasKeepsEverythingAndAnotherSizeRebuildsIt) {
    auto& renderer = Make<TForwardRenderer>();
    const TVelodraContext* context = renderer.GetContext();
    const TTexture* albedo = renderer.GetAlbedoTexture();
    const auto* fxaa = renderer.GetFXAACtrl();
    // A resize to the current size at scale 1 must keep the context, the G-buffer and the internal
    // controllers unchanged.
    renderer.Resize({Size, Size}, 1.0f);
    EXPECT_EQ(renderer.GetContext(), context);
    EXPECT_EQ(renderer.GetAlbedoTexture(), albedo);
    EXPECT_EQ(renderer.GetFXAACtrl(), fxaa);
    // The component count before the rebuild: a new size makes new internal controllers, and the
    // count stays equal only if the old ones were freed.
    const int owned = Viewport->ComponentCount();
    renderer.SetSize({Size * 2, Size});
    ASSERT_NE(renderer.GetContext(), nullptr);
    EXPECT_EQ(renderer.GetContext()->Width(), Size * 2);
    EXPECT_EQ(renderer.GetAlbedoTexture()->Width(), Size * 2);
    EXPECT_EQ(Viewport->ComponentCount(), owned) << "the old internal controllers were freed";
}

TEST_F(GLRenderer, WithoutGBufferAndCompositePassTheRendererDrawsIntoItsCompositeTexture) {
    // The flag set the FXAA pass uses for its own renderer: no G-buffer, no composite, blur or
    // global illumination controllers, and drawing goes straight into the composite texture.
    auto& renderer = Make<TForwardRenderer>({TRendererFlag::IgnoreRenderTargets, TRendererFlag::IgnoreCompositeCtrl,
                                             TRendererFlag::IgnoreEmissiveBlur, TRendererFlag::IgnoreGlobalIllum});
    EXPECT_EQ(renderer.GetAlbedoTexture(), nullptr);
    EXPECT_EQ(renderer.GetDeferredCompositeCtrl(), nullptr);
    EXPECT_EQ(renderer.GetFXAACtrl(), nullptr);
    EXPECT_EQ(Viewport->ComponentCount(), 0);
    EXPECT_EQ(renderer.GetDefaultFrameBuf()->GetTextureByRenderTarget(TRenderTarget::Color_0),
              &renderer.GetCompositeTexture()->Texture());
    TRenderContext rendering;
    // Composite has no composite pass to run and throws an Exception with this message.
    EXPECT_THROW(
        {
            try {
                renderer.Composite(&rendering);
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "renderer do not contain composite render-pass");
                throw;
            }
        },
        Exception);
}

TEST_F(GLRenderer, AnOwnerSuppliedCompositeTextureIsWhatTheContextRendersInto) {
    TVelodraTextureBitmap* supplied = nullptr;
    // The callback supplies the composite texture at the renderer's size; it needs the
    // RenderTarget style, because the context renders into it.
    auto renderer = MakeRenderer<TForwardRenderer>(
        "Viewport@1", Viewport.get(), {},
        [&](TRenderer*, TPoint ASize, float, std::unique_ptr<TVelodraTextureBitmap>& ATexture) {
            ATexture = std::make_unique<TVelodraTextureBitmap>(ASize.X, ASize.Y);
            ATexture->Style.Include(TTextureStyle::RenderTarget);
            supplied = ATexture.get();
        });
    ASSERT_NE(supplied, nullptr);
    EXPECT_EQ(renderer->GetCompositeTexture(), supplied);
    EXPECT_EQ(renderer->GetContext()->Texture(), &supplied->Texture());
}

TEST_F(GLRenderer, AFailingCompositeTextureLeavesTheRendererWithoutContextAndSaysWhy) {
    // The callback is set after construction, so the failure comes from the later Resize.
    auto renderer = MakeRenderer<TForwardRenderer>("Viewport@1", nullptr, {});
    renderer->SetOnCreateCompositeTexture(
        [](TRenderer*, TPoint, float, std::unique_ptr<TVelodraTextureBitmap>&) { throw Exception("out of memory"); });
    try {
        renderer->Resize({4, 4}, 1.0f);
        FAIL() << "the failure must reach the caller";
    } catch (const Exception& e) {
        // The callback's message comes back with a prefix naming the composite texture.
        EXPECT_STREQ(e.what(), "Failed to create renderer composite texture - out of memory");
    }
    // After the failure there is no context, and both stages refuse to begin.
    EXPECT_EQ(renderer->GetContext(), nullptr);
    EXPECT_FALSE(renderer->BeginOpaqueRendering());
    EXPECT_FALSE(renderer->BeginTranslucentRendering());
}

TEST_F(GLRenderer, TheLegacyRendererBlendsTranslucencyStraightIntoItsCompositeTexture) {
    auto& renderer = Make<TLegacyRenderer>();
    // The legacy renderer has one target only, Color_0, with no G-buffer.
    EXPECT_EQ(renderer.GetRenderTargets(), TRenderTargets{TRenderTarget::Color_0});
    renderer.SetColor(TAlphaColorF(0, 0, 1, 1));
    renderer.BeginMainRenderPass(TMatrix3D::Identity(), 45.0f);
    ASSERT_TRUE(renderer.BeginOpaqueRendering());
    renderer.EndOpaqueRendering();
    ASSERT_TRUE(renderer.BeginTranslucentRendering());
    DrawQuad(-1, 1, 0.0f, 0x8000FF00);
    renderer.EndTranslucentRendering();
    renderer.EndMainRenderPass();
    TBitmap frame(Size, Size);
    ASSERT_TRUE(renderer.GetContext()->CopyToBitmap(frame, TRect{0, 0, Size, Size}));
    // One/OneMinusSrcColor: the premultiplied green plus the blue it lets through.
    const TAlphaColor pixel = frame.GetPixel(2, 2);
    // Green: the premultiplied 128 of the quad over blue's 0 green. Blue: 255 * (1 - 0), since the
    // quad has no blue.
    EXPECT_NEAR((pixel >> 8) & 0xFF, 128, 2);
    EXPECT_EQ(pixel & 0xFF, 0xFFu);
}

} // namespace velodra::test
