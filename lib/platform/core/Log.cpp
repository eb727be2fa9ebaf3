/*
 * Sends each log line either to the installed sink or to stderr, under one process-wide mutex that
 * serializes sink calls and sink replacement. The stderr threshold is an atomic. It is read from
 * VELODRA_LOG on first use and can be set later. It filters only stderr output: a sink receives
 * every line whatever its level. TLogCapture installs a collecting sink and puts the previous one
 * back when destroyed, so captures must end in reverse order of creation.
 */
#include "platform/core/Log.hpp"

#include "platform/core/Text.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace velodra {

namespace {

std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}

TLogSink& CurrentSink() {
    static TLogSink sink;
    return sink;
}

// VELODRA_LOG's level; nothing when it is unset or names no level (AText: what it says, if anything).
std::optional<TLogLevel> LevelOfEnvironment(const char** AText = nullptr) {
    const char* text = std::getenv("VELODRA_LOG");
    if (AText) *AText = text;
    return text ? ParseLogLevel(text) : std::nullopt;
}

std::atomic<TLogLevel>& Threshold() {
    // Read once, on first use; ConfigureProgramLog and SetStderrLogLevel replace it afterwards.
    static std::atomic<TLogLevel> threshold{LevelOfEnvironment().value_or(TLogLevel::Warning)};
    return threshold;
}

void WriteToStderr(TLogLevel ALevel, std::string_view ALine) {
    // Comparison follows the enum order Debug < Warning < Error < Off, so Off drops every line.
    if (ALevel < Threshold().load(std::memory_order_relaxed)) return;
    std::fwrite(ALine.data(), 1, ALine.size(), stderr);
    std::fputc('\n', stderr);
}

// Set while this thread runs the sink: a sink that logs goes to stderr instead of deadlocking.
thread_local bool InsideSink = false;

} // namespace

void DebugLog(std::string_view ALine) { DebugLog(TLogLevel::Debug, ALine); }

void DebugLog(TLogLevel ALevel, std::string_view ALine) {
    // A sink that logs re-enters here on the same thread while LogMutex is held; std::mutex is not
    // recursive, so locking again would deadlock.
    if (InsideSink) {
        WriteToStderr(ALevel, ALine);
        return;
    }
    std::lock_guard lock(LogMutex());
    TLogSink& sink = CurrentSink();
    if (!sink) {
        WriteToStderr(ALevel, ALine);
        return;
    }
    // Logging never fails its caller: a line the sink cannot take goes to stderr.
    InsideSink = true;
    try {
        // The sink runs under the lock, so sinks run one at a time and never race with
        // SetDebugLogSink.
        sink(std::string(ALine));
    } catch (...) {
        WriteToStderr(ALevel, ALine);
    }
    // Reached on both the normal and the throwing path, so later lines on this thread reach the
    // sink again.
    InsideSink = false;
}

TLogLevel StderrLogLevel() { return Threshold().load(); }

void SetStderrLogLevel(TLogLevel ALevel) { Threshold().store(ALevel); }

std::optional<TLogLevel> ParseLogLevel(std::string_view AText) {
    const std::string lower = AsciiLowerCase(AText);
    if (lower == "debug") return TLogLevel::Debug;
    if (lower == "warning") return TLogLevel::Warning;
    if (lower == "error") return TLogLevel::Error;
    if (lower == "off") return TLogLevel::Off;
    return std::nullopt;
}

void ConfigureProgramLog(bool AVerbose) {
    if (AVerbose) {
        SetStderrLogLevel(TLogLevel::Debug);
        return;
    }
    const char* text = nullptr;
    const std::optional<TLogLevel> level = LevelOfEnvironment(&text);
    // An unset variable stays silent. A set but unknown one, such as "verbose", is reported and
    // treated as Warning.
    if (text && !level)
        std::fprintf(stderr, "VELODRA_LOG=\"%s\" is not a log level (debug, warning, error, off): warnings shown\n", text);
    SetStderrLogLevel(level.value_or(TLogLevel::Warning));
}

TLogSink SetDebugLogSink(TLogSink ASink) {
    std::lock_guard lock(LogMutex());
    // Swapped under the lock, so a line being delivered never meets a half-replaced sink.
    TLogSink previous = std::move(CurrentSink());
    CurrentSink() = std::move(ASink);
    return previous;
}

struct TLogCapture::State {
    mutable std::mutex Mutex;
    std::vector<std::string> Lines;
};

TLogCapture::TLogCapture() : FState(new State) {
    State* state = FState;
    // The lambda holds the raw State pointer. The destructor restores the previous sink, under the
    // lock, before deleting State, so no line can reach freed memory.
    FPrevious = SetDebugLogSink([state](const std::string& line) {
        std::lock_guard lock(state->Mutex);
        state->Lines.push_back(line);
    });
}

TLogCapture::~TLogCapture() {
    SetDebugLogSink(std::move(FPrevious));
    delete FState;
}

std::vector<std::string> TLogCapture::Lines() const {
    std::lock_guard lock(FState->Mutex);
    // Returns a copy, so the caller can iterate while other threads keep logging.
    return FState->Lines;
}

bool TLogCapture::Contains(std::string_view AText) const {
    std::lock_guard lock(FState->Mutex);
    for (const auto& line : FState->Lines) {
        if (line.find(AText) != std::string::npos) return true;
    }
    return false;
}

} // namespace velodra
