// velodra-capture: the demonstration, or the model of a file, rendered headless into numbered PNG
// frames (and optionally an animated GIF), with the animation on a clock that moves exactly one
// frame at a time.
#include "CaptureOptions.hpp"
#include "GifWriter.hpp"
#include "ModelCapture.hpp"

#include "MainForm.hpp"
#include "ModelProgram.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Log.hpp"
#include "platform/image/Bitmap.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

using namespace velodra;

namespace {

std::string FrameName(const std::string& ADir, long AIndex) {
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05ld.png", AIndex);
    return (std::filesystem::path(ADir) / name).string();
}

// What --camera asks of a model with ACount cameras, when it does not have that one.
std::string NoSuchCamera(const TCaptureOptions& AOptions, int ACount) {
    const std::string has = ACount == 0   ? "has no cameras"
                            : ACount == 1 ? "has 1 camera (number 0)"
                                          : "has " + std::to_string(ACount) + " cameras (0 to " + std::to_string(ACount - 1) + ")";
    return "--camera " + std::to_string(*AOptions.Camera) + ": \"" + AOptions.Model + "\" " + has;
}

int Capture(const TCaptureOptions& AOptions) {
    TModelProgram program;
    TModelView view = AOptions.Model.empty() ? TModelView::Demonstration() : TModelView::OfFile(AOptions.Model);
    if (AOptions.Background) view.Background = AOptions.Background;
    TModelCapture capture(AOptions.Width, AOptions.Height, std::move(view));
    if (AOptions.Camera && !capture.Form().LookThroughCamera(*AOptions.Camera)) {
        // A camera the file does not have is wrong usage, found once the file is read.
        std::fprintf(stderr, "velodra-capture: %s\n%s", NoSuchCamera(AOptions, capture.Form().FileCameras().Count()).c_str(),
                     CaptureUsage);
        return 2;
    }
    if (!AOptions.NoWrite) std::filesystem::create_directories(AOptions.OutDir);
    std::unique_ptr<TGifWriter> gif;
    if (!AOptions.Gif.empty())
        gif = std::make_unique<TGifWriter>(AOptions.Gif, AOptions.Width, AOptions.Height,
                                           std::max(1, static_cast<int>(100 / AOptions.Fps)));
    const long frames = AOptions.FrameCount(capture.AnimationLength());
    if (AOptions.FramesCut(capture.AnimationLength()))
        std::fprintf(stderr, "velodra-capture: the animation lasts %g s: only its first %ld frames are captured\n",
                     capture.AnimationLength(), frames);
    const std::size_t residentAtStart = ResidentBytes();
    std::size_t residentAfterWarmUp = residentAtStart;
    const auto started = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        const TBitmap& frame = capture.RenderAt(AOptions.TimeOf(i));
        if (i == std::min<long>(frames - 1, 100)) residentAfterWarmUp = ResidentBytes();
        if (AOptions.NoWrite) continue;
        frame.SaveToFile(FrameName(AOptions.OutDir, i));
        if (gif) gif->AddFrame(frame);
    }
    if (gif) gif->Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (AOptions.NoWrite) {
        std::printf("%ld frames in %.1f s (%.1f frames a second); resident memory %.1f MB at the start, %.1f MB after "
                    "the first frames, %.1f MB at the end\n",
                    frames, seconds, seconds > 0 ? frames / seconds : 0.0, residentAtStart / 1e6,
                    residentAfterWarmUp / 1e6, ResidentBytes() / 1e6);
    } else {
        const auto where = [](const std::string& APath) {
            return std::filesystem::weakly_canonical(std::filesystem::absolute(APath)).string();
        };
        std::printf("%ld frames written to %s%s%s\n", frames, where(AOptions.OutDir).c_str(), gif ? ", and " : "",
                    gif ? where(AOptions.Gif).c_str() : "");
    }
    return 0;
}

// A full disk or a closed pipe shows only once the buffered text is flushed: the report of a capture
// that did not arrive is a failure.
int CheckStandardOutput(int ACode) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return ACode;
    const int error = errno;
    std::fprintf(stderr, "velodra-capture: cannot write to standard output%s%s\n", error ? ": " : "",
                 error ? ErrnoText(error).c_str() : "");
    return ACode == 0 ? 1 : ACode;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    ConfigureProgramLog(options && options->Verbose);
    if (!options) {
        std::fprintf(stderr, "velodra-capture: %s\n%s", error.c_str(), CaptureUsage);
        return 2;
    }
    try {
        return CheckStandardOutput(Capture(*options));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velodra-capture: %s\n", e.what());
        return 1;
    }
}
