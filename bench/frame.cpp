// One frame of the pipeline at 640 x 480 through the viewport (opaque stage into five targets,
// translucent stage with per-buffer blending, deferred composite, FXAA, shown on a headless canvas,
// which reads the frame back), beside a hand-written OpenGL sequence in the same run that issues the
// same clears, draws and full-screen passes on the same kinds of targets with the same pass shaders
// and reads the final image back. Counters: milliseconds per frame of each and the ratio engine /
// hand (target at most 1.3).
#include "GLBenchMain.hpp"

#include "viewport/CompositeRenderer.hpp"
#include "viewport/CompositeShaderData.hpp"
#include "viewport/PassShaderTexts.hpp"
#include "viewport/Renderer.hpp"
#include "viewport/Viewport.hpp"

#include "platform/context/ContextShader.hpp"
#include "platform/context/Material.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/scene/Control3D.hpp"
#include "platform/ui/Form.hpp"
#include "platform/image/Bitmap.hpp"
#include <cstdio>
#include "platform/ui/WindowSystem.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

using namespace velodra;

namespace {

// Width and Height size every hand-made texture, the depth renderbuffer, the form's client area
// and the read-back, and give the 4/3 aspect of the hand projection.
constexpr int Width = 640;
constexpr int Height = 480;

// The vertex shader is shared by the engine squares and the hand scene program; it dots the
// position with each of the four vec4s of _MVP, one per output component, so _MVP[k] yields clip
// coordinate k.
const char* SceneVertexText() {
    return "#version 430\n"
           "in vec3 a_Position;\n"
           "in vec4 a_Color;\n"
           "uniform vec4 _MVP[4];\n"
           "out vec4 v_Color;\n"
           "void main() { v_Color = a_Color; vec4 p = vec4(a_Position, 1.0);\n"
           "  gl_Position = vec4(dot(p, _MVP[0]), dot(p, _MVP[1]), dot(p, _MVP[2]), dot(p, _MVP[3])); }\n";
}

// Writes five outputs, one per colour attachment of both scene frame buffers; albedo is
// premultiplied, e.g. colour 0x80FF00FF (a ≈ 0.502) gives albedo ≈ (0.502, 0, 0.502, 0.502).
const char* ScenePixelText() {
    return "#version 430\n"
           "in vec4 v_Color;\n"
           "layout(location = 0) out vec4 o_Albedo;\n"
           "layout(location = 1) out vec4 o_Alpha;\n"
           "layout(location = 2) out vec4 o_Position;\n"
           "layout(location = 3) out vec4 o_Normal;\n"
           "layout(location = 4) out vec4 o_Emissive;\n"
           "void main() {\n"
           "  o_Albedo = vec4(v_Color.rgb * v_Color.a, v_Color.a);\n"
           "  o_Alpha = vec4(v_Color.a);\n"
           "  o_Position = vec4(0.25);\n"
           "  o_Normal = vec4(0.5);\n"
           "  o_Emissive = vec4(0.0);\n"
           "}\n";
}

// The squares of the scene: four opaque ones side by side and two half-transparent ones over them.
struct TSquarePlacement {
    TPoint3D Position;
    TAlphaColor Color;
};
// Opacity is decided by the top byte alone: the four 0xFF squares go to the opaque stage and the
// two 0x80 ones to the translucent stage. Their z of -0.5 puts them nearer the camera at z -5, so
// they pass the GL_LESS depth test over the opaque row at z 0.
constexpr std::array<TSquarePlacement, 6> Squares{{{{-1.5f, 0, 0}, 0xFFFF0000},
                                                   {{-0.5f, 0, 0}, 0xFF00FF00},
                                                   {{0.5f, 0, 0}, 0xFF0000FF},
                                                   {{1.5f, 0, 0}, 0xFFFFFF00},
                                                   {{-0.5f, -0.5f, -0.5f}, 0x80FF00FF},
                                                   {{0.5f, 0.5f, -0.5f}, 0x8000FFFF}}};

TContextShaderSource GLSL(const std::string& AText, std::vector<TContextShaderVariable> AVariables = {}) {
    return TContextShaderSource(TContextShaderArch::GLSL, AText, std::move(AVariables));
}

// Fills a unit square centred on the origin as two triangles sharing the 0-2 diagonal, every
// corner in the one colour; the lengths are set first so vertices 0 to 3 and indices 0 to 5 can be
// written.
void AddUnitSquare(TVertexBuffer& AVertices, TIndexBuffer& AIndices, TAlphaColor AColor) {
    AVertices.SetLength(4);
    AIndices.SetLength(6);
    const TPoint3D corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    for (int i = 0; i < 4; ++i) {
        AVertices.SetVertex(i, corners[i]);
        AVertices.SetColor(0, i, AColor);
    }
    const std::uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) AIndices.SetIndex(i, quad[i]);
}

class TSquare : public TControl3D {
public:
    // Two-sided, so neither winding is dropped, as on the hand side, which disables GL_CULL_FACE;
    // opacity follows the same top-byte rule as DrawSquares.
    TSquare(TComponent* AOwner, TAlphaColor AColor) : TControl3D(AOwner) {
        SetTwoSide(true);
        SetOpaque((AColor >> 24) == 0xFF);
        Material.ModelViewProjectionName = "MVP";
        AddUnitSquare(Vertices, Indices, AColor);
    }
    // Each frame draws the square's own vertex and index buffers with its custom material at
    // opacity 1.
    void Render() override { GetContext()->DrawTriangles(Vertices, Indices, &Material, 1.0f); }

    TVertexBuffer Vertices{TVertexFormats{TVertexFormat::Vertex, TVertexFormat::Color0}, 0};
    TIndexBuffer Indices{0, TIndexFormat::UInt16};
    // The shader variable is named "MVP", the same name the constructor gives to
    // Material.ModelViewProjectionName.
    TContextShader Vertex{TContextShaderKind::VertexShader, "frame.vs",
                          {GLSL(SceneVertexText(), {{"MVP", TContextShaderVariableKind::Matrix, 0, 4}})}};
    TContextShader Pixel{TContextShaderKind::PixelShader, "frame.ps", {GLSL(ScenePixelText())}};
    TCustomMaterial Material{&Vertex, &Pixel};
};

struct TEngineFrame {
    std::unique_ptr<TForm> Form;
    TVelodraViewport* Viewport = nullptr;

    // Headless mode is set before any form or viewport exists; the squares are made in Squares
    // order, each with the viewport as owner and parent.
    TEngineFrame() {
        TWindowSystem::SetHeadless(true);
        RegisterRenderers();
        Form = std::make_unique<TForm>(nullptr, true);
        Form->SetClientSize(Width, Height);
        Viewport = new TVelodraViewport(Form.get());
        Viewport->SetUseFixedFrameRate(false);
        for (const TSquarePlacement& s : Squares) {
            auto* square = new TSquare(Viewport, s.Color);
            square->Position().SetPoint(s.Position);
            square->SetParent(Viewport);
        }
    }
};

GLuint Compile(GLenum AKind, const std::string& AText) {
    const GLuint shader = glCreateShader(AKind);
    const char* text = AText.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// The shaders are detached and deleted right after linking; the program keeps its linked code, so
// only the program name has to be kept and deleted later.
GLuint Link(const std::string& AVertex, const std::string& APixel) {
    const GLuint program = glCreateProgram();
    const GLuint vs = Compile(GL_VERTEX_SHADER, AVertex);
    const GLuint ps = Compile(GL_FRAGMENT_SHADER, APixel);
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    glDetachShader(program, vs);
    glDetachShader(program, ps);
    glDeleteShader(vs);
    glDeleteShader(ps);
    return program;
}

// Allocates Width x Height storage with no data and a single level; setting the min filter to
// GL_LINEAR makes that level complete, since the default min filter samples mipmaps. The 2D
// binding is left at 0.
GLuint Texture(GLenum AInternal, GLenum AFormat, GLenum AType) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(AInternal), Width, Height, 0, AFormat, AType, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// The floor: the same frame by hand on the shared context.
struct THandFrame {
    // The enum order is used as arithmetic: the composite stage binds Textures[Albedo + i] for i 0
    // to 5 against a sampler list in this order, so Albedo to Emissive must stay consecutive and
    // in this order. TextureCount sizes Textures and the delete call.
    enum { Albedo, Translucent, Alpha, Position, Normals, Emissive, Composite, FXAA, TextureCount };
    std::array<GLuint, TextureCount> Textures{};
    // DefaultFBO and TranslucentFBO share the Alpha, Position, Normals and Emissive textures and
    // the Depth renderbuffer, so the translucent stage blends into what the opaque stage wrote and
    // is depth-tested against it.
    GLuint Depth = 0, DefaultFBO = 0, TranslucentFBO = 0, CompositeFBO = 0, FXAAFBO = 0;
    GLuint Scene = 0, CompositeProgram = 0, FXAAProgram = 0, UBO = 0, VAO = 0, SquareVBO = 0, SquareIBO = 0,
           ScreenVBO = 0;
    GLint SceneMVP = -1, CompositeMVP = -1, FXAAMVP = -1;
    // 640 x 480 x 4 = 1 228 800 bytes, four bytes per BGRA pixel, bottom row first as glReadPixels
    // returns it.
    std::vector<std::uint8_t> Pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(Width) * Height * 4);
    // One matrix per square, computed once in the constructor because the squares never move.
    std::array<TMatrix3D, Squares.size()> MVPs;

    THandFrame() {
        Textures[Albedo] = Texture(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
        Textures[Translucent] = Texture(GL_RGBA16F, GL_BGRA, GL_HALF_FLOAT);
        Textures[Alpha] = Texture(GL_R16F, GL_RED, GL_HALF_FLOAT);
        Textures[Position] = Texture(GL_RGBA16F, GL_BGRA, GL_HALF_FLOAT);
        Textures[Normals] = Texture(GL_RGB16F, GL_BGR, GL_HALF_FLOAT);
        Textures[Emissive] = Texture(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE);
        Textures[Composite] = Texture(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
        Textures[FXAA] = Texture(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
        glGenRenderbuffers(1, &Depth);
        glBindRenderbuffer(GL_RENDERBUFFER, Depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Width, Height);
        // Attachments take the list order from GL_COLOR_ATTACHMENT0, so Albedo is 0 and Emissive 4
        // in DefaultFBO, and Translucent is 0 in TranslucentFBO; FXAAFBO alone has no depth.
        DefaultFBO = Buffer({Albedo, Alpha, Position, Normals, Emissive}, true);
        TranslucentFBO = Buffer({Translucent, Alpha, Position, Normals, Emissive}, true);
        CompositeFBO = Buffer({Composite}, true);
        FXAAFBO = Buffer({FXAA}, false);
        Scene = Link(SceneVertexText(), ScenePixelText());
        SceneMVP = glGetUniformLocation(Scene, "_MVP");
        CompositeProgram = Link(DeferredCompositeVertexShaderText(), DeferredCompositePixelShaderText());
        CompositeMVP = glGetUniformLocation(CompositeProgram, "_ModelViewProjMatrix");
        FXAAProgram = Link(FXAAVertexShaderText(), FXAAPixelShaderText());
        FXAAMVP = glGetUniformLocation(FXAAProgram, "_ModelViewProjMatrix");
        glGenBuffers(1, &UBO);
        glBindBuffer(GL_UNIFORM_BUFFER, UBO);
        // Storage only; Run uploads the composite data into it each frame.
        glBufferData(GL_UNIFORM_BUFFER, sizeof(TCompositeShaderData), nullptr, GL_DYNAMIC_DRAW);
        glGenVertexArrays(1, &VAO);
        const float square[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
        const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        // Four vertices of five floats, position xyz then uv, corners (-1,-1) to (1,1), so a
        // triangle fan under an identity matrix covers the whole viewport.
        const float screen[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1};
        glGenBuffers(1, &SquareVBO);
        glBindBuffer(GL_ARRAY_BUFFER, SquareVBO);
        glBufferData(GL_ARRAY_BUFFER, sizeof(square), square, GL_STATIC_DRAW);
        glGenBuffers(1, &SquareIBO);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, SquareIBO);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        glGenBuffers(1, &ScreenVBO);
        glBindBuffer(GL_ARRAY_BUFFER, ScreenVBO);
        glBufferData(GL_ARRAY_BUFFER, sizeof(screen), screen, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // The camera must give the picture the viewport gives, or SameImage fails: eye at z -5
        // looking at the origin with y down, 45 degrees of field of view and the 4/3 aspect of 640
        // / 480.
        const TMatrix3D view = TMatrix3D::CreateLookAtRH({0, 0, -5}, {0, 0, 0}, {0, -1, 0});
        const TMatrix3D projection =
            TMatrix3D::CreatePerspectiveFovRH(45.0f * 3.14159265f / 180.0f, 4.0f / 3.0f, 0.1f, 10000.0f);
        for (std::size_t i = 0; i < Squares.size(); ++i)
            MVPs[i] = TMatrix3D::CreateTranslation(Squares[i].Position) * view * projection;
    }

    ~THandFrame() {
        glDeleteTextures(TextureCount, Textures.data());
        glDeleteRenderbuffers(1, &Depth);
        const GLuint buffers[] = {DefaultFBO, TranslucentFBO, CompositeFBO, FXAAFBO};
        glDeleteFramebuffers(4, buffers);
        for (GLuint p : {Scene, CompositeProgram, FXAAProgram}) glDeleteProgram(p);
        const GLuint arrays[] = {UBO, SquareVBO, SquareIBO, ScreenVBO};
        glDeleteBuffers(4, arrays);
        glDeleteVertexArrays(1, &VAO);
    }

    // Binds the new frame buffer to attach to it, then unbinds it, so frame buffer 0 is bound when
    // this returns.
    GLuint Buffer(std::initializer_list<int> ATextures, bool ADepth) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLenum attachment = GL_COLOR_ATTACHMENT0;
        for (int t : ATextures) glFramebufferTexture2D(GL_FRAMEBUFFER, attachment++, GL_TEXTURE_2D, Textures[t], 0);
        if (ADepth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, Depth);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return fbo;
    }

    // Attribute 1 has no array; glVertexAttrib4f gives it one constant colour per square, which
    // holds only while array 1 is disabled, as FullScreen leaves it.
    void DrawSquares(bool AOpaque) {
        glUseProgram(Scene);
        glBindBuffer(GL_ARRAY_BUFFER, SquareVBO);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, SquareIBO);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        for (std::size_t i = 0; i < Squares.size(); ++i) {
            // Skips squares whose opacity differs from AOpaque, so each call draws one stage's
            // squares, in Squares order.
            if (((Squares[i].Color >> 24) == 0xFF) != AOpaque) continue;
            const TAlphaColorF c = TAlphaColorF::FromAlphaColor(Squares[i].Color);
            glVertexAttrib4f(1, c.R, c.G, c.B, c.A);
            // Uploaded as four vec4s, not a mat4, because the shader declares _MVP as vec4[4] and
            // dots the position with each.
            const TMatrix3D t = MVPs[i].Transpose();
            glUniform4fv(SceneMVP, 4, &t.M[0][0]);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
    }

    // Draws the screen quad under an identity matrix through the program's matrix uniform; the
    // caller sets samplers and other uniforms first.
    void FullScreen(GLuint AProgram, GLint AMVP) {
        glUseProgram(AProgram);
        const TMatrix3D identity;
        glUniformMatrix4fv(AMVP, 1, GL_FALSE, &identity.M[0][0]);
        glBindBuffer(GL_ARRAY_BUFFER, ScreenVBO);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        // Array 1 is disabled again so the next DrawSquares can feed attribute 1 a constant; array
        // 0 stays enabled and is repointed there.
        glDisableVertexAttribArray(1);
    }

    // With Stages set, each stage waits for the GPU and adds its milliseconds to its slot.
    double* Stages = nullptr;
    std::chrono::steady_clock::time_point StageStart;
    // Waiting on glFinish makes the slot hold GPU time, not just submission; the next stage starts
    // at the same instant, so no time falls between slots.
    void EndStage(int AStage) {
        if (!Stages) return;
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        Stages[AStage] += std::chrono::duration<double, std::milli>(now - StageStart).count();
        StageStart = now;
    }

    void Run() {
        // Drains earlier GPU work before the first stage starts its clock.
        if (Stages) {
            glFinish();
            StageStart = std::chrono::steady_clock::now();
        }
        static const GLenum targets[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                         GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4};
        static const float zero[4] = {0, 0, 0, 0};
        static const float black[4] = {0, 0, 0, 1};
        // One vertex array holds all attribute state for the frame; the fixed state below is reset
        // before the first clear whatever the previous frame left.
        glBindVertexArray(VAO);
        glViewport(0, 0, Width, Height);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDepthFunc(GL_LESS);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Opaque stage.
        glBindFramebuffer(GL_FRAMEBUFFER, DefaultFBO);
        glDrawBuffers(5, targets);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        // Attachments 0 and 1 (Albedo, Alpha) start opaque black and 2 to 4 at zero; depth starts
        // at 1.0, so any square in the view volume passes GL_LESS.
        glClearBufferfv(GL_COLOR, 0, black);
        glClearBufferfv(GL_COLOR, 1, black);
        for (int b = 2; b < 5; ++b) glClearBufferfv(GL_COLOR, b, zero);
        glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
        DrawSquares(true);
        EndStage(0);
        // Translucent stage.
        glBindFramebuffer(GL_FRAMEBUFFER, TranslucentFBO);
        glDrawBuffers(5, targets);
        // Only the translucent albedo and the alpha are cleared; Position, Normals and Emissive
        // keep the opaque results, and translucent squares add onto them.
        glClearBufferfv(GL_COLOR, 0, zero);
        glClearBufferfv(GL_COLOR, 1, zero);
        glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
        for (GLuint b = 0; b < 5; ++b) {
            glEnablei(GL_BLEND, b);
            glBlendEquationi(b, GL_FUNC_ADD);
            // Buffer 1, the alpha, blends colour as src + dst * (1 - src), so 0.5 over 0.5 gives
            // 0.75; every other buffer adds source to destination.
            if (b == 1) glBlendFuncSeparatei(b, GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            else glBlendFunci(b, GL_ONE, GL_ONE);
        }
        DrawSquares(false);
        for (GLuint b = 0; b < 5; ++b) glDisablei(GL_BLEND, b);
        glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT);
        glDisable(GL_DEPTH_TEST);
        EndStage(1);
        // Deferred composite.
        glMemoryBarrier(GL_ALL_BARRIER_BITS);
        glBindFramebuffer(GL_FRAMEBUFFER, CompositeFBO);
        glDrawBuffers(1, targets);
        glClearBufferfv(GL_COLOR, 0, black);
        glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
        // All composite data is zero except Saturation.Y at 1.5; it goes to uniform binding 0 and
        // must match what the engine's composite uses, or the two images differ.
        TCompositeShaderData data{};
        data.Saturation.Y = 1.5f;
        glBindBuffer(GL_UNIFORM_BUFFER, UBO);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(data), &data);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, UBO);
        const char* samplers[] = {"_AlbedoTexture", "_TranslucentAlbedoTexture", "_AlphaTexture",
                                  "_PositionTexture", "_NormalsTexture", "_EmissiveTexture"};
        glUseProgram(CompositeProgram);
        // Units start at 1, leaving unit 0 untouched; unit 1 + i takes Textures[Albedo + i] for
        // samplers[i].
        for (int i = 0; i < 6; ++i) {
            glActiveTexture(GL_TEXTURE1 + i);
            glBindTexture(GL_TEXTURE_2D, Textures[Albedo + i]);
            glUniform1i(glGetUniformLocation(CompositeProgram, samplers[i]), 1 + i);
        }
        FullScreen(CompositeProgram, CompositeMVP);
        EndStage(2);
        // FXAA.
        glBindFramebuffer(GL_FRAMEBUFFER, FXAAFBO);
        // FXAAFBO has one attachment and no depth; the FXAA pass samples the composite result
        // through unit 1.
        glClearBufferfv(GL_COLOR, 0, zero);
        glUseProgram(FXAAProgram);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, Textures[Composite]);
        glUniform1i(glGetUniformLocation(FXAAProgram, "_Input"), 1);
        FullScreen(FXAAProgram, FXAAMVP);
        EndStage(3);
        // Shown off screen: the final image read back.
        glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
        EndStage(4);
        // Leave OpenGL as the engine leaves it after a scene: no program, no buffers, unit 0.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        glActiveTexture(GL_TEXTURE0);
    }
};

std::unique_ptr<TEngineFrame> TheEngine;
std::unique_ptr<THandFrame> TheHand;

// The first glFinish starts the clock after earlier queued GPU work, the second includes all
// AFrames frames' GPU work; the total is divided by AFrames.
double MillisecondsPerFrame(const std::function<void()>& AFrame, int AFrames) {
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < AFrames; ++i) AFrame();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / AFrames;
}

// Both must draw the same picture, or the comparison means nothing.
bool SameImage() {
    // Compares 16 x 12 = 192 samples, one every 40 pixels; hand rows run bottom-up, so y 0 maps to
    // row 479, byte offset (479 * 640 + x) * 4.
    const std::unique_ptr<TBitmap> shot = TheEngine->Viewport->MakeScreenshot();
    for (int y = 0; y < Height; y += 40)
        for (int x = 0; x < Width; x += 40) {
            const std::uint8_t* p = &TheHand->Pixels[(static_cast<std::size_t>(Height - 1 - y) * Width + x) * 4];
            // Bytes B, G, R, A are packed as ARGB to compare with GetPixel.
            const TAlphaColor hand = (TAlphaColor{p[3]} << 24) | (TAlphaColor{p[2]} << 16) | (TAlphaColor{p[1]} << 8) | p[0];
            if (shot->GetPixel(x, y) != hand) return false;
        }
    return true;
}

// Each frame is built once and kept for every benchmark until main's callback resets them.
void MakeScenes() {
    if (!TheEngine) TheEngine = std::make_unique<TEngineFrame>();
    if (!TheHand) TheHand = std::make_unique<THandFrame>();
}

void BM_Frame640x480(benchmark::State& AState) {
    MakeScenes();
    const auto engine = [] { TheEngine->Viewport->TimerTick(); };
    const auto hand = [] { TheHand->Run(); };
    // One frame of each runs before the check, so SameImage has both images and first-use costs
    // stay out of the timing.
    engine();
    hand();
    if (!SameImage()) {
        AState.SkipWithError("the engine and the hand-written frame differ");
        return;
    }
    double engineMs = 0, handMs = 0;
    int rounds = 0;
    // Each round times five engine frames, then five hand frames; the counters are per-frame
    // averages over the rounds, and the ratio is of the sums.
    for (auto _ : AState) {
        // Interleaved, so both see the same machine.
        engineMs += MillisecondsPerFrame(engine, 5);
        handMs += MillisecondsPerFrame(hand, 5);
        ++rounds;
    }
    AState.counters["engine_ms"] = engineMs / rounds;
    AState.counters["hand_ms"] = handMs / rounds;
    AState.counters["ratio"] = engineMs / handMs;
}
BENCHMARK(BM_Frame640x480)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Where the time goes: each stage waits for the GPU before the next starts, on both sides. The
// engine's stages run on the viewport's renderer as its frame runs them; "present" is the rest of
// the timer frame (the canvas: clear, read-back, copy).
void BM_FrameStages(benchmark::State& AState) {
    MakeScenes();
    TVelodraViewport& viewport = *TheEngine->Viewport;
    viewport.TimerTick();
    // The cast relies on the viewport's renderer being a TCompositeRenderer.
    auto& renderer = static_cast<TCompositeRenderer&>(*viewport.Renderer());
    std::array<double, 5> engine{}, hand{};
    // Set for this benchmark only and cleared afterwards, so hand frames in BM_Frame640x480 don't
    // wait on glFinish at each stage.
    TheHand->Stages = hand.data();
    int frames = 0;
    // Each timestamp waits on the GPU first, so each interval holds the GPU work of the calls
    // before it.
    const auto now = [] {
        glFinish();
        return std::chrono::steady_clock::now();
    };
    const auto ms = [](auto AFrom, auto ATo) { return std::chrono::duration<double, std::milli>(ATo - AFrom).count(); };
    for (auto _ : AState) {
        TRenderContext rendering;
        const auto start = now();
        renderer.BeginMainRenderPass(viewport.GetCurrentCameraMatrix(), 45.0f);
        renderer.BeginOpaqueRendering();
        for (TControl3D* object : viewport.RenderingList())
            if (object->Opaque()) object->RenderInternal();
        renderer.EndOpaqueRendering();
        const auto opaque = now();
        renderer.BeginTranslucentRendering();
        for (TControl3D* object : viewport.RenderingList())
            if (!object->Opaque()) object->RenderInternal();
        renderer.EndTranslucentRendering();
        const auto translucent = now();
        // The first Composite runs without FXAA to time the composite alone; the second, with
        // FXAA, repeats the composite, hence the subtractions below.
        renderer.SetFXAA(0);
        renderer.Composite(&rendering);
        const auto composite = now();
        renderer.SetFXAA(1);
        renderer.Composite(&rendering);
        renderer.EndMainRenderPass();
        const auto fxaa = now();
        viewport.TimerTick();
        const auto tick = now();
        engine[0] += ms(start, opaque);
        engine[1] += ms(opaque, translucent);
        engine[2] += ms(translucent, composite);
        // The second Composite ran the composite again before FXAA.
        engine[3] += ms(composite, fxaa) - ms(translucent, composite);
        // Present is the tick's whole frame minus the stages timed above, where start to fxaa
        // counted the composite twice. With opaque 1, translucent 1, composite 2, second call 3
        // and tick 9: fxaa = 3 - 2 = 1, present = 9 - 7 + 2 = 4, and the five slots sum to the
        // tick's 9.
        engine[4] += ms(fxaa, tick) - ms(start, fxaa) + ms(translucent, composite);
        // The hand frame runs after the engine's in each iteration and fills its own slots through
        // Stages.
        TheHand->Run();
        ++frames;
    }
    TheHand->Stages = nullptr;
    const char* names[] = {"opaque", "translucent", "composite", "fxaa", "present"};
    for (int i = 0; i < 5; ++i) {
        AState.counters[std::string("engine_") + names[i]] = engine[i] / frames;
        AState.counters[std::string("hand_") + names[i]] = hand[i] / frames;
    }
}
BENCHMARK(BM_FrameStages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    // The callback destroys both frames; THandFrame's destructor deletes its textures,
    // renderbuffer, frame buffers, programs, buffers and vertex array.
    return bench::RunGLBenchmarks(argc, argv, [] {
        TheEngine.reset();
        TheHand.reset();
    });
}
