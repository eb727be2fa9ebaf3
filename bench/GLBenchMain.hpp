#pragma once
// The main of a benchmark that renders: the OpenGL context class is registered as a program does at
// start, the benchmarks run on the shared context, and what they made on it is released before the
// registration is undone (which destroys the context).
#include "context/ContextGLESWindows.hpp"
#include "platform/sys/MainThread.hpp"

#include <benchmark/benchmark.h>

#include <functional>
#include <thread>

namespace velodra::bench {

inline int RunGLBenchmarks(int argc, char** argv, const std::function<void()>& AReleaseGLObjects) {
    TMainThread::SetId(std::this_thread::get_id());
    RegisterContextOpenGLWindows();
    benchmark::Initialize(&argc, argv);
    if (!TVelodraContext::IsContextAvailable()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AReleaseGLObjects();
    UnregisterContextOpenGLWindows();
    return 0;
}

} // namespace velodra::bench
