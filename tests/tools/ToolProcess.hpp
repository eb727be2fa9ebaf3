#pragma once
// A command-line tool run as its users run it (StartProgram), to its end: its exit status and what
// it wrote.
#include "platform/StartProgram.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace velodra::test {

struct TToolRun {
    int Status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string Out;  // nothing when standard output went to a device
    std::string Err;
};

// Runs AProgram with AArguments in AFolder; AStdout names a device for standard output (empty: it is
// kept and returned).
inline TToolRun RunToolProcess(const std::string& AProgram, const std::vector<std::string>& AArguments,
                               const std::filesystem::path& AFolder, const std::string& AStdout = {}) {
    static std::atomic<int> runs{0};
    const std::filesystem::path capture =
        std::filesystem::temp_directory_path() /
        ("velodra-tool-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    const std::string out = AStdout.empty() ? capture.string() + ".out" : AStdout;
    const std::string err = capture.string() + ".err";
    const pid_t child = StartProgram(AProgram, AArguments, AFolder, out, err);
    TToolRun run;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    if (AStdout.empty()) run.Out = ReadWholeFile(out);
    run.Err = ReadWholeFile(err);
    std::error_code ignored;
    std::filesystem::remove(capture.string() + ".out", ignored);
    std::filesystem::remove(err, ignored);
    return run;
}

// A command line, where its standard output goes, and what the run must end with.
struct TToolCase {
    std::vector<std::string> Arguments;
    std::string Stdout; // a device, or empty
    int Status;
    std::string Message; // a text the run writes to stderr
};

// Runs every case and checks its status and message.
inline void ExpectToolCases(const std::string& AProgram, const std::filesystem::path& AFolder,
                            const std::vector<TToolCase>& ACases) {
    for (const TToolCase& c : ACases) {
        std::string line;
        for (const std::string& argument : c.Arguments) line += " '" + argument + "'";
        if (!c.Stdout.empty()) line += " > " + c.Stdout;
        const TToolRun run = RunToolProcess(AProgram, c.Arguments, AFolder, c.Stdout);
        EXPECT_EQ(run.Status, c.Status) << line << "\n" << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << line << "\nexpected: " << c.Message << "\ngot: " << run.Err;
    }
}

} // namespace velodra::test
