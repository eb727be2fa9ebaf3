#include "platform/core/Log.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include <string>
#include <thread>
#include <vector>

using namespace velodra;

namespace {

TEST(Log, CaptureCollectsWholeLinesFromSeveralThreads) {
    constexpr int Threads = 4, LinesPerThread = 200;
    TLogCapture log;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < LinesPerThread; ++i) {
                DebugLog("<NOTICE> writer " + std::to_string(t) + " line " + std::to_string(i));
            }
        });
    }
    for (auto& w : writers) w.join();

    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Threads * LinesPerThread));
    // Every line arrives whole, and each writer's lines keep their order.
    std::vector<int> next(Threads, 0);
    for (const auto& line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "<NOTICE> writer %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < Threads) << line;
        EXPECT_EQ(i, next[t]++) << line;
        EXPECT_EQ(line, "<NOTICE> writer " + std::to_string(t) + " line " + std::to_string(i));
    }
    EXPECT_TRUE(log.Contains("writer 3 line 199"));
    EXPECT_FALSE(log.Contains("writer 4"));
}

TEST(Log, NestedCapturesRestoreTheOuterOne) {
    TLogCapture outer;
    DebugLog("before");
    {
        TLogCapture inner;
        DebugLog("inside");
        EXPECT_EQ(inner.Lines(), std::vector<std::string>{"inside"});
    }
    DebugLog("after");
    EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"before", "after"}));
}

TEST(Log, SinkReceivesEachLineAsGiven) {
    std::vector<std::string> seen;
    TLogSink previous = SetDebugLogSink([&](const std::string& line) { seen.push_back(line); });
    DebugLog("[Context Exception]: lost");
    DebugLog("");
    SetDebugLogSink(std::move(previous));
    EXPECT_EQ(seen, (std::vector<std::string>{"[Context Exception]: lost", ""}));
}

TEST(Log, ASinkThatThrowsOrLogsNeverFailsTheCaller) {
    std::vector<std::string> seen;
    TLogSink previous = SetDebugLogSink([&](const std::string& line) {
        if (line == "reject") throw std::runtime_error("sink full");
        if (line == "echo") DebugLog("nested line from the sink"); // goes to stderr, no deadlock
        seen.push_back(line);
    });
    EXPECT_NO_THROW(DebugLog("reject"));
    DebugLog("echo");
    DebugLog("after");
    SetDebugLogSink(std::move(previous));
    EXPECT_EQ(seen, (std::vector<std::string>{"echo", "after"}));
}

} // namespace
