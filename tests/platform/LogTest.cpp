/*
 * Tests the debug log: TLogCapture collects whole lines in each thread's order, nested captures
 * hand logging back to the outer one, a sink set with SetDebugLogSink gets every line and can
 * throw or log without harming the caller, and the stderr level filters what reaches descriptor 2
 * while sinks still get every line. Each test that replaces the sink, the stderr level or
 * VELODRA_LOG keeps the old value first and restores it at the end, so later tests start from the
 * same settings. The Stderr helper points descriptor 2 at a temporary file while a body runs and
 * returns what the body wrote.
 */
#include "platform/core/Log.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

using namespace velodra;

namespace {

TEST(Log, CaptureCollectsWholeLinesFromSeveralThreads) {
    // 4 writers of 200 lines each make 800 lines, enough interleaving for torn or lost lines to
    // show.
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

    // Lines() is read once, after every writer has joined, so nothing can still be adding to it.
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Threads * LinesPerThread));
    // Every line arrives whole, and each writer's lines keep their order.
    std::vector<int> next(Threads, 0);
    for (const auto& line : lines) {
        int t = -1, i = -1;
        // A line broken up by another writer's text would not match both numbers and would stop
        // the test here.
        ASSERT_EQ(std::sscanf(line.c_str(), "<NOTICE> writer %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < Threads) << line;
        EXPECT_EQ(i, next[t]++) << line;
        // Rebuilding the exact text catches extra characters after the second number, which sscanf
        // would accept.
        EXPECT_EQ(line, "<NOTICE> writer " + std::to_string(t) + " line " + std::to_string(i));
    }
    EXPECT_TRUE(log.Contains("writer 3 line 199"));
    // Writers are numbered 0 to 3, so no line may name writer 4.
    EXPECT_FALSE(log.Contains("writer 4"));
}

TEST(Log, NestedCapturesRestoreTheOuterOne) {
    TLogCapture outer;
    DebugLog("before");
    {
        TLogCapture inner;
        DebugLog("inside");
        // The inner capture holds only what was logged while it existed.
        EXPECT_EQ(inner.Lines(), std::vector<std::string>{"inside"});
    }
    DebugLog("after");
    // Once inner is destroyed, lines go to outer again, and outer never saw "inside".
    EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"before", "after"}));
}

TEST(Log, SinkReceivesEachLineAsGiven) {
    std::vector<std::string> seen;
    // SetDebugLogSink returns the sink it replaces; this lambda refers to seen, so the old sink is
    // put back before seen goes out of scope.
    TLogSink previous = SetDebugLogSink([&](const std::string& line) { seen.push_back(line); });
    DebugLog("[Context Exception]: lost");
    // An empty line reaches the sink as well; it is not dropped.
    DebugLog("");
    SetDebugLogSink(std::move(previous));
    EXPECT_EQ(seen, (std::vector<std::string>{"[Context Exception]: lost", ""}));
}

TEST(Log, ASinkThatThrowsOrLogsNeverFailsTheCaller) {
    std::vector<std::string> seen;
    TLogSink previous = SetDebugLogSink([&](const std::string& line) {
        // Throwing before push_back keeps "reject" out of seen, and DebugLog must swallow the
        // exception.
        if (line == "reject") throw std::runtime_error("sink full");
        if (line == "echo") DebugLog("nested line from the sink"); // goes to stderr, no deadlock
        seen.push_back(line);
    });
    EXPECT_NO_THROW(DebugLog("reject"));
    DebugLog("echo");
    DebugLog("after");
    SetDebugLogSink(std::move(previous));
    // The nested line is absent because it never came back into this sink.
    EXPECT_EQ(seen, (std::vector<std::string>{"echo", "after"}));
}

// What ABody writes on stderr (file descriptor 2), through a temporary file.
template <typename TBody> std::string Stderr(TBody ABody) {
    // mkstemp replaces the XXXXXX in place and opens the file, so name holds the real path
    // afterwards.
    char name[] = "/tmp/velodra-log-XXXXXX";
    const int file = mkstemp(name);
    // Flushing first keeps text already buffered for stderr out of the file.
    std::fflush(stderr);
    // dup keeps the real descriptor 2 so that it can be put back after the body.
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    ABody();
    // Flush again so whatever the body buffered lands in the file before descriptor 2 is switched
    // back.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    // The file is read back by its path only after both descriptors are closed, then deleted.
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(name);
    return text.str();
}

// Programs show warnings and errors, all of the log when asked; a sink (a test's) still gets it all.
TEST(Log, StderrShowsTheLinesAtItsLevelAndASinkGetsEveryLine) {
    const TLogLevel previous = StderrLogLevel();
    const auto logEachLevel = [] {
        DebugLog("a debug line");
        DebugLog(TLogLevel::Warning, "<WARNING> a warning");
        DebugLog(TLogLevel::Error, "<ERROR> an error");
    };
    // Each case sets one level and expects only the lines at or above it; Off lets nothing
    // through.
    const struct {
        TLogLevel Level;
        const char* Expected;
    } cases[] = {
        {TLogLevel::Debug, "a debug line\n<WARNING> a warning\n<ERROR> an error\n"},
        {TLogLevel::Warning, "<WARNING> a warning\n<ERROR> an error\n"},
        {TLogLevel::Error, "<ERROR> an error\n"},
        {TLogLevel::Off, ""},
    };
    for (const auto& c : cases) {
        SetStderrLogLevel(c.Level);
        EXPECT_EQ(Stderr(logEachLevel), c.Expected) << static_cast<int>(c.Level);
    }
    // With stderr Off, the capture still gets all three lines: a sink's view does not depend on
    // the stderr level.
    SetStderrLogLevel(TLogLevel::Off);
    TLogCapture capture;
    EXPECT_EQ(Stderr(logEachLevel), "");
    EXPECT_EQ(capture.Lines().size(), 3u);
    SetStderrLogLevel(previous);
}

TEST(Log, AProgramsLevelComesFromVerboseOrTheEnvironment) {
    const TLogLevel previous = StderrLogLevel();
    // The value is copied into saved because setenv and unsetenv below may invalidate the pointer
    // getenv returned.
    const char* before = std::getenv("VELODRA_LOG");
    const std::string saved = before ? before : "";
    // Per the cases: unset gives Warning, or Debug with Verbose; the value's case is ignored
    // ("DEBUG", "error"); Verbose overrides the variable ("off" still gives Debug); an unknown
    // value falls back to Warning.
    const struct {
        const char* Environment; // nullptr: not set
        bool Verbose;
        TLogLevel Expected;
    } cases[] = {
        {nullptr, false, TLogLevel::Warning}, {nullptr, true, TLogLevel::Debug},
        {"DEBUG", false, TLogLevel::Debug},   {"error", false, TLogLevel::Error},
        {"off", true, TLogLevel::Debug},      {"loud", false, TLogLevel::Warning},
    };
    for (const auto& c : cases) {
        if (c.Environment) setenv("VELODRA_LOG", c.Environment, 1);
        else unsetenv("VELODRA_LOG");
        // ConfigureProgramLog runs inside Stderr so its message about an unknown value can be
        // checked below.
        const std::string said = Stderr([&] { ConfigureProgramLog(c.Verbose); });
        EXPECT_EQ(StderrLogLevel(), c.Expected) << (c.Environment ? c.Environment : "(unset)") << " " << c.Verbose;
        // An unknown level is named, once, rather than ignored in silence.
        EXPECT_EQ(said.find("VELODRA_LOG=\"loud\"") != std::string::npos, c.Environment && std::string(c.Environment) == "loud") << said;
    }
    // Puts the variable back as it was found, unsetting it if it was absent.
    if (before) setenv("VELODRA_LOG", saved.c_str(), 1);
    else unsetenv("VELODRA_LOG");
    SetStderrLogLevel(previous);
}

} // namespace
