#pragma once
// Shared test helpers: a temporary folder per test and the message of an expected exception.
#include "platform/core/Exceptions.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace velodra::test {

// A folder of its own for each test, removed afterwards.
class TTempFolder {
public:
    TTempFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        FPath = std::filesystem::temp_directory_path() /
                (std::string("velodra-") + test->test_suite_name() + "-" + test->name() + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(FPath);
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    std::string File(const std::string& AName) const { return (FPath / AName).string(); }
    // Writes ABytes to the file AName and returns its path.
    std::string Write(const std::string& AName, const std::vector<std::uint8_t>& ABytes) const {
        std::ofstream(File(AName), std::ios::binary)
            .write(reinterpret_cast<const char*>(ABytes.data()), static_cast<std::streamsize>(ABytes.size()));
        return File(AName);
    }

private:
    std::filesystem::path FPath;
};

// The message of the exception AAction raises, or "(no exception)".
inline std::string MessageOf(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (const Exception& error) {
        return error.Message();
    }
    return "(no exception)";
}

} // namespace velodra::test
