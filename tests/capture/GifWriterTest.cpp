// The capture's GIF: it takes the place of its name only once complete.
#include "GifWriter.hpp"

#include "platform/TestSupport.hpp"
#include "platform/image/Bitmap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace velodra {
namespace {

namespace fs = std::filesystem;

// Collects only the bare file names, sorted, so the comparisons below depend neither on directory
// order nor on the temporary folder's own path.
std::vector<fs::path> FilesIn(const fs::path& AFolder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(AFolder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(GifWriter, TheGifReplacesItsNameOnlyOnceClosedAndAnUnfinishedOneLeavesNothing) {
    test::TTempFolder folder;
    const std::string gif = folder.File("loop.gif");
    // The old content is 13 characters long, the size checked once the abandoned writer is gone.
    std::ofstream(gif) << "an older file";
    TBitmap frame(4, 3);
    frame.Clear(TAlphaColors::Red);
    {
        TGifWriter writer(gif, 4, 3, 5);
        writer.AddFrame(frame);
        EXPECT_THROW(writer.AddFrame(TBitmap(3, 3)), Exception) << "a frame of another size";
        // While a writer is open its output sits in a second file beside the old one, so the name
        // still belongs to the older file.
        EXPECT_EQ(FilesIn(folder.File("")).size(), 2u) << "the older file and the one being written";
    } // not closed: abandoned
    // Destroying the writer without Close removed its partial file and left the older file as the
    // only entry.
    EXPECT_EQ(FilesIn(folder.File("")), std::vector<fs::path>{"loop.gif"});
    EXPECT_EQ(fs::file_size(gif), 13u) << "the older file is untouched";

    TGifWriter writer(gif, 4, 3, 5);
    writer.AddFrame(frame);
    // Close is the step that puts the new file under the name; the old file is gone and the new
    // one starts with the GIF89a header.
    writer.Close();
    EXPECT_EQ(FilesIn(folder.File("")), std::vector<fs::path>{"loop.gif"});
    std::ifstream written(gif, std::ios::binary);
    char magic[6] = {};
    written.read(magic, 6);
    EXPECT_EQ(std::string(magic, 6), "GIF89a");
}

} // namespace
} // namespace velodra
