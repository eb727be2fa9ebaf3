// The frame timer at 60 frames per second (an interval of 1000 div 60 = 16 ms), each tick handed
// synchronously to this (the main) thread as the viewport has it. Reported per timer:
//   jitter_mean_ms, jitter_p99_ms, jitter_max_ms
//                                  how far the intervals seen on the main thread stray from 16 ms
//                                  (the maximum is one interval: on a shared machine, mostly load);
//   cpu_per_s                      CPU time of the timer's thread per second of wall time (1 = a
//                                  whole core), beside cpu_limit, the most a frame timer may take;
//   cpu_vs_limit                   cpu_per_s / cpu_limit: above 1 the timer costs too much.
// The peer is the timer as it was, polling the stopwatch with yields through the whole interval.
#include "platform/sys/MainThread.hpp"
#include "platform/sys/Stopwatch.hpp"
#include "utils/Timer.hpp"

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

using namespace velodra;

namespace {

constexpr int IntervalMs = 1000 / 60;
constexpr double CpuLimit = 0.05;
constexpr auto RunFor = std::chrono::seconds(4);

// The CPU clock of the thread that captured it, readable from any thread while that one lives.
class TThreadCpuClock {
public:
    void Capture() {
        clockid_t id;
        if (pthread_getcpuclockid(pthread_self(), &id) != 0) return;
        FId = id;
        FReady = true;
    }
    bool Ready() const { return FReady.load(); }
    double Seconds() const {
        timespec ts{};
        clock_gettime(FId, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

private:
    clockid_t FId{};
    std::atomic<bool> FReady{false};
};

class TMeasuredTimer : public TVelodraTimer {
public:
    explicit TMeasuredTimer(std::function<void()> ATick) {
        SetInterval(IntervalMs);
        SetOnTimer([tick = std::move(ATick)](TVelodraTimer*) { tick(); });
    }
    ~TMeasuredTimer() override { TerminateAndWait(); }
    void Start() { SetActive(true); }
    TThreadCpuClock Cpu;

protected:
    void Execute() override {
        Cpu.Capture();
        TVelodraTimer::Execute();
    }
};

// The peer: the same hand-over, but the stopwatch is polled with yields through the whole interval.
class TPollingTimer : public TThread {
public:
    explicit TPollingTimer(std::function<void()> ATick) : FTick(std::move(ATick)) {}
    ~TPollingTimer() override { TerminateAndWait(); }
    void Start() { Resume(); }
    TThreadCpuClock Cpu;

protected:
    void Execute() override {
        Cpu.Capture();
        TStopwatch cadencer = TStopwatch::StartNew();
        while (!Terminated()) {
            if (cadencer.ElapsedMilliseconds() >= IntervalMs) {
                cadencer.Restart();
                Synchronize(FTick);
            }
            Yield();
        }
    }

private:
    std::function<void()> FTick;
};

void PumpUntil(std::chrono::steady_clock::time_point AEnd) {
    while (std::chrono::steady_clock::now() < AEnd) TMainThread::CheckSynchronize(std::chrono::milliseconds(1));
}

template <class TTimerUnderTest>
void Measure(benchmark::State& state) {
    TMainThread::SetId(std::this_thread::get_id());
    std::vector<std::int64_t> stamps;
    double cpuSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        stamps.clear();
        TTimerUnderTest timer([&] { stamps.push_back(TStopwatch::GetTimeStamp()); });
        timer.Start();
        // The first second lets the timer settle (and its wake margin adapt) before measuring.
        PumpUntil(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        if (!timer.Cpu.Ready()) {
            state.SkipWithError("the timer thread's CPU clock is not readable");
            return;
        }
        stamps.clear();
        const double cpuStart = timer.Cpu.Seconds();
        const std::int64_t wallStart = TStopwatch::GetTimeStamp();
        PumpUntil(std::chrono::steady_clock::now() + RunFor);
        cpuSeconds = timer.Cpu.Seconds() - cpuStart;
        wallSeconds = static_cast<double>(TStopwatch::GetTimeStamp() - wallStart) / TStopwatch::TicksPerSecond;
    }
    if (stamps.size() < 2) {
        state.SkipWithError("the timer did not tick");
        return;
    }
    std::vector<double> deviations;
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        const double intervalMs = static_cast<double>(stamps[i] - stamps[i - 1]) / TStopwatch::TicksPerMillisecond;
        deviations.push_back(std::abs(intervalMs - IntervalMs));
    }
    std::sort(deviations.begin(), deviations.end());
    double sum = 0;
    for (const double d : deviations) sum += d;
    const double cpuPerSecond = cpuSeconds / wallSeconds;
    state.counters["ticks"] = static_cast<double>(stamps.size());
    state.counters["jitter_mean_ms"] = sum / static_cast<double>(deviations.size());
    state.counters["jitter_p99_ms"] = deviations[deviations.size() * 99 / 100];
    state.counters["jitter_max_ms"] = deviations.back();
    state.counters["cpu_per_s"] = cpuPerSecond;
    state.counters["cpu_limit"] = CpuLimit;
    state.counters["cpu_vs_limit"] = cpuPerSecond / CpuLimit;
}

void FrameTimer(benchmark::State& state) { Measure<TMeasuredTimer>(state); }
void PollingPeer(benchmark::State& state) { Measure<TPollingTimer>(state); }

} // namespace

BENCHMARK(FrameTimer)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PollingPeer)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
