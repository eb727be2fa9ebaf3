#include "CaptureOptions.hpp"

#include <charconv>
#include <cmath>

namespace velodra {

const char* const CaptureUsage =
    "usage: velodra-capture [--model FILE] [--out DIR] [--width W] [--height H] [--fps N] [--start SECONDS]\n"
    "                       [--duration SECONDS] [--gif FILE] [--frames N] [--no-write]\n"
    "Renders the model of FILE framed by the camera, or without --model the demonstration in the current\n"
    "folder (which holds brick-c.jpg), headless; frame i shows the scene at animation time START + i / N\n"
    "and is written to DIR/frame-00000.png, ... The duration is the animation's length unless given.\n";

long TCaptureOptions::FrameCount(double AAnimationLength) const {
    if (Frames) return *Frames;
    const double duration = Duration ? *Duration : AAnimationLength > 0 ? AAnimationLength : DefaultDuration;
    return static_cast<long>(std::ceil(duration * Fps - 1e-9));
}

namespace {

template <typename T> bool ParseNumber(const std::string& AText, T& AValue) {
    const char* end = AText.data() + AText.size();
    const auto result = std::from_chars(AText.data(), end, AValue);
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace

std::optional<TCaptureOptions> ParseCaptureOptions(const std::vector<std::string>& AArguments, std::string& AError) {
    TCaptureOptions options;
    for (std::size_t i = 0; i < AArguments.size(); ++i) {
        const std::string& name = AArguments[i];
        if (name == "--no-write") {
            options.NoWrite = true;
            continue;
        }
        if (i + 1 >= AArguments.size()) {
            AError = name.rfind("--", 0) == 0 ? name + " needs a value" : "unexpected argument " + name;
            return std::nullopt;
        }
        const std::string& value = AArguments[++i];
        bool ok = true;
        if (name == "--model") {
            options.Model = value;
            ok = !value.empty();
        }
        else if (name == "--out") options.OutDir = value;
        else if (name == "--gif") options.Gif = value;
        else if (name == "--width") ok = ParseNumber(value, options.Width) && options.Width > 0 && options.Width <= 16384;
        else if (name == "--height") ok = ParseNumber(value, options.Height) && options.Height > 0 && options.Height <= 16384;
        else if (name == "--fps") ok = ParseNumber(value, options.Fps) && options.Fps > 0 && options.Fps <= 1000;
        else if (name == "--start") ok = ParseNumber(value, options.Start) && std::isfinite(options.Start) && options.Start >= 0;
        else if (name == "--duration") {
            double duration = 0;
            ok = ParseNumber(value, duration) && std::isfinite(duration) && duration >= 0;
            options.Duration = duration;
        }
        else if (name == "--frames") {
            long frames = 0;
            ok = ParseNumber(value, frames) && frames >= 0;
            options.Frames = frames;
        } else {
            AError = "unknown option " + name;
            return std::nullopt;
        }
        if (!ok) {
            AError = "invalid value \"" + value + "\" for " + name;
            return std::nullopt;
        }
    }
    if (options.NoWrite && !options.Gif.empty()) {
        AError = "--gif writes a file: it cannot go with --no-write";
        return std::nullopt;
    }
    return options;
}

} // namespace velodra
