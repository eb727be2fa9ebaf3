// Every input that ever crashed a fuzz target, replayed through the target's own function: each is
// read or refused with the engine's exception (which the function catches), never a crash or a
// foreign exception. A fixture lives in regressions/<target>/ under any file name.
#include "FuzzTargets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

namespace velodra::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = VELODRA_FUZZ_REGRESSIONS_DIR;

std::vector<std::uint8_t> ReadBytes(const fs::path& APath) {
    std::ifstream file(APath, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<fs::path> Fixtures(const fs::path& AFolder) {
    std::vector<fs::path> files;
    if (fs::is_directory(AFolder))
        for (const auto& entry : fs::directory_iterator(AFolder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A fixture in a folder no target reads would never run again.
TEST(FuzzRegressions, EveryFolderNamesATarget) {
    ASSERT_TRUE(fs::is_directory(kRegressions)) << kRegressions;
    for (const auto& entry : fs::directory_iterator(kRegressions)) {
        if (!entry.is_directory()) continue;
        EXPECT_NE(FindFuzzTarget(entry.path().filename().string()), nullptr)
            << entry.path() << " names no target of FuzzTargets.cpp";
    }
}

class FuzzRegression : public ::testing::TestWithParam<TFuzzTarget> {};

} // namespace

// Test names show the target, not the bytes of its record.
void PrintTo(const TFuzzTarget& ATarget, std::ostream* AOut) { *AOut << ATarget.Name; }

namespace {

TEST_P(FuzzRegression, EveryFixtureIsReadOrRefused) {
    const std::vector<fs::path> fixtures = Fixtures(kRegressions / GetParam().Name);
    if (fixtures.empty()) GTEST_SKIP() << "no fixtures for " << GetParam().Name;
    for (const fs::path& fixture : fixtures) {
        SCOPED_TRACE(fixture.string());
        const std::vector<std::uint8_t> bytes = ReadBytes(fixture);
        EXPECT_NO_THROW(GetParam().Run(bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(FuzzTargets().begin(), FuzzTargets().end()),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
} // namespace velodra::fuzz
