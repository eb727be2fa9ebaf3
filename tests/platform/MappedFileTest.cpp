// Files mapped into memory and the stream buffer that reads bytes where they lie.
#include "TestSupport.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/MappedFile.hpp"
#include "platform/core/MemoryStreamBuf.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <istream>
#include <unistd.h>

namespace velodra {
namespace {

namespace fs = std::filesystem;

TEST(MemoryStreamBuf, ReadsSeeksAndTellsWhatIsLeft) {
    const std::string bytes = "0123456789";
    TMemoryStreamBuf buffer(bytes);
    std::istream in(&buffer);
    char two[2];
    in.read(two, 2);
    EXPECT_EQ(std::string(two, 2), "01");
    EXPECT_EQ(buffer.Remaining(), "23456789");
    in.seekg(-3, std::ios::end);
    EXPECT_EQ(in.tellg(), std::streampos(7));
    EXPECT_EQ(buffer.Remaining(), "789");
    in.seekg(4);
    EXPECT_EQ(buffer.Remaining(), "456789");
    // Outside the bytes a seek fails and the position stays.
    in.seekg(11);
    EXPECT_TRUE(in.fail());
    in.clear();
    EXPECT_EQ(buffer.Remaining(), "456789");
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, "456789");
}

TEST(MappedFile, MapsAFileAndNamesOneThatCannotBeOpened) {
    const fs::path folder = fs::temp_directory_path() / ("velodra-mapped-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string full = (folder / "full.bin").string(), empty = (folder / "empty.bin").string();
    std::ofstream(full, std::ios::binary) << std::string("mapped bytes\0end", 16);
    std::ofstream(empty, std::ios::binary).close();
    {
        const TMappedFile mapped(full);
        ASSERT_TRUE(mapped.Mapped());
        EXPECT_EQ(mapped.Bytes(), std::string_view("mapped bytes\0end", 16));
        const TMappedFile nothing(empty);
        EXPECT_TRUE(nothing.Mapped());
        EXPECT_TRUE(nothing.Bytes().empty());
        // A device opens but is not mapped: the caller reads it as a stream instead.
        const TMappedFile device("/dev/null");
        EXPECT_FALSE(device.Mapped());
    }
    const std::string missing = (folder / "missing.bin").string();
    EXPECT_EQ(test::MessageOf([&] { TMappedFile file(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    fs::remove_all(folder);
}

} // namespace
} // namespace velodra
