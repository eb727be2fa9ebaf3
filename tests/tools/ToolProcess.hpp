#pragma once
// A command-line tool run as its users run it: a process of its own in a folder, its arguments
// passed as they are (empty ones too), standard output to a file or to a device (/dev/full stands
// for a full disk), and the umask most systems have (022), so that the permissions of what it
// writes do not hang on the test runner's.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velodra::test {

struct TToolRun {
    int Status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string Out;  // nothing when standard output went to a device
    std::string Err;
};

inline std::string ReadWholeFile(const std::filesystem::path& APath) {
    std::ifstream file(APath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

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
    // Everything the child needs is made before the fork: after it the child only makes system calls.
    std::vector<char*> argv{const_cast<char*>(AProgram.c_str())};
    for (const std::string& argument : AArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(022);
        const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::chdir(AFolder.c_str()) != 0 || outFile < 0 || errFile < 0 || ::dup2(outFile, STDOUT_FILENO) < 0 ||
            ::dup2(errFile, STDERR_FILENO) < 0)
            ::_exit(127);
        ::execv(AProgram.c_str(), argv.data());
        ::_exit(127);
    }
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
