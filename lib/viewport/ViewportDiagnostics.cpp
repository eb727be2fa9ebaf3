/*
 * Gathers per-tick timings into a half-second window and turns the stored statistics into overlay
 * text. AddFrame adds each tick to running totals and to the window; once the window holds at
 * least 0.5 s, it derives the average and the rates and empties the window. These values therefore
 * change only at window boundaries. Text reads every field, including the render figures that
 * other code writes into the struct.
 */
#include "viewport/ViewportDiagnostics.hpp"

#include "platform/core/Format.hpp"

namespace velodra {

namespace {
constexpr double MeasuringWindow = 0.5;
}

void TViewportDiagnostics::AddFrame(double ASeconds, bool ARendered) {
    ++TotalFrames;
    TotalFrameTime += ASeconds;
    WindowTime += ASeconds;
    ++WindowTicks;
    if (ARendered) ++WindowFrames;
    // Example: four ticks of 0.125 s, three of them rendered, close the window at exactly 0.5 s,
    // giving a 125 ms average, 8 ticks per second and 6 frames per second.
    if (WindowTime < MeasuringWindow) return;
    AverageFrameTime = WindowTime / WindowTicks;
    TicksPerSecond = static_cast<float>(WindowTicks / WindowTime);
    FramesPerSecond = static_cast<float>(WindowFrames / WindowTime);
    WindowTime = 0;
    WindowTicks = 0;
    WindowFrames = 0;
}

std::string TViewportDiagnostics::Text() const {
    std::string text = Format("TotalFrames: %d\n", TotalFrames);
    text += Format("TotalFrameTime: %n s\n", TotalFrameTime);
    text += Format("AverageFrameTime: %n ms\n", AverageFrameTime * 1000.0);
    text += Format("TicksPerSecond: %n\n", static_cast<double>(TicksPerSecond));
    text += Format("FramesPerSecond: %n\n", static_cast<double>(FramesPerSecond));
    text += Format("DrawCalls: %d\nInstances: %d\nVertices: %d\nIndices: %d\n", Draws.DrawCalls, Draws.Instances,
                   Draws.Vertices, Draws.Indices);
    text += Format("RenderPasses: %d\n", RenderPasses);
    text += Format("RenderingList: %d\nRenderedObjects: %d\n", RenderingListSize, RenderedObjects);
    text += Format("PaintTime: %n ms\nPaintCycles: %d\nPaintRate: %n\n", PaintTime * 1000.0, PaintCycles,
                   static_cast<double>(PaintRate));
    text += Format("DisplayRefreshRate: %d", DisplayRefreshRate);
    return text;
}

} // namespace velodra
