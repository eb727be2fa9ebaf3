// Reading a finished 640 x 480 frame back into a bitmap (the engine's CopyToBitmap: pixel-pack
// buffer, fence, rows flipped to top-down) beside the floor measured on the same frame buffer in the
// same run: a bare glReadPixels into client memory, and a memcpy of the same bytes.
#include "GLBenchMain.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/image/Bitmap.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace velodra;

namespace {

constexpr int Width = 640;
constexpr int Height = 480;

// Holds the texture the frame is drawn into and a context rendering into it; the texture is made
// first because the context is created from it, and the frame is cleared once so every benchmark
// reads the same pixels.
struct TFrame {
    std::unique_ptr<TVelodraTextureBitmap> Target;
    std::unique_ptr<TVelodraContext> Context;

    TFrame() {
        Target = std::make_unique<TVelodraTextureBitmap>(Width, Height);
        auto context = TContextManager::CreateContextFromTexture(&Target->Texture(), TMultisample::None, true);
        Context.reset(static_cast<TVelodraContext*>(context.release()));
        Context->BeginSceneRendering();
        Context->Clear(TClearTargets{TClearTarget::Color, TClearTarget::Depth}, 0xFF336699u, 1.0f, 0);
        Context->EndSceneRendering();
        // Waits for the clear to finish, so that its cost never falls inside a timed read.
        glFinish();
    }
};

TFrame& Frame() {
    // Built on the first call and shared by both GL benchmarks, so setup stays outside their timed
    // loops.
    static TFrame frame;
    return frame;
}

void EngineCopyToBitmap(benchmark::State& state) {
    TFrame& f = Frame();
    TBitmap bitmap(Width, Height);
    for (auto _ : state) {
        if (!f.Context->CopyToBitmap(bitmap, TRect{0, 0, Width, Height})) state.SkipWithError("read-back failed");
        benchmark::DoNotOptimize(bitmap.Bytes().data());
    }
    // Each iteration counts 640 * 480 * 4 = 1 228 800 bytes, the same as the bare read and the
    // memcpy.
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}

void BareReadPixels(benchmark::State& state) {
    TFrame& f = Frame();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Width) * Height * 4);
    // Reads the context's own frame buffer directly, with no pack buffer, fence or row flip: the
    // floor for CopyToBitmap.
    glBindFramebuffer(GL_FRAMEBUFFER, f.Context->DefaultFrameBuffer()->Handle());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    for (auto _ : state) {
        glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    // Unbinds afterwards so this frame buffer is not left bound for later benchmarks.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}

void Memcpy(benchmark::State& state) {
    // The source is filled with 7 so its pages are written before timing.
    std::vector<std::uint8_t> from(static_cast<std::size_t>(Width) * Height * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}

} // namespace

BENCHMARK(EngineCopyToBitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareReadPixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Releases the context before the texture it renders into, the reverse of creation.
    return bench::RunGLBenchmarks(argc, argv, [] {
        Frame().Context.reset();
        Frame().Target.reset();
    });
}
