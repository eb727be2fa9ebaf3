#pragma once
// Frame statistics of a viewport, gathered while its diagnostics are on, and their overlay text.
#include "context/Context.hpp"

#include <cstdint>
#include <string>

namespace velodra {

struct TViewportDiagnostics {
    std::int64_t TotalFrames = 0;
    double TotalFrameTime = 0;       // seconds spent in timer frames
    // The current measuring window (about half a second).
    double WindowTime = 0;
    int WindowTicks = 0;
    int WindowFrames = 0;
    double AverageFrameTime = 0;     // seconds, over the last complete window
    float TicksPerSecond = 0;
    float FramesPerSecond = 0;
    TDrawCallDiagnostics Draws;
    int RenderPasses = 0;
    int RenderingListSize = 0;
    int RenderedObjects = 0;
    double PaintTime = 0;            // seconds spent rendering, over the last window
    int PaintCycles = 0;
    float PaintRate = 0;             // render cycles per second
    int DisplayRefreshRate = 0;

    // Counts one timer frame of ASeconds (whether or not it rendered) and closes the measuring
    // window when it is full.
    void AddFrame(double ASeconds, bool ARendered);
    // The overlay: one statistic per line, starting with "TotalFrames: ".
    std::string Text() const;
};

} // namespace velodra
