#pragma once
// One of the project's programs started as a user starts it: a process of its own in a folder, its
// arguments passed as they are (empty ones too), standard output and error into files (or a device:
// /dev/full stands for a full disk), under the umask most systems have (022), so that the
// permissions of what it writes do not hang on the test runner's.
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velodra::test {

inline std::string ReadWholeFile(const std::filesystem::path& APath) {
    std::ifstream file(APath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The child's process id (-1 when none could be made); the caller waits for it.
inline pid_t StartProgram(const std::string& AProgram, const std::vector<std::string>& AArguments,
                          const std::filesystem::path& AFolder, const std::string& AStdout, const std::string& AStderr) {
    // Everything the child needs is made before the fork: after it the child only makes system calls.
    std::vector<char*> argv{const_cast<char*>(AProgram.c_str())};
    for (const std::string& argument : AArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::umask(022);
    const int out = ::open(AStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(AStderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::chdir(AFolder.c_str()) != 0 || out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
        ::_exit(127);
    ::execv(AProgram.c_str(), argv.data());
    ::_exit(127);
}

} // namespace velodra::test
