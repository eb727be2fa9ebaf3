// 10 000 small draws of one GPU-resident mesh (a coloured quad in a static vertex and index buffer)
// through the engine's draw path, beside the same draws issued by hand on the same program, buffers
// and frame buffer in the same run. By hand each draw does what any draw of a mesh needs: use the
// program, bind the vertex buffer, point and enable the two attributes, bind the indices, draw. The
// engine adds its material apply, the draw command, the pass checks and its cleanup. Counters: the
// time per draw of each and the ratio engine / hand (target at most 1.3).
#include "GLBenchMain.hpp"
#include "context/ContextGLESWindows.hpp"
#include "context/ShaderProgram.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/context/ContextShader.hpp"
#include "platform/context/Material.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/MeshBufferObject.hpp"
#include "platform/gfx/VertexBuffer.hpp"
#include "platform/sys/MainThread.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>

using namespace velodra;

namespace {

constexpr int DrawsPerBatch = 10000;
constexpr int Size = 64;

const char* VertexText() {
    return "#version 430\n"
           "layout(location = 0) in vec3 a_Position;\n"
           "layout(location = 2) in vec4 a_Color;\n"
           "out vec4 v_Color;\n"
           "void main() { v_Color = a_Color; gl_Position = vec4(a_Position, 1.0); }\n";
}

const char* PixelText() {
    return "#version 430\n"
           "in vec4 v_Color;\n"
           "out vec4 o_Color;\n"
           "void main() { o_Color = v_Color; }\n";
}

TContextShaderSource GLSL(const char* AText) { return TContextShaderSource(TContextShaderArch::GLSL, AText, {}); }

struct TScene {
    TVelodraTextureBitmap Target{Size, Size};
    std::unique_ptr<TVelodraContext> Context;
    TContextShader Vertex{TContextShaderKind::VertexShader, "draw.vs", {GLSL(VertexText())}};
    TContextShader Pixel{TContextShaderKind::PixelShader, "draw.ps", {GLSL(PixelText())}};
    TCustomMaterial Material{&Vertex, &Pixel};
    TVertexBuffer Vertices{TVertexFormats{TVertexFormat::Vertex, TVertexFormat::Color0}, 4};
    TIndexBuffer Indices{6, TIndexFormat::UInt16};
    TVertexDeclaration Declaration;
    TMeshBufferObject Mesh;

    TScene() {
        Target.Style.Include(TTextureStyle::RenderTarget);
        auto context = TContextManager::CreateContextFromTexture(&Target.Texture(), TMultisample::None, true);
        Context.reset(static_cast<TVelodraContext*>(context.release()));
        const TPoint3D corners[4] = {{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, {-0.1f, 0.1f, 0}};
        for (int i = 0; i < 4; ++i) {
            Vertices.SetVertex(i, corners[i]);
            Vertices.SetColor(0, i, 0xFFFF0000u);
        }
        const std::uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) Indices.SetIndex(i, quad[i]);
        Declaration = Vertices.GetVertexDeclarations();
        Mesh.SetStaticBuffer(&Mesh);
        Mesh.PushData(TMeshBufferComponent::All, Vertices);
        Mesh.PushIndices(Indices);
    }

    void EngineBatch() {
        const TVelodraDrawCommand command{.Cache = &Mesh};
        Context->BeginSceneRendering();
        for (int i = 0; i < DrawsPerBatch; ++i)
            Context->DrawPrimitives(TPrimitivesKind::Triangles, nullptr, nullptr, Declaration, Vertices.VertexSize(), 4,
                                    2, 6, &Material, 1, command);
        Context->EndSceneRendering();
        glFinish();
    }

    // The same draws by hand, on what the engine made: its linked program, the mesh's buffers and
    // the context's frame buffer (bound by the scene).
    void HandBatch() {
        const TShaderProgram* program = Context->GetProgram(&Vertex, &Pixel);
        const GLuint vertices = Mesh.GetComponent(TMeshBufferComponent::All)->Handle();
        const GLuint indices = Mesh.GetComponent(TMeshBufferComponent::Indices)->Handle();
        const auto stride = static_cast<GLsizei>(Vertices.VertexSize());
        const auto colorOffset = reinterpret_cast<const void*>(Vertices.ElementOffset(TVertexFormat::Color0));
        Context->BeginSceneRendering();
        for (int i = 0; i < DrawsPerBatch; ++i) {
            glUseProgram(program->Prog());
            glBindBuffer(GL_ARRAY_BUFFER, vertices);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, colorOffset);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(2);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
        Context->EndSceneRendering();
        glFinish();
    }
};

std::unique_ptr<TScene> TheScene;

TScene& Scene() {
    if (!TheScene) TheScene = std::make_unique<TScene>();
    return *TheScene;
}

template <typename TBatch>
double SecondsOf(TBatch ABatch) {
    const auto start = std::chrono::steady_clock::now();
    ABatch();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Engine and hand batches alternate, so that both see the same machine; the ratio is of their sums.
void EngineBesideHand(benchmark::State& state) {
    TScene& scene = Scene();
    scene.EngineBatch(); // links the program and warms both paths
    scene.HandBatch();
    double engine = 0, hand = 0;
    for (auto _ : state) {
        engine += SecondsOf([&] { scene.EngineBatch(); });
        hand += SecondsOf([&] { scene.HandBatch(); });
    }
    const double draws = static_cast<double>(state.iterations()) * DrawsPerBatch;
    state.counters["engine_us_per_draw"] = engine / draws * 1e6;
    state.counters["hand_us_per_draw"] = hand / draws * 1e6;
    state.counters["ratio"] = engine / hand;
    state.counters["target"] = 1.3;
}

} // namespace

BENCHMARK(EngineBesideHand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    return bench::RunGLBenchmarks(argc, argv, [] { TheScene.reset(); });
}
