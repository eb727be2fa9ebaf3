// The demonstration's material pair (Lambert, lit, textured): printing its two GLSL texts from the
// node graphs, compiling and linking it cold through the engine and from the engine's cache, each
// beside its floor measured in the same run:
//   - printing beside glslang compiling (parsing and linking) the same two texts;
//   - the engine's cold compile beside the same compile and link issued to the driver by hand;
//   - a second material of the same texts, whose registration finds the compiled shaders and the
//     program in the cache, beside one lookup of that program in the program cache.
// Cold runs make every text unique (a comment line), so neither the engine's cache nor the driver's
// can answer them.
#include "GLBenchMain.hpp"
#include "context/ShaderManager.hpp"
#include "context/TextureBitmap.hpp"
#include "materials/GLSLFragmentShader.hpp"
#include "materials/GLSLVertexShader.hpp"
#include "materials/MaterialPresets.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <memory>
#include <string>

using namespace velodra;

namespace {

constexpr int Size = 16;

struct TBench {
    TVelodraTextureBitmap Target{Size, Size};
    std::unique_ptr<TVelodraContext> Context;
    std::unique_ptr<TVelodraLambertMaterialSource> Source;
    std::string Vertex, Fragment;
    int Unique = 0;

    TBench() {
        Target.Style.Include(TTextureStyle::RenderTarget);
        Context.reset(static_cast<TVelodraContext*>(
            TContextManager::CreateContextFromTexture(&Target.Texture(), TMultisample::None, true).release()));
        Source = std::make_unique<TVelodraLambertMaterialSource>(nullptr);
        const TVelodraDefaultMaterial& m = Source->Material();
        Vertex.assign(m.VSShaderSource().Code.begin(), m.VSShaderSource().Code.end());
        Fragment.assign(m.FSShaderSource().Code.begin(), m.FSShaderSource().Code.end());
    }
    // The pair's texts with a comment no other run has used.
    std::pair<std::string, std::string> UniqueTexts() {
        const std::string tag = "// run " + std::to_string(++Unique) + "\r\n";
        return {Vertex + tag, Fragment + tag};
    }
};

TBench* Bench = nullptr;

TBench& TheBench() {
    if (!Bench) Bench = new TBench();
    return *Bench;
}

void BM_PrintMaterialPair(benchmark::State& AState) {
    TVelodraDefaultMaterial& material = TheBench().Source->Material();
    std::string text;
    text.reserve(64 * 1024);
    for (auto _ : AState) {
        text.clear();
        material.VSNode().Print(text);
        material.FSNode().Print(text);
        benchmark::DoNotOptimize(text.data());
    }
    AState.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_PrintMaterialPair)->Unit(benchmark::kMicrosecond);

void BM_GlslangCompilePair(benchmark::State& AState) {
    TBench& bench = TheBench();
    glslang::InitializeProcess();
    for (auto _ : AState) {
        glslang::TShader vertex(EShLangVertex), fragment(EShLangFragment);
        const char* vertexText = bench.Vertex.c_str();
        const char* fragmentText = bench.Fragment.c_str();
        vertex.setStrings(&vertexText, 1);
        fragment.setStrings(&fragmentText, 1);
        const bool parsed = vertex.parse(GetDefaultResources(), 430, false, EShMsgDefault) &&
                            fragment.parse(GetDefaultResources(), 430, false, EShMsgDefault);
        glslang::TProgram program;
        program.addShader(&vertex);
        program.addShader(&fragment);
        if (!parsed || !program.link(EShMsgDefault)) {
            AState.SkipWithError("glslang refused the material's texts");
            break;
        }
    }
    glslang::FinalizeProcess();
}
BENCHMARK(BM_GlslangCompilePair)->Unit(benchmark::kMillisecond);

void BM_EngineCompilePairCold(benchmark::State& AState) {
    TBench& bench = TheBench();
    for (auto _ : AState) {
        const auto [vertexText, fragmentText] = bench.UniqueTexts();
        TContextShader* vertex = TShaderManager::RegisterShader(
            "bench-cold.fvs", TContextShaderKind::VertexShader, TContextShaderSource(TContextShaderArch::GLSL, vertexText, {}));
        TContextShader* pixel = TShaderManager::RegisterShader(
            "bench-cold.fps", TContextShaderKind::PixelShader, TContextShaderSource(TContextShaderArch::GLSL, fragmentText, {}));
        bench.Context->SetShaders(vertex, pixel);
        if (!TVelodraContext::GetCurrentProgram()) {
            AState.SkipWithError("the engine did not link the pair");
            break;
        }
        glFinish();
        TShaderManager::ReleaseShaderPair(vertex, pixel);
    }
}
BENCHMARK(BM_EngineCompilePairCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DriverCompilePairCold(benchmark::State& AState) {
    TBench& bench = TheBench();
    for (auto _ : AState) {
        const auto [vertexText, fragmentText] = bench.UniqueTexts();
        const GLuint program = glCreateProgram();
        for (const auto& [kind, text] : {std::pair{GLenum(GL_VERTEX_SHADER), &vertexText},
                                         std::pair{GLenum(GL_FRAGMENT_SHADER), &fragmentText}}) {
            const GLuint shader = glCreateShader(kind);
            const char* source = text->c_str();
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        glUseProgram(program);
        glFinish();
        glUseProgram(0);
        glDeleteProgram(program);
        if (linked != GL_TRUE) {
            AState.SkipWithError("the driver did not link the pair");
            break;
        }
    }
}
BENCHMARK(BM_DriverCompilePairCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// A first material keeps the pair alive; each iteration registers the same texts under a second
// material's names and binds them: compiled shaders and program come from the cache.
void BM_EngineCompilePairCached(benchmark::State& AState) {
    TBench& bench = TheBench();
    const TContextShaderSource vertexSource(TContextShaderArch::GLSL, bench.Vertex, {});
    const TContextShaderSource pixelSource(TContextShaderArch::GLSL, bench.Fragment, {});
    TContextShader* keptVertex = TShaderManager::RegisterShader("bench-kept.fvs", TContextShaderKind::VertexShader, vertexSource);
    TContextShader* keptPixel = TShaderManager::RegisterShader("bench-kept.fps", TContextShaderKind::PixelShader, pixelSource);
    bench.Context->SetShaders(keptVertex, keptPixel);
    const int compilations = TVelodraContext::CompiledShaderCount();
    for (auto _ : AState) {
        TContextShader* vertex = TShaderManager::RegisterShader("bench-cached.fvs", TContextShaderKind::VertexShader, vertexSource);
        TContextShader* pixel = TShaderManager::RegisterShader("bench-cached.fps", TContextShaderKind::PixelShader, pixelSource);
        bench.Context->SetShaders(vertex, pixel);
        benchmark::DoNotOptimize(TVelodraContext::GetCurrentProgram());
        TShaderManager::ReleaseShaderPair(vertex, pixel);
    }
    if (TVelodraContext::CompiledShaderCount() != compilations) AState.SkipWithError("the cache compiled again");
    TShaderManager::ReleaseShaderPair(keptVertex, keptPixel);
}
BENCHMARK(BM_EngineCompilePairCached)->Unit(benchmark::kMicrosecond);

void BM_ProgramCacheLookup(benchmark::State& AState) {
    TBench& bench = TheBench();
    TContextShader* vertex = TShaderManager::RegisterShader(
        "bench-lookup.fvs", TContextShaderKind::VertexShader, TContextShaderSource(TContextShaderArch::GLSL, bench.Vertex, {}));
    TContextShader* pixel = TShaderManager::RegisterShader(
        "bench-lookup.fps", TContextShaderKind::PixelShader, TContextShaderSource(TContextShaderArch::GLSL, bench.Fragment, {}));
    bench.Context->SetShaders(vertex, pixel);
    const TShaderProgramKey key{vertex->Handle(), 0, 0, 0, pixel->Handle()};
    for (auto _ : AState) benchmark::DoNotOptimize(TVelodraContext::FindProgram(key));
    TShaderManager::ReleaseShaderPair(vertex, pixel);
}
BENCHMARK(BM_ProgramCacheLookup)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunGLBenchmarks(argc, argv, [] {
        delete Bench;
        Bench = nullptr;
        TShaderManager::FreeAll();
    });
}
