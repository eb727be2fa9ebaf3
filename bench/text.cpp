// The viewport's diagnostics overlay: sixteen lines of frame statistics drawn with FillText on a
// 640 x 480 headless canvas, beside the floor of any text drawing, a bitmap of the same size already
// rasterised and drawn one to one in the same run. Counters: the time per overlay of each, the ratio
// text / bitmap (target at most 4: laying out and rasterising the glyphs is the rest) and the share of
// a 60 Hz frame the overlay takes (target at most 1 %).
#include "platform/image/Bitmap.hpp"
#include "platform/ui/BitmapCanvas.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace velodra;

namespace {

std::string OverlayText() {
    std::string text;
    for (int line = 0; line < 16; ++line) {
        text += "FramesPerSecond: " + std::to_string(60 + line) + ".00 (average 16.67 ms, max 21.30 ms)\n";
    }
    return text;
}

template <typename TDraw>
double SecondsPerCall(TBitmapCanvas& ACanvas, int ACalls, TDraw&& ADraw) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ACalls; ++i) {
        ACanvas.BeginScene();
        ADraw();
        ACanvas.EndScene();
    }
    benchmark::DoNotOptimize(ACanvas.Bitmap().GetPixel(10, 10));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / ACalls;
}

void TextBesideBitmap(benchmark::State& state) {
    const std::string text = OverlayText();
    TBitmapCanvas canvas(640, 480);
    const TTextExtent extent = canvas.TextExtent(text);
    const TRectF box(8, 8, 8.0f + static_cast<float>(extent.Width), 8.0f + static_cast<float>(extent.Height));
    TBitmap rasterised(extent.Width, extent.Height);
    RasterizeText(text, TAlphaColors::White, 0, 0, rasterised);
    constexpr int Calls = 200;
    double textSeconds = 0.0;
    double bitmapSeconds = 0.0;
    for (auto _ : state) {
        textSeconds += SecondsPerCall(canvas, Calls, [&] { canvas.FillText(box, text, TAlphaColors::White, 1.0f); });
        bitmapSeconds += SecondsPerCall(canvas, Calls, [&] {
            canvas.DrawBitmap(rasterised, {0, 0, box.Width(), box.Height()}, box, 1.0f);
        });
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["text_us_per_overlay"] = textSeconds / runs * 1e6;
    state.counters["bitmap_us_per_overlay"] = bitmapSeconds / runs * 1e6;
    state.counters["ratio"] = textSeconds / bitmapSeconds;
    state.counters["ratio_target"] = 4.0;
    state.counters["frame_share_pct"] = textSeconds / runs / (1.0 / 60.0) * 100.0;
    state.counters["frame_share_target_pct"] = 1.0;
}

} // namespace

BENCHMARK(TextBesideBitmap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
