// Context errors raised deep inside (shader compiler, program link, uniform upload) reach the caller
// with their class and message, tell the exception callback their kind, and at design time are
// logged instead of raised where drawing must go on.
#include "GLTestSupport.hpp"

#include "platform/core/Log.hpp"

#include <functional>

namespace velodra::test {

namespace {

using K = TContextShaderVariableKind;

// It uses an undeclared name, so it never compiles.
const char* BrokenPixelShader() { return "#version 430\nvoid main() { nonsense; }\n"; }

// A pixel shader with an integer uniform declared to the engine as a float: setting it makes the
// API report an error.
TContextShaderSource MistypedUniformShader() {
    return GLSL("#version 430\nuniform int _count;\nout vec4 o;\nvoid main() { o = vec4(float(_count)); }\n",
                {{"count", K::Float}});
}

// Records the kinds the exception callback is told, for as long as it lives.
struct TCallbackRecorder {
    TCallbackRecorder() {
        // The lambda captures this, so the destructor must clear the callback before the recorder
        // goes, or a later error would write into a destroyed object.
        TVelodraContext::SetExceptionCallback(
            [this](TObject*, TContextExceptionKind AKind, const std::string&) { Kinds.push_back(AKind); });
    }
    ~TCallbackRecorder() { TVelodraContext::SetExceptionCallback(nullptr); }
    std::vector<TContextExceptionKind> Kinds;
};

// Scopes the design-time flag so it is reset even when the case it guards throws.
struct TDesignTime {
    TDesignTime() { TVelodraContext::SetDesignTime(true); }
    ~TDesignTime() { TVelodraContext::SetDesignTime(false); }
};

struct TDeepError {
    const char* Name;
    std::function<void(TVelodraContext&)> Raise;
    std::string MessageStart;
    std::vector<TContextExceptionKind> Kinds;
};

} // namespace

TEST_F(GLTest, ContextErrorsReachTheCallerWithTheirClassAndMessage) {
    using E = TContextExceptionKind;
    // Each case raises from a different layer; MessageStart is matched as a prefix and Kinds as
    // the exact sequence the callback is told, so a link failure must report ShaderCompile and
    // then Context, in that order.
    const TDeepError cases[] = {
        {"a program that does not link, while a draw applies its material",
         [](TVelodraContext& C) {
             TTestMaterial material(PassThroughVertexShader(), BrokenPixelShader());
             TVertexBuffer vertices(PositionColor());
             TIndexBuffer quad(0, TIndexFormat::UInt16);
             AddQuad(vertices, quad, -1, -1, 1, 1, TAlphaColors::White);
             C.DrawTriangles(vertices, quad, &material.Material, 1);
         },
         "cannot create shader program: TOpenGLShaderProgram - ", {E::ShaderCompile, E::Context}},
        {"a shader that does not compile at design time, while it is initialised",
         [](TVelodraContext& C) {
             // Design time is on only inside this case and is reset when it unwinds, so the other
             // cases run at run time.
             TDesignTime designTime;
             TTestMaterial material(PassThroughVertexShader(), BrokenPixelShader());
             C.SetShaders(&material.Vertex, &material.Pixel);
         },
         "Cannot create Fragment-Shader for 'TOpenGLShaderProgram':\r\n", {E::ShaderCompile}},
        {"a uniform the API refuses, while it is set",
         [](TVelodraContext& C) {
             TContextShader vs(TContextShaderKind::VertexShader, "e.vs", {GLSL(PassThroughVertexShader())});
             TContextShader ps(TContextShaderKind::PixelShader, "e.ps", {MistypedUniformShader()});
             C.SetShaders(&vs, &ps);
             const TVector3D one(1, 0, 0, 0);
             C.SetShaderVariable("count", &one, 1);
         },
         "Schattierervariable \"count\" nicht gefunden.", {E::Context}},
        {"a vertex shader that does not compile, in the compile helper",
         [](TVelodraContext&) { TCustomContextWindows::CompileShader(TContextShaderKindEx::VertexShader, "bad"); },
         "Vertex-Schattierer für 'TCustomContextWindows' kann nicht erstellt werden.", {E::Context}},
    };
    TVelodraContext& context = MakeContext(4, 4);
    for (const TDeepError& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new recorder for each case, so Kinds holds only what this case reported.
        TCallbackRecorder callback;
        try {
            c.Raise(context);
            ADD_FAILURE() << "no exception";
        } catch (const EContext3DException& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.MessageStart, 0), 0u) << error.what();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the context error arrived as another class: " << error.what();
        }
        EXPECT_EQ(callback.Kinds, c.Kinds);
        // Clears OpenGL's pending errors so the next case does not start with this one's.
        gl::DrainErrors();
    }
}

TEST_F(GLTest, AtDesignTimeSetterErrorsAreLoggedAndDropped) {
    TVelodraContext& context = MakeContext(4, 4);
    TContextShader vs(TContextShaderKind::VertexShader, "d.vs", {GLSL(PassThroughVertexShader())});
    TContextShader ps(TContextShaderKind::PixelShader, "d.ps", {MistypedUniformShader()});
    context.SetShaders(&vs, &ps);
    // A record whose only field is a std::string at offset 0, a type the shader upload cannot
    // express.
    TTypeInfo withText;
    withText.Kind = TTypeKind::Record;
    withText.Size = sizeof(std::string);
    withText.Fields = {{"Name", 0, &TTypeInfos::String()}};
    const std::string text = "x";
    const TVector3D one(1, 0, 0, 0);

    const struct {
        std::function<void()> Set;
        std::string Logged;
    } cases[] = {
        {[&] { context.SetShaderVariable("count", &one, 1); },
         "<WARNING> TVelodraContext.SetShaderVariable: error dropped at design time: "
         "Schattierervariable \"count\" nicht gefunden."},
        {[&] { context.SetShaderVariableArrayOfStruct("Items", &withText, 1, &text); },
         "<WARNING> TVelodraContext.SetShaderVariableArrayOfStruct: error dropped at design time: "
         "structure field \"Items[0].Name\" - type not supported in shader language!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Logged);
        {
            // Design time and the log capture end with this block, so the call after it runs at
            // run time.
            TDesignTime designTime;
            TLogCapture log;
            EXPECT_NO_THROW(c.Set());
            EXPECT_TRUE(log.Contains(c.Logged));
        }
        // At run time the same error reaches the caller.
        EXPECT_THROW(c.Set(), Exception);
        gl::DrainErrors();
    }
}

} // namespace velodra::test
