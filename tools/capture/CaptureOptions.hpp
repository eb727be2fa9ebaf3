#pragma once
// The command line of velodra-capture.
#include "ModelView.hpp"

#include <optional>
#include <string>
#include <vector>

namespace velodra {

struct TCaptureOptions {
    static constexpr double DefaultDuration = 3.0;
    // The most frames one capture renders: a day at 30 frames a second. A duration beyond it would
    // run for days, and counts beyond any integer would wrap.
    static constexpr long MaxFrames = 2'592'000;

    std::string Model;        // a model file; empty: the demonstration
    std::string OutDir = "capture";
    int Width = 640;
    int Height = 480;
    int Fps = 30;
    double Start = 0.0;
    std::optional<double> Duration; // nothing: the length of the animation that plays
    std::string Gif;          // empty: no GIF
    std::optional<long> Frames; // overrides Duration
    bool NoWrite = false;
    bool Verbose = false;     // the engine's debug log on stderr
    // Nothing: the view's own (mid-grey for a model file, the demonstration's white sky).
    std::optional<TViewBackground> Background;
    // The model's camera to look through (0-based); nothing: the framed view. Needs --model.
    std::optional<int> Camera;

    // Frames to render: Frames when given, else the duration x Fps (rounded up). Without a duration
    // of its own it is AAnimationLength, or DefaultDuration when that is 0 (nothing plays). An
    // animation longer than MaxFrames allow is cut there (FramesCut tells).
    long FrameCount(double AAnimationLength) const;
    bool FramesCut(double AAnimationLength) const;
    // The animation time frame AIndex shows.
    double TimeOf(long AIndex) const { return Start + static_cast<double>(AIndex) / Fps; }
};

// The options, or the reason the arguments are wrong (AError).
std::optional<TCaptureOptions> ParseCaptureOptions(const std::vector<std::string>& AArguments, std::string& AError);

extern const char* const CaptureUsage;

} // namespace velodra
