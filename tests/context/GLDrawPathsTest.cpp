// The less common ways of the batch draw, rendered on llvmpipe and read back: layered materials,
// mesh caches (compressed and GPU-resident), instancing, point sprites, two-sided stencil and the
// screen rectangle.
#include "GLTestSupport.hpp"

#include "../platform/TestSupport.hpp"
#include "context/GLShaderProgram.hpp"
#include "platform/gfx/MeshBufferObject.hpp"
#include "defs/AnimationBuffer.hpp"
#include "defs/AnimationFrameCompression.hpp"

namespace velodra::test {

namespace {

// Every frame is cleared to this colour, so a pixel equal to it was not drawn.
constexpr TAlphaColor Cleared = TAlphaColors::Black;

// A quad over the left (AX = -1) or right (AX = 0) half of clip space.
void AddHalf(TVertexBuffer& AVertices, TIndexBuffer& AIndices, float AX, TAlphaColor AColor) {
    // AX = -1 spans x from -1 to 0 and AX = 0 from 0 to 1; y always covers -1 to 1.
    AddQuad(AVertices, AIndices, AX, -1, AX + 1, 1, AColor);
}

// Makes AMesh a static mesh of its own, its vertices and indices uploaded to GPU buffers.
void MakeStatic(TMeshBufferObject& AMesh, const TVertexBuffer& AVertices, const TIndexBuffer& AIndices) {
    AMesh.SetStaticBuffer(&AMesh);
    AMesh.PushData(TMeshBufferComponent::All, AVertices);
    AMesh.PushIndices(AIndices);
}

// The left half in red as a static mesh; its arrays stay to tell draws the vertex layout.
struct TStaticLeftHalf {
    TVertexBuffer Vertices;
    TIndexBuffer Indices;
    TMeshBufferObject Mesh;
    // The index buffer starts empty with 16-bit entries; the draws below pass 4 vertices and 6
    // indices for this quad.
    TStaticLeftHalf() : Vertices(PositionColor()), Indices(0, TIndexFormat::UInt16) {
        AddHalf(Vertices, Indices, -1, TAlphaColors::Red);
        MakeStatic(Mesh, Vertices, Indices);
    }
};

// One layer over the base draw.
class TOneLayer : public ILayeredMaterial {
public:
    explicit TOneLayer(TMaterial* ALayer) : FLayer(ALayer) {}
    int LayerCount() const override { return 1; }
    // Only index 1 gives the layer; index 0 and every other index give nullptr.
    TMaterial* LayerMaterial(int AIndex) const override { return AIndex == 1 ? FLayer : nullptr; }

private:
    TMaterial* FLayer;
};

} // namespace

TEST_F(GLTest, ALayeredMaterialBlendsItsLayerOverTheBaseIgnoringDepthAndIsUsedOnce) {
    TVelodraContext& context = MakeContext(8, 8);
    TTestMaterial base;
    // The layer lies behind the base and is plain green.
    TTestMaterial layer("#version 430\nin vec3 a_Position;\n"
                        "void main() { gl_Position = vec4(a_Position.xy, 0.5, 1.0); }\n",
                        "#version 430\nout vec4 o;\nvoid main() { o = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    TOneLayer layered(&layer.Material);
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, TIndexFormat::UInt16);
    AddQuad(vertices, indices, -1, -1, 1, 1, TAlphaColors::Red);

    ASSERT_TRUE(context.BeginSceneRendering());
    // Depth testing on and blending off before the draw, so the green layer can show only if its
    // pass turns them the other way itself.
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1.0f, 0);
    context.SetContextState(TContextState::csZTestOn);
    context.SetContextState(TContextState::csAlphaBlendOff);
    context.DrawTriangles(vertices, indices, &base.Material, 1, TVelodraDrawCommand{.LayeredMaterial = &layered});
    const TAlphaColor layeredPixel = Pixel(ReadFrame(), 4, 4);
    // After the draw, OpenGL's blend and depth states are again the ones set before it.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(context.GetBlendingByIndex(0).Enabled) << "the blend settings of before the draw are back";
    // The next draw is a plain one again.
    context.DrawTriangles(vertices, indices, &base.Material, 1);
    context.SetContextState(TContextState::csZTestOff);
    context.EndSceneRendering();

    // Green added over red with the layer blending (one, one minus source colour).
    EXPECT_EQ(layeredPixel, TAlphaColors::Yellow);
    // The plain second draw left red: the layer was applied only to the draw it came with.
    EXPECT_EQ(Pixel(ReadFrame(), 4, 4), TAlphaColors::Red);
    // Three calls: the base and its layer for the first draw, then the plain draw.
    EXPECT_EQ(TVelodraContext::DrawCallDiagnostics().DrawCalls, 3);
}

// The mesh cache decides where the vertices come from. The static mesh covers the left half in red;
// the frame, when it has positions of its own, moves the mesh to the right half.
struct TCacheCase {
    const char* Name;
    TMeshBufferComponent FrameData; // what the frame holds (Indices: nothing)
    bool Compressed;
    // The colours expected at a pixel in the left half and one in the right half.
    TAlphaColor Left, Right;
};

class GLCacheDraw : public GLTest, public ::testing::WithParamInterface<TCacheCase> {};

TEST_P(GLCacheDraw, TakesVerticesFromTheCache) {
    const TCacheCase& c = GetParam();
    TVelodraContext& context = MakeContext(8, 4);
    TTestMaterial material;
    TStaticLeftHalf mesh;

    TVertexBuffer moved(PositionColor());
    TIndexBuffer unused(0, TIndexFormat::UInt16);
    // The lime right-half quad supplies the frame's positions or whole records; its indices are
    // dropped, as the static mesh keeps its own.
    AddHalf(moved, unused, 0, TAlphaColors::Lime);
    // positions holds only each vertex's position; records copies the whole interleaved buffer
    // byte for byte.
    const std::vector<std::uint8_t> positions = TAnimationFrameCompression::ExtractPositions(moved);
    const std::vector<std::uint8_t> records(moved.Buffer(), moved.Buffer() + moved.Size());
    TAnimationFrameBuffer frame(&mesh.Mesh);
    // Indices marks the case where the frame holds nothing of its own.
    if (c.FrameData != TMeshBufferComponent::Indices) {
        // Vertex takes positions only; All takes whole records, colours included.
        const auto& data = c.FrameData == TMeshBufferComponent::Vertex ? positions : records;
        if (c.Compressed)
            frame.SetCompressed(c.FrameData, TAnimationFrameCompression::Compress(data));
        else
            frame.PushData(c.FrameData, data.data(), data.size());
    }
    // The caller's own vertices are blue: they are never the source while the cache has its own.
    TVertexBuffer callers(PositionColor());
    TIndexBuffer callersIndices(0, TIndexFormat::UInt16);
    AddHalf(callers, callersIndices, -1, TAlphaColors::Blue);

    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    // The blue vertices and counts (4 vertices, 2-byte indices, 6 indices) are passed, yet the
    // Cache in the draw command decides where vertices come from.
    context.DrawPrimitives(TPrimitivesKind::Triangles, callers.Buffer(), callersIndices.Buffer(),
                           callers.GetVertexDeclarations(), callers.VertexSize(), 4, 2, 6, &material.Material, 1,
                           TVelodraDrawCommand{.Cache = &frame});
    context.EndSceneRendering();

    const auto frameNow = ReadFrame();
    // On the 8 × 4 target, column 1 lies in the left half and column 6 in the right.
    EXPECT_EQ(Pixel(frameNow, 1, 2), c.Left);
    EXPECT_EQ(Pixel(frameNow, 6, 2), c.Right);
    GLint arrayBuffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    // Once the scene has ended, no array buffer stays bound.
    EXPECT_EQ(arrayBuffer, 0);
}

// For CompressedPositions the lime positions move the quad to the right while its colours still
// come from the static red vertices, so left is cleared and right is red.
INSTANTIATE_TEST_SUITE_P(
    GLSources, GLCacheDraw,
    ::testing::Values(
        // Compressed positions; colours from the static vertex buffer.
        TCacheCase{"CompressedPositions", TMeshBufferComponent::Vertex, true, Cleared, TAlphaColors::Red},
        // Compressed whole records: positions and colours from them.
        TCacheCase{"CompressedRecords", TMeshBufferComponent::All, true, Cleared, TAlphaColors::Lime},
        // A GPU position buffer; colours from the static vertex buffer.
        TCacheCase{"PositionBuffer", TMeshBufferComponent::Vertex, false, Cleared, TAlphaColors::Red},
        // Nothing of its own: the static mesh as it is.
        TCacheCase{"StaticOnly", TMeshBufferComponent::Indices, false, TAlphaColors::Red, Cleared}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A draw from the caller's memory after a cached draw of the same scene: the cached mesh's index
// buffer, kept bound for whatever draws next, is not where the plain draw finds its indices.
struct TAfterCacheCase {
    const char* Name;
    TIndexFormat Format;
    int Instances;
};

class GLDrawAfterCache : public GLTest, public ::testing::WithParamInterface<TAfterCacheCase> {};

TEST_P(GLDrawAfterCache, ReadsItsIndicesFromTheCallersMemory) {
    const TAfterCacheCase& c = GetParam();
    TVelodraContext& context = MakeContext(8, 4);
    TTestMaterial material;
    TStaticLeftHalf mesh;
    TVertexBuffer vertices(PositionColor());
    // The plain draw's indices are 16 or 32 bits wide, depending on the case.
    TIndexBuffer indices(0, c.Format);
    AddHalf(vertices, indices, 0, TAlphaColors::Lime);
    const TMatrix3D identity = TMatrix3D::Identity();

    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    // Null vertex and index pointers: this draw takes everything from the cached mesh.
    context.DrawPrimitives(TPrimitivesKind::Triangles, nullptr, nullptr, mesh.Vertices.GetVertexDeclarations(),
                           mesh.Vertices.VertexSize(), 4, 2, 6, &material.Material, 1,
                           TVelodraDrawCommand{.Cache = &mesh.Mesh});
    // With one instance the draw goes the instanced way with an identity matrix; either way its
    // indices must come from the caller's buffer.
    context.DrawTriangles(vertices, indices, &material.Material, 1,
                          TVelodraDrawCommand{.InstanceCount = c.Instances,
                                              .InstanceMatrices = c.Instances > 0 ? &identity : nullptr});
    context.EndSceneRendering();

    const auto frame = ReadFrame();
    EXPECT_EQ(Pixel(frame, 1, 2), TAlphaColors::Red) << "the cached mesh";
    EXPECT_EQ(Pixel(frame, 6, 2), TAlphaColors::Lime) << "the draw from memory after it";
    // Each of the two draws is one call.
    EXPECT_EQ(TVelodraContext::DrawCallDiagnostics().DrawCalls, 2);
}

INSTANTIATE_TEST_SUITE_P(GLPlainDraws, GLDrawAfterCache,
                         ::testing::Values(TAfterCacheCase{"UInt16", TIndexFormat::UInt16, 0},
                                           TAfterCacheCase{"UInt32", TIndexFormat::UInt32, 0},
                                           TAfterCacheCase{"Instanced", TIndexFormat::UInt16, 1}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(GLTest, ACacheThatCannotBeDrawnRaisesAndBindsNothing) {
    TVelodraContext& context = MakeContext(4, 4);
    TTestMaterial material;
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, TIndexFormat::UInt16);
    AddHalf(vertices, indices, -1, TAlphaColors::Red);
    TMeshBufferObject mesh;
    // The mesh gets indices but no vertex data.
    mesh.SetStaticBuffer(&mesh);
    mesh.PushIndices(indices);
    const std::vector<std::uint8_t> records(vertices.Buffer(), vertices.Buffer() + vertices.Size());

    struct TBadCache {
        const char* Message;
        std::vector<std::uint8_t> Stream;
        TMeshBufferComponent Component;
    };
    std::vector<std::uint8_t> corrupt = TAnimationFrameCompression::Compress(records);
    // Half a compressed stream cannot be decoded.
    corrupt.resize(corrupt.size() / 2);
    // A single vertex decompresses fine but holds fewer than the 4 vertices the draw asks for.
    const std::vector<std::uint8_t> firstVertex(records.begin(), records.begin() + vertices.VertexSize());
    const TBadCache cases[] = {
        {"failed to decompress LZ4 data", corrupt, TMeshBufferComponent::All},
        {"failed to draw buffer - decompressed vertices are shorter than the vertex count",
         TAnimationFrameCompression::Compress(firstVertex), TMeshBufferComponent::All},
        {"cache used, but no meshbuffer object found ...", {}, TMeshBufferComponent::All},
    };
    ASSERT_TRUE(context.BeginSceneRendering());
    for (const TBadCache& c : cases) {
        TAnimationFrameBuffer frame(&mesh);
        // The third case sets no stream, leaving a frame with nothing of its own.
        if (!c.Stream.empty()) frame.SetCompressed(c.Component, c.Stream);
        // Every message carries the same prefix naming the method that failed.
        EXPECT_EQ(MessageOf([&] {
                      context.DrawPrimitives(TPrimitivesKind::Triangles, vertices.Buffer(), indices.Buffer(),
                                             vertices.GetVertexDeclarations(), vertices.VertexSize(), 4, 2, 6,
                                             &material.Material, 1, TVelodraDrawCommand{.Cache = &frame});
                  }),
                  std::string("Exception in TVelodraContextOpenGLES.DoDrawPrimitivesBatch(): ") + c.Message);
        // After each failure neither an array nor an element buffer stays bound.
        GLint arrayBuffer = -1, elementBuffer = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        EXPECT_EQ(arrayBuffer, 0) << c.Message;
        EXPECT_EQ(elementBuffer, 0) << c.Message;
    }
    context.EndSceneRendering();
}

class GLInstancedDraw : public GLTest, public ::testing::WithParamInterface<TIndexFormat> {};

TEST_P(GLInstancedDraw, DrawsOneCopyPerInstanceMatrixOnce) {
    TVelodraContext& context = MakeContext(8, 4);
    // The vertex shader places each vertex by a per-instance model matrix attribute.
    TTestMaterial material("#version 430\nin vec3 a_Position;\nin vec4 a_Color;\nin mat4 a_ModelMatrix;\n"
                           "out vec4 v_Color;\n"
                           "void main() { v_Color = a_Color; gl_Position = a_ModelMatrix * vec4(a_Position, 1.0); }\n");
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, GetParam());
    AddHalf(vertices, indices, -1, TAlphaColors::Red);
    // The second instance moves by 1 in x, half the clip-space width, carrying the left-half quad
    // to the right half.
    const TMatrix3D instances[2] = {TMatrix3D::Identity(), TMatrix3D::CreateTranslation(TPoint3D{1, 0, 0})};

    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    context.DrawTriangles(vertices, indices, &material.Material, 1,
                          TVelodraDrawCommand{.InstanceCount = 2, .InstanceMatrices = instances});
    const auto instanced = ReadFrame();
    // Taken right after the instanced draw: 1 call, 2 instances, 4 × 2 = 8 vertices and 6 × 2 = 12
    // indices.
    const TDrawCallDiagnostics counted = TVelodraContext::DrawCallDiagnostics();
    // The next draw, given nothing but its vertices, is one plain copy (with a shader that reads no
    // instance matrix, as a plain draw's would).
    TTestMaterial plain;
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    context.DrawTriangles(vertices, indices, &plain.Material, 1);
    context.EndSceneRendering();

    EXPECT_EQ(Pixel(instanced, 1, 2), TAlphaColors::Red);
    EXPECT_EQ(Pixel(instanced, 6, 2), TAlphaColors::Red) << "the second instance is moved right by its matrix";
    EXPECT_EQ(counted.DrawCalls, 1);
    EXPECT_EQ(counted.Instances, 2);
    EXPECT_EQ(counted.Vertices, 8);
    EXPECT_EQ(counted.Indices, 12);
    // The counts run on through the scene: the plain draw adds a call but no instances.
    const TDrawCallDiagnostics after = TVelodraContext::DrawCallDiagnostics();
    EXPECT_EQ(after.Instances, 2) << "the draw after the instanced one is not instanced";
    EXPECT_EQ(after.DrawCalls, 2);
    const auto plainFrame = ReadFrame();
    EXPECT_EQ(Pixel(plainFrame, 1, 2), TAlphaColors::Red);
    EXPECT_EQ(Pixel(plainFrame, 6, 2), Cleared);
    // 16 is the fewest attribute locations OpenGL guarantees; a mat4 attribute takes four of them,
    // so all 16 are checked.
    for (GLuint location = 0; location < 16; ++location) {
        GLint enabled = 1;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0) << "attribute " << location << " is left enabled";
    }
}

TEST_F(GLTest, APlainDrawHandsTheCurrentMatrixToTheInstanceMatrix) {
    TVelodraContext& context = MakeContext(8, 4);
    TTestMaterial material("#version 430\nin vec3 a_Position;\nin vec4 a_Color;\nin mat4 a_ModelMatrix;\n"
                           "out vec4 v_Color;\n"
                           "void main() { v_Color = a_Color; gl_Position = a_ModelMatrix * vec4(a_Position, 1.0); }\n");
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, TIndexFormat::UInt16);
    AddHalf(vertices, indices, -1, TAlphaColors::Red);
    const TMatrix3D instance = TMatrix3D::CreateTranslation(TPoint3D{1, 0, 0});

    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    // An instanced draw first: the plain draw after it must not keep its last instance row.
    context.DrawTriangles(vertices, indices, &material.Material, 1,
                          TVelodraDrawCommand{.InstanceCount = 1, .InstanceMatrices = &instance});
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    // The current matrix, a translation of 1 in x, must reach a_ModelMatrix and move the plain
    // draw to the right half.
    context.SetMatrix(TMatrix3D::CreateTranslation(TPoint3D{1, 0, 0}));
    context.DrawTriangles(vertices, indices, &material.Material, 1);
    const auto moved = ReadFrame();
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    // Back at identity, the same shader draws in place, so the matrix is read anew for each draw.
    context.SetMatrix(TMatrix3D::Identity());
    context.DrawTriangles(vertices, indices, &material.Material, 1);
    const auto inPlace = ReadFrame();
    context.EndSceneRendering();

    EXPECT_EQ(Pixel(moved, 1, 2), Cleared);
    EXPECT_EQ(Pixel(moved, 6, 2), TAlphaColors::Red) << "the current matrix moves the plain draw right";
    EXPECT_EQ(Pixel(inPlace, 1, 2), TAlphaColors::Red);
    EXPECT_EQ(Pixel(inPlace, 6, 2), Cleared);
}

INSTANTIATE_TEST_SUITE_P(GLIndexSizes, GLInstancedDraw, ::testing::Values(TIndexFormat::UInt16, TIndexFormat::UInt32));

TEST_F(GLTest, PointSpritesTakeTheirSizeFromTheProgramAndCountFromTheTop) {
    TVelodraContext& context = MakeContext(16, 16);
    // The program sets an 8-pixel point and outputs green equal to the sprite coordinate's y.
    TTestMaterial sprite("#version 430\nin vec3 a_Position;\n"
                         "void main() { gl_PointSize = 8.0; gl_Position = vec4(a_Position, 1.0); }\n",
                         "#version 430\nout vec4 o;\nvoid main() { o = vec4(0.0, gl_PointCoord.y, 0.0, 1.0); }\n");
    TVertexBuffer point(TVertexFormats{TVertexFormat::Vertex}, 1);
    point.SetVertex(0, TPoint3D{0, 0, 0});
    TIndexBuffer none(0, TIndexFormat::UInt16);
    // Takes the byte at bits 8 to 15 of the colour, the green channel here.
    const auto green = [](TAlphaColor C) { return (C >> 8) & 0xFFu; };
    glDisable(GL_PROGRAM_POINT_SIZE); // the shared context keeps what earlier tests left

    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    // Without sprites the program's point size is not used, so the point is one pixel and (5, 5),
    // off its centre, stays cleared.
    context.DrawPoints(point, none, &sprite.Material, 1);
    const auto plain = ReadFrame();
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    context.SetPointSprites(true);
    context.DrawPoints(point, none, &sprite.Material, 1);
    context.SetPointSprites(false);
    context.EndSceneRendering();

    EXPECT_EQ(Pixel(plain, 5, 5), Cleared) << "without sprites a point is one pixel";
    const auto frame = ReadFrame();
    // The 8-pixel sprite centred at (8, 8) on the 16 × 16 target spans rows 4 to 11, so rows 3 and
    // 12 stay cleared; row 4 gets a sprite y near 0 and row 11 one near 1.
    const TAlphaColor top = Pixel(frame, 8, 4), bottom = Pixel(frame, 8, 11);
    EXPECT_NE(top, Cleared);
    EXPECT_NE(bottom, Cleared);
    EXPECT_LT(green(top), 0x20u) << "sprite coordinates start at the upper left";
    EXPECT_GT(green(bottom), 0xE0u);
    EXPECT_EQ(Pixel(frame, 8, 3), Cleared);
    EXPECT_EQ(Pixel(frame, 8, 12), Cleared);
}

TEST_F(GLTest, TwoSidedStencilTreatsFrontAndBackFacesApart) {
    TVelodraContext& context = MakeContext(8, 4);
    TTestMaterial material;
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, TIndexFormat::UInt16);
    AddHalf(vertices, indices, -1, TAlphaColors::Red);          // counter-clockwise: front
    AddQuad(vertices, indices, 1, -1, 0, 1, TAlphaColors::Red); // clockwise: back

    ASSERT_TRUE(context.BeginSceneRendering());
    // The stencil starts at 0 everywhere.
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Stencil}, Cleared, 1, 0);
    context.SetContextState(TContextState::csZTestOff);
    context.SetContextState(TContextState::csAllFace);
    // The test always passes, with reference 1 and a full read mask.
    context.SetStencilFunc(TStencilFunc::Always, 1, 0xFF);
    // Front operations, then back ones, then the front and back write masks; with depth testing
    // off the pass operation applies: the front Replace writes 1, the back Invert turns 0 into
    // 0xFF, cut to 0x0F by the back mask.
    context.SetTwoSidedRendering(TStencilOpEx::Keep, TStencilOpEx::Keep, TStencilOpEx::Replace, TStencilOpEx::Keep,
                                 TStencilOpEx::Keep, TStencilOpEx::Invert, 0xFF, 0x0F);
    context.DrawTriangles(vertices, indices, &material.Material, 1);
    std::uint8_t stencil[2] = {0, 0};
    // Read inside the scene, while the stencil values are still those the draw left.
    glReadPixels(1, 2, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil[0]);
    glReadPixels(6, 2, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil[1]);
    // Turns the stencil test off, which is checked once the scene has ended.
    context.SetContextState(TContextState::csStencilOff);
    context.EndSceneRendering();

    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST) == GL_FALSE);
    EXPECT_EQ(stencil[0], 1) << "front faces replace with the reference";
    EXPECT_EQ(stencil[1], 0x0F) << "back faces invert, through their own write mask";
}

TEST_F(GLTest, TheScreenRectangleFillsTheTargetAndLeavesTheMatricesAsTheyWere) {
    TVelodraContext& context = MakeContext(8, 8);
    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    context.SetContextState(TContextState::csZTestOn);
    // Over 0 to 4 the orthographic projection has scale 2 / (4 - 0) = 0.5 and offset -(4 + 0) / (4
    // - 0) = -1.
    context.BeginOrtho(0, 4, 0, 4, -1, 1);
    context.DrawScreenRectangle(TAlphaColors::Red);
    GLfloat projection[16];
    // Read after DrawScreenRectangle but before EndOrtho, so it shows the rectangle put back the
    // projection BeginOrtho had set.
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    context.EndOrtho();
    context.SetContextState(TContextState::csZTestOff);
    context.EndSceneRendering();

    const auto frame = ReadFrame();
    // The corners and the centre of the 8 × 8 target are red, though the projection spans only 0
    // to 4.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 0}, std::pair{0, 7}, std::pair{7, 7}, std::pair{4, 4}})
        EXPECT_EQ(Pixel(frame, x, y), TAlphaColors::Red) << x << "," << y;
    EXPECT_FLOAT_EQ(projection[0], 0.5f) << "the orthographic projection of before is back";
    EXPECT_FLOAT_EQ(projection[12], -1.0f);
}

// Registration limits, tested against limits a program reports (a real program, only its limits
// are chosen) and against the driver's block size.
struct TLimitCase {
    int MaxVertex, MaxFragment;
    std::int64_t MaxSize;
    int Registered;
    std::int64_t Size;
    const char* Message; // nullptr: registered; "": nothing registered, no error
};

class TLimitedProgram : public TOpenGLShaderProgram {
public:
    TLimitedProgram(TVelodraContext* AContext, const TLimitCase& ALimits)
        : TOpenGLShaderProgram(AContext), FLimits(ALimits) {}

protected:
    // These override the driver queries, so registration is checked against the case's numbers.
    int MaxVertexUniformBlocks() const override { return FLimits.MaxVertex; }
    int MaxFragmentUniformBlocks() const override { return FLimits.MaxFragment; }
    std::int64_t MaxUniformBlockSize() const override { return FLimits.MaxSize; }

private:
    TLimitCase FLimits;
};

TEST_F(GLTest, UniformBufferRegistrationKeepsToTheLimits) {
    TVelodraContext& context = MakeContext(4, 4);
    const std::vector<std::uint8_t> data(4096, 0x5A);
    // Two blocks registered against a limit of 2 fail the third on the vertex or the fragment
    // count; 80 bytes exceed a size of 64 while 64 exactly is accepted; with either block limit at
    // 1, registration returns nullptr and raises nothing.
    const TLimitCase cases[] = {
        {2, 3, 1024, 2, 16, "failed to register uniform buffer - maximum number of vertex uniform blocks exceeded"},
        {3, 2, 1024, 2, 16, "failed to register uniform buffer - maximum number of fragment uniform blocks exceeded"},
        {4, 4, 64, 0, 80, "failed to register uniform buffer - maximum uniform block size exceeded"},
        {4, 4, 64, 0, 64, nullptr},
        {1, 16, 1024, 0, 16, ""},
        {16, 1, 1024, 0, 16, ""},
    };
    for (const TLimitCase& c : cases) {
        TLimitedProgram program(&context, c);
        // The blocks filled in first are 16 bytes each and named Block0, Block1 and so on.
        for (int i = 0; i < c.Registered; ++i)
            ASSERT_NE(program.RegisterUniformBuffer("Block" + std::to_string(i), data.data(), 16), nullptr);
        if (c.Message == nullptr) {
            TUniformBufferStruct* record = program.RegisterUniformBuffer("New", data.data(), c.Size);
            ASSERT_NE(record, nullptr);
            // Bindings follow the order of registration, so the new block's binding equals the
            // number registered before it.
            EXPECT_EQ(record->Binding, c.Registered);
            EXPECT_EQ(program.UniformBufferCount(), c.Registered + 1);
        } else if (*c.Message == 0) {
            EXPECT_EQ(program.RegisterUniformBuffer("New", data.data(), c.Size), nullptr);
            EXPECT_EQ(program.UniformBufferCount(), 0);
        } else {
            EXPECT_EQ(MessageOf([&] { program.RegisterUniformBuffer("New", data.data(), c.Size); }), c.Message);
            EXPECT_EQ(program.UniformBufferCount(), c.Registered) << "what was registered stays";
            EXPECT_EQ(program.IndexOfUniformBuffer("New"), -1);
        }
    }
    // The driver's own block size limit.
    TTestMaterial material;
    context.SetShaders(&material.Vertex, &material.Pixel);
    TShaderProgram* program = TVelodraContext::GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    // 16 bytes more than the driver allows, tried on a program without the overridden limits.
    const std::int64_t tooBig = TVelodraContext::MaxUniformBlockSize() + 16;
    const std::vector<std::uint8_t> big(static_cast<std::size_t>(tooBig));
    EXPECT_EQ(MessageOf([&] { program->RegisterUniformBuffer("Big", big.data(), tooBig); }),
              "failed to register uniform buffer - maximum uniform block size exceeded");
}

} // namespace velodra::test

namespace velodra::test {

// Inside a scene, draws leave their program, buffers and arrays for the next draw to use again;
// when the scene ends OpenGL is back to the default program with nothing bound or enabled.
TEST_F(GLTest, ASceneEndsWithTheDefaultProgramAndNothingBound) {
    TVelodraContext& context = MakeContext(8, 4);
    TTestMaterial material;
    TVertexBuffer vertices(PositionColor());
    TIndexBuffer indices(0, TIndexFormat::UInt16);
    AddQuad(vertices, indices, -1, -1, 1, 1, TAlphaColors::Red);
    TMeshBufferObject mesh;
    MakeStatic(mesh, vertices, indices);

    ASSERT_TRUE(context.BeginSceneRendering());
    context.Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, Cleared, 1, 0);
    // Three draws from the same cached mesh; inside the scene they may leave program and buffers
    // bound for each other.
    for (int i = 0; i < 3; ++i)
        context.DrawPrimitives(TPrimitivesKind::Triangles, nullptr, nullptr, vertices.GetVertexDeclarations(),
                               vertices.VertexSize(), 4, 2, 6, &material.Material, 1, TVelodraDrawCommand{.Cache = &mesh});
    context.EndSceneRendering();

    EXPECT_EQ(Pixel(ReadFrame(), 4, 2), TAlphaColors::Red);
    GLint program = -1, arrayBuffer = -1, elementBuffer = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(arrayBuffer, 0);
    EXPECT_EQ(elementBuffer, 0);
    // All 16 guaranteed attribute locations must be disabled again.
    for (GLuint location = 0; location < 16; ++location) {
        GLint enabled = 1;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0) << "attribute " << location;
    }
    // One call for each of the three cached draws.
    EXPECT_EQ(TVelodraContext::DrawCallDiagnostics().DrawCalls, 3);
}

} // namespace velodra::test
