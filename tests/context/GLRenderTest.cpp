// Rendering for real on llvmpipe: clearing, drawing with linked programs, the upright read-back,
// the frame-buffer stack and the one-shot draw settings.
#include "GLTestSupport.hpp"

#include "../platform/TestSupport.hpp"
#include "context/GLCommon.hpp"
#include "platform/core/Log.hpp"

namespace velodra::test {

// A single shared context must be live, and the version is folded into one number: 4.6 gives 4 *
// 10 + 6 = 46, which passes the check against 43, while 4.2 gives 42 and fails.
TEST_F(GLTest, ContextReportsACompatibilityProfileOfAtLeast43AndIsCreatedOnce) {
    EXPECT_TRUE(TVelodraContext::IsContextAvailable());
    EXPECT_EQ(TCustomContextWindows::ContextListCount(), 1);
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 43);
    EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
    // The context keeps one blending setting for each draw buffer the driver reports.
    EXPECT_EQ(TVelodraContext::BlendingBufferCount(), TVelodraContext::MaxDrawBuffers());
    EXPECT_FALSE(TVelodraContext::GetRendererName().empty());
}

TEST_F(GLTest, ClearsAndDrawsAnUprightFrame) {
    TVelodraContext& context = MakeContext(64, 48);
    TTestMaterial shaders;
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, TIndexFormat::UInt16);
    // The red quad spans clip y 0 to 1, so on the 64x48 frame it covers rows 0 to 23. Pixel (32,
    // 5) is red only if row 0 is read back as the top. The lime quad fills the lower left, so (10,
    // 40) is lime, and (50, 40) lies in the uncovered lower right and keeps the blue clear.
    AddQuad(vertices, indices, -1, 0, 1, 1, TAlphaColors::Red);   // upper half of clip space
    AddQuad(vertices, indices, -1, -1, 0, 0, TAlphaColors::Lime); // lower left quarter

    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, TAlphaColors::Blue, 1.0f, 0);
    context.DrawTriangles(vertices, indices, &shaders.Material, 1.0f);
    context.EndSceneRendering();

    const auto frame = ReadFrame();
    EXPECT_EQ(Pixel(frame, 32, 5), TAlphaColors::Red) << "row 0 of the frame is the top of the view";
    EXPECT_EQ(Pixel(frame, 10, 40), TAlphaColors::Lime);
    EXPECT_EQ(Pixel(frame, 50, 40), TAlphaColors::Blue);
    // Both quads share one vertex and index buffer and go through one DrawTriangles, so exactly
    // one draw call is counted; the nesting returning to 0 shows the begin and end were matched.
    EXPECT_EQ(TVelodraContext::DrawCallDiagnostics().DrawCalls, 1);
    EXPECT_EQ(TVelodraContext::SceneNesting(), 0);
}

TEST_F(GLTest, ClearsEachAttachmentWithItsOwnColour) {
    TVelodraContext& context = MakeContext(8, 8);
    std::vector<std::unique_ptr<TVelodraTexture>> textures;
    auto fbo = CreateFrameBufferObject(&context, false, TMultisample::None, &context);
    const TRenderTarget targets[3] = {TRenderTarget::Color_0, TRenderTarget::Color_1, TRenderTarget::Color_2};
    const TAlphaColorF colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (TRenderTarget t : targets) {
        textures.push_back(CreateVelodraTexture());
        textures.back()->SetSize(8, 8);
        fbo->AttachTexture(&context, textures.back().get(), t);
    }
    fbo->Prepare(TRenderTargets{targets[0], targets[1], targets[2]});
    // Each clear names a single attachment, so the colour given for one attachment must not reach
    // the other two.
    for (int i = 0; i < 3; ++i) fbo->Clear(TRenderTargets{targets[i]}, colors[i], 1.0f, 0, false);
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t> data = textures[i]->RequestTextureData(0);
        ASSERT_EQ(data.size(), 8u * 8u * 4u);
        const TAlphaColor expected = colors[i].ToAlphaColor();
        // The first texel's four bytes are packed with byte 0 lowest, so the check holds only if
        // the texture data uses the same byte order as TAlphaColor.
        const TAlphaColor got = static_cast<TAlphaColor>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
        EXPECT_EQ(got, expected) << "attachment " << i;
    }
    EXPECT_EQ(fbo->Textures().Count(), 3);
}

TEST_F(GLTest, BlendsPerDrawBuffer) {
    TVelodraContext& context = MakeContext(8, 8);
    TContextShader vs(TContextShaderKind::VertexShader, "blend.vs", {GLSL(PassThroughVertexShader())});
    TContextShader ps(TContextShaderKind::PixelShader, "blend.ps",
                      {GLSL("#version 430\nin vec4 v_Color;\n"
                            "layout(location = 0) out vec4 o0;\nlayout(location = 1) out vec4 o1;\n"
                            "void main() { o0 = v_Color; o1 = v_Color; }\n")});
    TCustomMaterial material(&vs, &ps);
    auto second = CreateVelodraTexture();
    second->SetSize(8, 8);
    // The pixel shader writes the same colour to outputs 0 and 1; output 1 lands in this texture,
    // and output 0 lands in the context's own colour target, which ReadFrame returns.
    context.AttachTextureToDefaultBuffer(second.get(), TRenderTarget::Color_1);

    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, TIndexFormat::UInt16);
    AddQuad(vertices, indices, -1, -1, 1, 1, 0xFF404040u);

    ASSERT_TRUE(context.BeginSceneRendering());
    context.DefaultFrameBuffer()->Prepare(TRenderTargets{TRenderTarget::Color_0, TRenderTarget::Color_1});
    context.DefaultFrameBuffer()->Clear(TRenderTargets{TRenderTarget::Color_0, TRenderTarget::Color_1},
                                        TAlphaColorF(0, 0, 0, 0), 1.0f, 0, false);
    // With the depth test off, the second draw of the same quad at the same depth is not discarded
    // before blending.
    context.SetContextState(TContextState::csZTestOff);
    context.SetBlendingByIndex(0, TBlendSetting::Create(false));
    // Buffer 1 adds source and destination with factors One and One, so two draws of 0x40 sum to
    // 0x80. Buffer 0 does not blend, so the second draw just writes 0x40 again.
    context.SetBlendingByIndex(1, TBlendSetting::Create(true, TBlendEquationFunc::befAdd, TBlendFactor::bfOne,
                                                        TBlendFactor::bfOne));
    context.DrawTriangles(vertices, indices, &material, 1.0f);
    context.DrawTriangles(vertices, indices, &material, 1.0f);
    context.DisableBlendingBuffers();
    context.EndSceneRendering();

    const auto frame = ReadFrame();
    // Alpha is masked off because only the colour channels are being checked.
    EXPECT_EQ(Pixel(frame, 4, 4) & 0x00FFFFFFu, 0x404040u) << "buffer 0 does not blend";
    const auto blended = second->RequestTextureData(0);
    EXPECT_EQ(blended[0], 0x80) << "buffer 1 adds the second draw to the first";
    // Index BlendingBufferCount is one past the last buffer; the call still returns a setting, and
    // it must report blending off after DisableBlendingBuffers.
    EXPECT_FALSE(context.GetBlendingByIndex(TVelodraContext::BlendingBufferCount()).Enabled);
}

// Bound frame buffers form a stack: unbinding the top must rebind the one below, both in the
// context and in GL itself. Unbinding the last leaves GL on buffer 0 and an empty stack, so PopFBO
// yields nullptr.
TEST_F(GLTest, UnbindingAFrameBufferRebindsTheOneBelow) {
    TVelodraContext& context = MakeContext(4, 4);
    auto a = CreateFrameBufferObject(&context, false, TMultisample::None, &context);
    auto b = CreateFrameBufferObject(&context, false, TMultisample::None, &context);
    a->Bind(&context);
    b->Bind(&context);
    EXPECT_EQ(context.GetCurrentlyBoundBuffer(), b.get());
    b->Unbind(&context);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), a->Handle());
    EXPECT_EQ(context.GetCurrentlyBoundBuffer(), a.get());
    a->Unbind(&context);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(context.PopFBO(), nullptr);
}

TEST_F(GLTest, ADrawThatFailsLeavesNothingForTheNext) {
    TVelodraContext& context = MakeContext(4, 4);
    TMeshBufferObject cache;
    // Two matrices match the InstanceCount of 2 in the failing command, so the raise comes from
    // the empty cache and not from missing matrices.
    const TMatrix3D matrices[2];
    TVertexDeclaration declaration{{TVertexFormat::Vertex, 0}};
    // No vertices and a cache without data: the draw raises.
    EXPECT_THROW(context.DrawPrimitives(TPrimitivesKind::Triangles, nullptr, nullptr, declaration, 12, 3, 2, 0, nullptr,
                                        1, TVelodraDrawCommand{.Cache = &cache, .InstanceCount = 2,
                                                               .InstanceMatrices = matrices}),
                 Exception);
    // The next draw without a command has neither cache nor vertices: nothing is drawn, nothing raised.
    TVelodraContext::ResetDrawCallDiagnostics();
    // A failed draw must not leave its cache or instance data behind: a plain draw straight after
    // it has nothing to draw, so the counter stays at 0.
    EXPECT_NO_THROW(
        context.DrawPrimitives(TPrimitivesKind::Triangles, nullptr, nullptr, declaration, 12, 3, 2, 0, nullptr, 1));
    EXPECT_EQ(TVelodraContext::DrawCallDiagnostics().DrawCalls, 0);
    // An instance count with no matrices is refused before anything is drawn.
    EXPECT_EQ(MessageOf([&] {
                  context.DrawPrimitives(TPrimitivesKind::Triangles, nullptr, nullptr, declaration, 12, 3, 2, 0,
                                         nullptr, 1, TVelodraDrawCommand{.InstanceCount = 2});
              }),
              "TVelodraContext.DrawPrimitives: no matrices for the instances");
}

TEST_F(GLTest, BatchDrawIndexSizes) {
    TVelodraContext& context = MakeContext(8, 8);
    TTestMaterial shaders;
    TVertexBuffer vertices(PositionColor(), 3);
    // The triangle (-1,-1), (3,-1), (-1,3) has its long edge on x + y = 2, so it covers the whole
    // clip square. The centre pixel is therefore yellow whatever the rasteriser does at the edges.
    const TPoint3D corners[3] = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
    for (int i = 0; i < 3; ++i) {
        vertices.SetVertex(i, corners[i]);
        vertices.SetColor(0, i, TAlphaColors::Yellow);
    }
    const auto declaration = vertices.GetVertexDeclarations();
    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color}, TAlphaColors::Black, 1, 0);
    // An index size of 1 with an index count of 3 is refused by the batch draw with this message.
    EXPECT_EQ(MessageOf([&] {
                  context.DrawPrimitives(TPrimitivesKind::Triangles, vertices.Buffer(), nullptr, declaration,
                                         vertices.VertexSize(), 3, 1, 3, &shaders.Material, 1);
              }),
              "Exception in TVelodraContextOpenGLES.DoDrawPrimitivesBatch(): DrawElements(2): invalid index size");
    // 16-bit indices with an index count of 0 draw the vertices as they come.
    context.DrawPrimitives(TPrimitivesKind::Triangles, vertices.Buffer(), nullptr, declaration, vertices.VertexSize(), 3,
                           2, 0, &shaders.Material, 1);
    context.EndSceneRendering();
    EXPECT_EQ(Pixel(ReadFrame(), 4, 4), TAlphaColors::Yellow);
}

TEST_F(GLTest, AFailedReadBackIsReportedAndLoggedOnce) {
    TVelodraContext& context = MakeContext(16, 16);
    TBitmap frame(16, 16);
    frame.Clear(TAlphaColors::White);
    TLogCapture log;
    // The 8x16 destination differs in width from the 16x16 frame buffer, so the copy fails. Two
    // failures must produce only one log line.
    EXPECT_FALSE(context.CopyToBitmap(frame, TRect{0, 0, 8, 16}));
    EXPECT_FALSE(context.CopyToBitmap(frame, TRect{0, 0, 8, 16}));
    // Only lines that start with the message are counted, so a log prefix that comes first would
    // make the count 0.
    int lines = 0;
    for (const auto& line : log.Lines())
        if (line.find("TVelodraContextOpenGLES.DoCopyToBits: context default framebuffer size is not equal to "
                      "destination render size: width=16<>8, height=16<>16") == 0)
            ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(frame.GetPixel(0, 0), TAlphaColors::White) << "the destination is left as it was";
    // A rectangle that matches the frame buffer succeeds, so the earlier refusals left no lasting
    // error state behind.
    EXPECT_TRUE(context.CopyToBitmap(frame, TRect{0, 0, 16, 16}));
}

// Nesting is counted: only the outermost begin binds the default buffer and sets the current
// context, and only the outermost end releases both. An unmatched end leaves the nesting at 0 and
// never takes it below 0.
TEST_F(GLTest, SceneBeginAndEndBindTheDefaultBufferOnlyWhenNothingIsBound) {
    TVelodraContext& context = MakeContext(4, 4);
    ASSERT_TRUE(context.BeginSceneRendering());
    EXPECT_EQ(context.GetCurrentlyBoundBuffer(), context.DefaultFrameBuffer());
    EXPECT_EQ(TVelodraContext::CurrentRenderingContext(), &context);
    ASSERT_TRUE(context.BeginSceneRendering()); // nested: only counted
    context.EndSceneRendering();
    EXPECT_EQ(context.GetCurrentlyBoundBuffer(), context.DefaultFrameBuffer());
    context.EndSceneRendering();
    EXPECT_EQ(context.GetCurrentlyBoundBuffer(), nullptr);
    EXPECT_EQ(TVelodraContext::CurrentRenderingContext(), nullptr);
    context.EndSceneRendering(); // an end without a begin changes nothing
    EXPECT_EQ(TVelodraContext::SceneNesting(), 0);
}

TEST_F(GLTest, ATextureContextWithoutDepthStencilHasOnlyTheColourTexture) {
    // The third argument asks for a texture context with no depth-stencil buffer. The default
    // buffer must then hold only the target's colour texture and a depth handle of 0, while a
    // translucent buffer is still created.
    TVelodraContext& context = MakeContext(4, 4, false);
    ASSERT_NE(context.DefaultFrameBuffer(), nullptr);
    EXPECT_EQ(context.DefaultFrameBuffer()->Textures().Count(), 1);
    EXPECT_EQ(context.DefaultFrameBuffer()->DepthBuf(), 0u);
    EXPECT_EQ(context.GetDefaultTexture(), &Target->Texture());
    EXPECT_NE(context.TranslucentBuffer(), nullptr);
}

} // namespace velodra::test
