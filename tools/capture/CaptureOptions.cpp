/*
 * Turns velodra-capture's argument list into TCaptureOptions and works out how many frames a
 * capture renders. ParseCaptureOptions reads an option name and, except for the two flags, the
 * value after it, checking each value's range as it goes. Once every argument is read, it checks
 * the rules that join options: the duration limit at the final rate, --camera needing --model, and
 * --gif excluding --no-write. FrameCount and FramesCut share FramesOf and DurationOf, so the count
 * and the cut report always agree.
 */
#include "CaptureOptions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velodra {

const char* const CaptureUsage =
    "usage: velodra-capture [--model FILE] [--out DIR] [--width W] [--height H] [--fps N] [--start SECONDS]\n"
    "                       [--duration SECONDS] [--gif FILE] [--frames N] [--camera N]\n"
    "                       [--background white|sky|#RRGGBB] [--no-write] [--verbose]\n"
    "Renders the model of FILE framed by the camera (or through the file's camera N, counted from 0),\n"
    "against mid-grey unless --background says otherwise, or without --model the demonstration in the\n"
    "current folder (which holds brick-c.jpg), headless; frame i shows the scene at animation time\n"
    "START + i / N and is written to DIR/frame-00000.png, ... The duration is the animation's length\n"
    "unless given.\n"
    "A capture has at most 2592000 frames (a day at 30 frames a second). --verbose shows the engine's\n"
    "debug log; without it only warnings and errors (or the level VELODRA_LOG names).\n"
    "Exit status: 0 success, 1 something could not be loaded, rendered or written, 2 wrong usage.\n";

namespace {

// Frames that ASeconds make at AFps, rounded up; as a double, so that any duration fits.
double FramesOf(double ASeconds, int AFps) { return std::ceil(ASeconds * AFps - 1e-9); }

// A given duration wins even when it is 0. Otherwise a positive animation length is used, and
// DefaultDuration when nothing plays, e.g. length 0 gives 3 seconds.
double DurationOf(const TCaptureOptions& AOptions, double AAnimationLength) {
    if (AOptions.Duration) return *AOptions.Duration;
    return AAnimationLength > 0 ? AAnimationLength : TCaptureOptions::DefaultDuration;
}

// The whole text must be consumed, so "12x", " 12" and the empty string fail; from_chars also
// rejects a leading '+', and for doubles it accepts "inf" and "nan", which the callers rule out
// with isfinite.
template <typename T> bool ParseNumber(const std::string& AText, T& AValue) {
    const char* end = AText.data() + AText.size();
    const auto result = std::from_chars(AText.data(), end, AValue);
    return result.ec == std::errc() && result.ptr == end;
}

// Every name except --no-write and --verbose takes the next argument as its value.
bool IsKnownOption(const std::string& AName) {
    static const char* const known[] = {"--model",  "--out",    "--gif",        "--width",    "--height",
                                        "--fps",    "--start",  "--duration",   "--frames",   "--camera",
                                        "--background", "--no-write", "--verbose"};
    return std::find(std::begin(known), std::end(known), AName) != std::end(known);
}

static_assert(TCaptureOptions::MaxFrames == 2'592'000, "the usage text and FrameLimitText name the limit");
const char* const FrameLimitText = "a capture has at most 2592000 frames (a day at 30 frames a second)";

} // namespace

// FramesOf subtracts 1e-9 before rounding up so that float noise does not add a frame: 0.1 s at 30
// fps is 3.0000000000000004, which gives 3, not 4.
long TCaptureOptions::FrameCount(double AAnimationLength) const {
    if (Frames) return *Frames;
    // Parsing keeps a duration of its own within MaxFrames; only an animation's length is cut here.
    const double frames = FramesOf(DurationOf(*this, AAnimationLength), Fps);
    // The comparison is made on the double before the conversion to long, so a huge animation
    // length cannot overflow.
    return frames > static_cast<double>(MaxFrames) ? MaxFrames : static_cast<long>(frames);
}

// True only when the count comes from a duration and that duration, at Fps, exceeds MaxFrames.
bool TCaptureOptions::FramesCut(double AAnimationLength) const {
    return !Frames && FramesOf(DurationOf(*this, AAnimationLength), Fps) > static_cast<double>(MaxFrames);
}

std::optional<TCaptureOptions> ParseCaptureOptions(const std::vector<std::string>& AArguments, std::string& AError) {
    TCaptureOptions options;
    std::string durationText;
    for (std::size_t i = 0; i < AArguments.size(); ++i) {
        const std::string& name = AArguments[i];
        if (!IsKnownOption(name)) {
            // rfind from position 0 is a starts-with test: "--foo" is an unknown option, and "foo"
            // is a stray argument.
            AError = name.rfind("--", 0) == 0 ? "unknown option " + name : "unexpected argument " + name;
            return std::nullopt;
        }
        if (name == "--no-write" || name == "--verbose") {
            (name == "--no-write" ? options.NoWrite : options.Verbose) = true;
            continue;
        }
        if (i + 1 >= AArguments.size()) {
            AError = name + " needs a value";
            return std::nullopt;
        }
        // The pre-increment consumes the value, so the loop moves on to the next option name.
        const std::string& value = AArguments[++i];
        bool ok = true;
        if (name == "--model") {
            options.Model = value;
            ok = !value.empty();
        } else if (name == "--out") {
            options.OutDir = value;
            ok = !value.empty();
        } else if (name == "--gif") {
            options.Gif = value;
            ok = !value.empty();
        }
        else if (name == "--width") ok = ParseNumber(value, options.Width) && options.Width > 0 && options.Width <= 16384;
        else if (name == "--height") ok = ParseNumber(value, options.Height) && options.Height > 0 && options.Height <= 16384;
        else if (name == "--fps") ok = ParseNumber(value, options.Fps) && options.Fps > 0 && options.Fps <= 1000;
        else if (name == "--start") ok = ParseNumber(value, options.Start) && std::isfinite(options.Start) && options.Start >= 0;
        else if (name == "--duration") {
            // durationText keeps the user's own spelling for the limit message that is checked
            // after the loop.
            double duration = 0;
            ok = ParseNumber(value, duration) && std::isfinite(duration) && duration >= 0;
            options.Duration = duration;
            durationText = value;
        } else if (name == "--frames") {
            long frames = 0;
            ok = ParseNumber(value, frames) && frames >= 0;
            options.Frames = frames;
            // An explicit count over the limit gets its own message instead of the generic
            // invalid-value one.
            if (ok && frames > TCaptureOptions::MaxFrames) {
                AError = "--frames " + value + ": " + FrameLimitText;
                return std::nullopt;
            }
        } else if (name == "--camera") {
            int camera = 0;
            ok = ParseNumber(value, camera) && camera >= 0;
            options.Camera = camera;
        } else if (name == "--background") {
            options.Background = TViewBackground::Parse(value);
            // Parse gives nothing for an unaccepted value, and the message lists what it takes.
            if (!options.Background) {
                AError = "invalid value \"" + value + "\" for --background (" + TViewBackground::Accepted + ")";
                return std::nullopt;
            }
        }
        // A value that failed its parse or range check stops parsing at the first bad option.
        if (!ok) {
            AError = "invalid value \"" + value + "\" for " + name;
            if (name == "--camera") AError += " (a camera's number, from 0)";
            return std::nullopt;
        }
    }
    // Checked once the rate is known, whichever option came first.
    if (options.Duration && !options.Frames &&
        FramesOf(*options.Duration, options.Fps) > static_cast<double>(TCaptureOptions::MaxFrames)) {
        // For example, --duration 100000 at 30 fps gives 3000000 frames and is rejected; the same
        // duration with --frames set is not checked, because Frames overrides it.
        AError = "--duration " + durationText + " at " + std::to_string(options.Fps) + " frames a second: " + FrameLimitText;
        return std::nullopt;
    }
    // Camera is set whenever --camera parsed, even with 0, so any --camera without a model is
    // refused.
    if (options.Camera && options.Model.empty()) {
        AError = "--camera looks through a camera of the model file: it needs --model";
        return std::nullopt;
    }
    if (options.NoWrite && !options.Gif.empty()) {
        AError = "--gif writes a file: it cannot go with --no-write";
        return std::nullopt;
    }
    return options;
}

} // namespace velodra
