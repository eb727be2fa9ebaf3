// Shader objects of the same source share one compiled shader and so one program: compiled once,
// kept while any of them lives, deleted with the last. The shader manager registers shaders by name.
#include "GLTestSupport.hpp"

#include "context/ShaderManager.hpp"

namespace velodra::test {

namespace {

// A pixel shader painting ARgba; ATag makes the text differ from other tests' shaders.
std::string SolidPixelShader(const std::string& ARgba, const std::string& ATag) {
    // The tag sits in a GLSL line comment, so it changes only the source text, which the cache
    // compares, and not the colour: for ARgba "1, 0, 0, 1" the shader writes vec4(1, 0, 0, 1),
    // opaque red, whatever the tag.
    return "#version 430\n// " + ATag + "\nout vec4 o;\nvoid main() { o = vec4(" + ARgba + "); }\n";
}

// The tag is appended as a trailing GLSL comment after the pass-through shader, so each test gets
// vertex text of its own while the shader still does the same thing.
std::string TaggedVertexShader(const std::string& ATag) {
    return std::string(PassThroughVertexShader()) + "// " + ATag + "\n";
}

// Each test gets a 4 x 4 render target and one full-screen quad; DrawCentre draws that quad with a
// given material and returns the centre pixel, so the material's colour is what the tests compare.
class GLShaderCache : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        MakeContext(4, 4);
        // The quad covers all of clip space from (-1, -1) to (1, 1), so the pixel read back shows
        // the material's output and not the black clear colour; shaders that ignore v_Color also
        // ignore the red vertex colour.
        AddQuad(Vertices, Quad, -1, -1, 1, 1, TAlphaColors::Red);
    }

    // Clears to black and draws the quad once with AMaterial; the pixel at (2, 2) of the 4 x 4
    // frame lies inside the quad.
    TAlphaColor DrawCentre(TMaterial& AMaterial) {
        EXPECT_TRUE(Context->BeginSceneRendering());
        Context->Clear(TClearTargets{TClearTarget::Color}, TAlphaColors::Black, 1, 0);
        Context->DrawTriangles(Vertices, Quad, &AMaterial, 1);
        Context->EndSceneRendering();
        return Pixel(ReadFrame(), 2, 2);
    }

    // A vertex and pixel shader pair with the material that binds it.
    template <class TMat> struct TPairOf {
        // Members initialise in declaration order, so Vertex and Pixel exist before Material
        // receives their raw pointers. Any extra arguments go to the material's constructor after
        // the two shader pointers, as TBlockColorMaterial's colour does.
        template <class... TArgs>
        TPairOf(const std::string& AVertexText, const std::string& APixelText,
                std::vector<TContextShaderVariable> APixelVariables, TArgs&&... AMaterialArgs)
            : Vertex(std::make_unique<TContextShader>(TContextShaderKind::VertexShader, "pair.vs",
                                                      std::vector{GLSL(AVertexText)})),
              Pixel(std::make_unique<TContextShader>(TContextShaderKind::PixelShader, "pair.ps",
                                                     std::vector{GLSL(APixelText, std::move(APixelVariables))})),
              Material(Vertex.get(), Pixel.get(), std::forward<TArgs>(AMaterialArgs)...) {}
        // Each shader is held by a unique_ptr so that a test can reset it on its own, ahead of the
        // material, to drop a user of a compiled shader.
        std::unique_ptr<TContextShader> Vertex;
        std::unique_ptr<TContextShader> Pixel;
        TMat Material;
    };
    // This is the common case: a TCustomMaterial that takes nothing beyond the two shaders, with
    // the pixel variables optional.
    struct TPair : TPairOf<TCustomMaterial> {
        TPair(const std::string& AVertexText, const std::string& APixelText,
              std::vector<TContextShaderVariable> APixelVariables = {})
            : TPairOf(AVertexText, APixelText, std::move(APixelVariables)) {}
    };

    // Each vertex has a position and a colour, which match the a_Position and a_Color inputs of
    // PassThroughVertexShader.
    TVertexBuffer Vertices{PositionColor()};
    // The buffer starts empty; AddQuad grows it to six 16-bit indices.
    TIndexBuffer Quad{0, TIndexFormat::UInt16};
};

// Paints the colour of its uniform block, which it registers with the program before each push.
class TBlockColorMaterial : public TCustomMaterial {
public:
    // The colour is stored as four floats so that the array is the raw bytes of the std140
    // ColorBlock: one vec4 of 16 bytes.
    TBlockColorMaterial(TContextShader* AVertex, TContextShader* APixel, TAlphaColorF AColor)
        : TCustomMaterial(AVertex, APixel), Color{AColor.R, AColor.G, AColor.B, AColor.A} {}
    float Color[4];

protected:
    // GetCurrentProgram is read only after the base apply has run. If there is no current program,
    // nothing is registered or pushed.
    void DoApply(TContext3D& AContext) override {
        TCustomMaterial::DoApply(AContext);
        if (TShaderProgram* program = TVelodraContext::GetCurrentProgram()) {
            // The registration is repeated on every apply, which points the shared program's
            // ColorBlock at this material's Color; that is what lets two materials on one program
            // each draw their own colour.
            program->RegisterUniformBuffer("ColorBlock", Color, sizeof(Color));
            program->PushUniformBuffers();
        }
    }
};

} // namespace

// Two pairs are built from identical text. The compile count rises by two (one vertex shader, one
// pixel shader), both pairs report the same handles, and one program serves both.
TEST_F(GLShaderCache, ShadersOfTheSameTextCompileOnceShareOneProgramAndGoWithTheLast) {
    const std::string vertexText = TaggedVertexShader("shared");
    const std::string pixelText = SolidPixelShader("1, 0, 0, 1", "shared");
    // Compiles are counted from here on, so shaders compiled earlier in the test program do not
    // affect the differences checked below.
    const int compiledBefore = TVelodraContext::CompiledShaderCount();
    auto first = std::make_unique<TPair>(vertexText, pixelText);
    TPair second(vertexText, pixelText);

    // ASSERT stops the test if either draw is not red, because the counts and handles checked
    // after it mean nothing without a working program.
    ASSERT_EQ(DrawCentre(first->Material), 0xFFFF0000u);
    ASSERT_EQ(DrawCentre(second.Material), 0xFFFF0000u);
    // The count is two, not four: the second pair's text matches the first's, so its shaders reuse
    // the ones already compiled.
    EXPECT_EQ(TVelodraContext::CompiledShaderCount() - compiledBefore, 2);
    EXPECT_EQ(second.Vertex->Handle(), first->Vertex->Handle());
    EXPECT_EQ(second.Pixel->Handle(), first->Pixel->Handle());
    EXPECT_EQ(TVelodraContext::ProgramCount(), 1);
    // Both pixel shader objects are counted as users of the one compiled shader.
    EXPECT_EQ(TVelodraContext::CompiledShaderUsers(second.Pixel->Handle()), 2);

    // Freeing one pair leaves the other's shaders and program in place.
    const GLuint vertex = second.Vertex->Handle();
    const GLuint pixel = second.Pixel->Handle();
    // The GL names are copied now because, after the resets below, the objects that could report
    // them are gone.
    const GLuint program = Context->GetProgram(second.Vertex.get(), second.Pixel.get())->Prog();
    // This destroys the first pair's material and both its shaders, while the second pair still
    // uses the compiled shaders.
    first.reset();
    EXPECT_EQ(glIsShader(vertex), GL_TRUE);
    EXPECT_EQ(glIsShader(pixel), GL_TRUE);
    EXPECT_EQ(glIsProgram(program), GL_TRUE);
    EXPECT_EQ(TVelodraContext::ProgramCount(), 1);
    EXPECT_EQ(DrawCentre(second.Material), 0xFFFF0000u);
    // The redraw compiles nothing new, so the difference stays at two.
    EXPECT_EQ(TVelodraContext::CompiledShaderCount() - compiledBefore, 2);

    // The last one takes the API objects with it.
    second.Vertex.reset();
    second.Pixel.reset();
    // glIsShader and glIsProgram return GL_FALSE for deleted names, which is how the test sees the
    // compiled shaders and the program go with the last user.
    EXPECT_EQ(glIsShader(vertex), GL_FALSE);
    EXPECT_EQ(glIsShader(pixel), GL_FALSE);
    EXPECT_EQ(glIsProgram(program), GL_FALSE);
    EXPECT_EQ(TVelodraContext::ProgramCount(), 0);
    // The user count is asked for with the copied handle, since the shader objects that held it no
    // longer exist.
    EXPECT_EQ(TVelodraContext::CompiledShaderUsers(pixel), 0);
}

// A pixel shader compiles apart from an existing one when its text differs, or when its text is
// the same but its declared variables differ in presence or kind. The vertex shader, whose text
// never changes, still compiles only once.
TEST_F(GLShaderCache, ShadersThatDifferInTextOrDeclaredVariablesCompileApart) {
    using K = TContextShaderVariableKind;
    const std::string vertexText = TaggedVertexShader("apart");
    const std::string uniformPixel = "#version 430\n// apart\nuniform vec4 _Tint;\nout vec4 o;\nvoid main() { o = _Tint; }\n";
    TPair base(vertexText, uniformPixel, {{"Tint", K::Vector}});
    // No value is ever given to Tint, so the uniform keeps GL's default of zero and the pixel
    // reads 0x00000000.
    ASSERT_EQ(DrawCentre(base.Material), 0x00000000u); // the tint is never set: transparent black

    // Each case changes one thing against base: either the text, or the variable list with the
    // same text (no variables, or Tint declared as a matrix instead of a vector).
    const struct {
        const char* Case;
        std::string PixelText;
        std::vector<TContextShaderVariable> Variables;
        TAlphaColor Expected;
    } cases[] = {
        {"other text", SolidPixelShader("0, 1, 0, 1", "apart"), {}, 0xFF00FF00u},
        {"same text, no variables", uniformPixel, {}, 0x00000000u},
        {"same text, the variable declared as a matrix", uniformPixel, {{"Tint", K::Matrix}}, 0x00000000u},
    };
    // Each other pair is built and destroyed within one pass, and the test expects exactly two
    // programs in every pass: base's and this pass's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const int compiledBefore = TVelodraContext::CompiledShaderCount();
        TPair other(vertexText, c.PixelText, c.Variables);
        EXPECT_EQ(DrawCentre(other.Material), c.Expected);
        EXPECT_EQ(TVelodraContext::CompiledShaderCount() - compiledBefore, 1); // the vertex shader is shared
        EXPECT_EQ(other.Vertex->Handle(), base.Vertex->Handle());
        // The pixel handles differ even in the two cases whose text is byte for byte base's, so
        // the declared variables are part of what identifies a compiled shader.
        EXPECT_NE(other.Pixel->Handle(), base.Pixel->Handle());
        EXPECT_EQ(TVelodraContext::ProgramCount(), 2);
    }
}

// An empty name throws, and a name finds the shader registered under it. Releasing a pair deletes
// its shaders and its program, registering a name that is taken replaces the shader, and FreeAll
// empties the manager.
TEST_F(GLShaderCache, TheManagerRegistersByNameAndRegistersAgainAfterARelease) {
    EXPECT_THROW(TShaderManager::RegisterShader("", TContextShaderKind::VertexShader, GLSL(PassThroughVertexShader())),
                 Exception);
    // Entries are counted from here, so those registered earlier in the test program do not affect
    // the check at the end.
    const int registeredBefore = TShaderManager::Count();
    // The names and the vertex text are the same on every call and only the pixel colour changes,
    // so a call made after a release registers the same names afresh.
    const auto registerPair = [](const std::string& ARgba) {
        return std::pair{TShaderManager::RegisterShader("default-1.fvs", TContextShaderKind::VertexShader,
                                                        GLSL(TaggedVertexShader("manager"))),
                         TShaderManager::RegisterShader("default-1.fps", TContextShaderKind::PixelShader,
                                                        GLSL(SolidPixelShader(ARgba, "manager")))};
    };
    auto [vertex, pixel] = registerPair("1, 0, 0, 1");
    // FindShader returns the very pointer that RegisterShader gave back.
    EXPECT_EQ(TShaderManager::FindShader("default-1.fps"), pixel);
    EXPECT_EQ(pixel->Kind(), TContextShaderKind::PixelShader);
    EXPECT_EQ(pixel->Name(), "default-1.fps");
    {
        // The material lives in its own scope, so it is destroyed before the pair is released
        // below.
        TCustomMaterial material(vertex, pixel);
        EXPECT_EQ(DrawCentre(material), 0xFFFF0000u);
    }
    // The handle is kept so that its deletion can be checked after the shader object is gone.
    const GLuint redShader = pixel->Handle();

    // Released as a pair, then registered again under the same names with another colour.
    TShaderManager::ReleaseShaderPair(vertex, pixel);
    // After the release the vertex name is no longer found, the red pixel shader's GL name is
    // deleted, and no program is left.
    EXPECT_EQ(TShaderManager::FindShader("default-1.fvs"), nullptr);
    EXPECT_EQ(glIsShader(redShader), GL_FALSE);
    EXPECT_EQ(TVelodraContext::ProgramCount(), 0);
    // The same names are registered again. The blue draw that follows shows the new pixel shader
    // is used, not the red one.
    std::tie(vertex, pixel) = registerPair("0, 0, 1, 1");
    {
        TCustomMaterial material(vertex, pixel);
        EXPECT_EQ(DrawCentre(material), 0xFF0000FFu);
    }

    // Registering a name that is taken replaces the shader; a shader the manager does not hold is
    // left alone.
    TContextShader* replaced = TShaderManager::RegisterShader("default-1.fps", TContextShaderKind::PixelShader,
                                                              GLSL(SolidPixelShader("0, 1, 0, 1", "manager")));
    EXPECT_EQ(TShaderManager::FindShader("default-1.fps"), replaced);
    // The count rises by two in all, not three: the replacement took the pixel name's entry
    // instead of adding another.
    EXPECT_EQ(TShaderManager::Count(), registeredBefore + 2);
    // This shader carries a registered name but was never registered. Releasing it leaves the
    // registered default-1.fps in place, so release does not go by name alone.
    TContextShader stranger(TContextShaderKind::PixelShader, "default-1.fps", {});
    TShaderManager::ReleaseShader(&stranger);
    EXPECT_EQ(TShaderManager::FindShader("default-1.fps"), replaced);

    // FreeAll removes every entry, including those registered before this test.
    TShaderManager::FreeAll();
    EXPECT_EQ(TShaderManager::Count(), 0);
}

// Two materials share one program, but each hands it its own ColorBlock bytes before drawing.
// Drawing red, then green, then red again shows that no colour is left over from the draw before.
TEST_F(GLShaderCache, MaterialsSharingAProgramEachUploadTheirOwnUniformBlock) {
    const std::string vertexText = TaggedVertexShader("block");
    const std::string pixelText = "#version 430\nlayout(std140) uniform ColorBlock { vec4 u_Color; };\n"
                                  "out vec4 o;\nvoid main() { o = u_Color; }\n";
    // The std::vector type is written out because make_unique forwards its arguments, and a bare
    // {} cannot be deduced through that forwarding. The TAlphaColorF goes on to
    // TBlockColorMaterial.
    auto red = std::make_unique<TPairOf<TBlockColorMaterial>>(vertexText, pixelText, std::vector<TContextShaderVariable>{},
                                                              TAlphaColorF(1, 0, 0, 1));
    TPairOf<TBlockColorMaterial> green(vertexText, pixelText, {}, TAlphaColorF(0, 1, 0, 1));

    EXPECT_EQ(DrawCentre(red->Material), 0xFFFF0000u);
    EXPECT_EQ(DrawCentre(green.Material), 0xFF00FF00u);
    EXPECT_EQ(DrawCentre(red->Material), 0xFFFF0000u);
    // There is one program for two materials because the vertex text, the pixel text and the empty
    // variable list are the same for both pairs.
    EXPECT_EQ(TVelodraContext::ProgramCount(), 1);
    // The shared program outlives the first material; it never reads the freed material's block.
    red.reset();
    // Green's DoApply registers its own Color again before this draw, so the program reads green's
    // block.
    EXPECT_EQ(DrawCentre(green.Material), 0xFF00FF00u);
}

} // namespace velodra::test
