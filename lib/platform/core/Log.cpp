#include "platform/core/Log.hpp"

#include <cstdio>
#include <memory>
#include <mutex>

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

void WriteToStderr(std::string_view ALine) {
    std::fwrite(ALine.data(), 1, ALine.size(), stderr);
    std::fputc('\n', stderr);
}

// Set while this thread runs the sink: a sink that logs goes to stderr instead of deadlocking.
thread_local bool InsideSink = false;

} // namespace

void DebugLog(std::string_view ALine) {
    if (InsideSink) {
        WriteToStderr(ALine);
        return;
    }
    std::lock_guard lock(LogMutex());
    TLogSink& sink = CurrentSink();
    if (!sink) {
        WriteToStderr(ALine);
        return;
    }
    // Logging never fails its caller: a line the sink cannot take goes to stderr.
    InsideSink = true;
    try {
        sink(std::string(ALine));
    } catch (...) {
        WriteToStderr(ALine);
    }
    InsideSink = false;
}

TLogSink SetDebugLogSink(TLogSink ASink) {
    std::lock_guard lock(LogMutex());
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
