// Loader and exporter registries, the loader facade, the per-thread current loader and the
// exporter's file handling.
#include "defs/ModelDef.hpp"
#include "formats/vdm/Loader.hpp"
#include "formats/vdm/VdmExporter.hpp"
#include "formats/vdm/VdmLoader.hpp"
#include "platform/TestSupport.hpp"
#include "platform/core/DateTime.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace velodra {
namespace {

using test::MessageOf;
using test::TTempFolder;

// Reads in binary mode, so header bytes come back exactly as written.
std::string ReadFile(const std::string& APath) {
    std::ifstream file(APath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A serialized header with the given format and options, put in front of JSON text to build loader
// input.
std::string HeaderBytes(std::uint32_t AFormat, std::uint8_t AOptions) {
    TVDMHeader header;
    header.Format = AFormat;
    header.Options = AOptions;
    const auto bytes = header.ToBytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Loader lookup ignores case, so ".VDM" gives the same object as ".vdm". Exporter lookup is exact,
// so ".VDM" finds nothing.
TEST(VdmRegistry, LoaderByLowerCaseExtensionExporterByExactOne) {
    TVelodraLoader* loader = TVelodraLoader::GetLoaderByExtension(".vdm");
    ASSERT_NE(dynamic_cast<TVelodraLoaderVDM*>(loader), nullptr);
    EXPECT_EQ(TVelodraLoader::GetLoaderByExtension(".VDM"), loader);
    EXPECT_EQ(TVelodraLoader::GetLoaderByExtension(".obj"), nullptr);

    ASSERT_NE(dynamic_cast<TVelodraVDMExporter*>(TVelodraExporter::GetExporter(".vdm")), nullptr);
    EXPECT_EQ(TVelodraExporter::GetExporter(".VDM"), nullptr);
}

// Counts its instances, to see the registry free what it owns.
class TCountingExporter : public TVelodraExporter {
public:
    // Each constructor counts up and each destructor counts down, so Alive is the number of
    // instances the registry still holds.
    static inline int Alive = 0;
    TCountingExporter() { ++Alive; }
    ~TCountingExporter() override { --Alive; }
    void SaveToFile(TModelDef&, const std::string&) override {}
    void SaveToStream(TModelDef&, std::ostream&) override {}
};

TEST(VdmRegistry, ExportersAreOwnedAndFreedWhenReplacedOrRemoved) {
    // The template overload creates and owns the exporter itself.
    TVelodraExporter::RegisterExporter<TCountingExporter>(".cnt");
    EXPECT_EQ(TCountingExporter::Alive, 1);
    TVelodraExporter* first = TVelodraExporter::GetExporter(".cnt");
    // Registering again under the same extension frees the exporter it replaces.
    TVelodraExporter::RegisterExporter(".cnt", std::make_unique<TCountingExporter>());
    EXPECT_EQ(TCountingExporter::Alive, 1) << "the replaced exporter is freed";
    EXPECT_NE(TVelodraExporter::GetExporter(".cnt"), nullptr);
    (void)first;
    TVelodraExporter::UnregisterExporter(".cnt");
    EXPECT_EQ(TCountingExporter::Alive, 0);
    EXPECT_EQ(TVelodraExporter::GetExporter(".cnt"), nullptr);
}

// With an empty extension, the loader takes it from the file name. The message lists registered
// extensions in lower case and sorted, so ".XYZ" appears as ".xyz". Unregistering in lower case
// removes it.
TEST(VdmLoader, UnknownExtensionRaisesTheLoaderExceptionWithTheRegisteredExtensions) {
    // The list is the registry's: a loader registered now is named too.
    TVelodraLoader::RegisterLoader(".XYZ", std::make_unique<TVelodraLoaderVDM>());
    std::istringstream stream("irrelevant");
    try {
        TVelodraLoader::LoadUndefinedModelDefFromStream(stream, nullptr, "", "models/robot.obj");
        ADD_FAILURE() << "no exception";
    } catch (const EVelodraLoaderException& error) {
        EXPECT_EQ(error.Message(), "model format not supported: models/robot.obj - the known extensions are .glb, .gltf, .vdm, .xyz");
    }
    TVelodraLoader::UnregisterLoader(".xyz");
    // The registered .vdm loader is found, but opening a file in a missing folder raises
    // EFOpenError.
    EXPECT_THROW(TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, "/no/such/folder/model.vdm"), EFOpenError);
}

// A folder with a .vdm name gets its own open-error message. A JSON array raises EInvalidCast, and
// a JSON string gets a message that names the kind of value found.
TEST(VdmLoader, AFolderOrADocumentThatIsNoObjectIsNamed) {
    TTempFolder folder;
    const std::string directory = folder.File("models.vdm");
    std::filesystem::create_directory(directory);
    EXPECT_EQ(MessageOf([&] { TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, directory); }),
              "Cannot open file \"" + directory + "\". Is a directory");
    std::istringstream array(HeaderBytes(1, 0) + "[1,2]");
    EXPECT_THROW(TVelodraLoader::LoadUndefinedModelDefFromStream(array, nullptr, ".vdm", "robot.vdm"), EInvalidCast);
    std::istringstream text(HeaderBytes(1, 0) + "\"robot\"");
    EXPECT_EQ(MessageOf([&] { TVelodraLoader::LoadUndefinedModelDefFromStream(text, nullptr, ".vdm", "robot.vdm"); }),
              "Invalid class typecast - the document of \"robot.vdm\" is a JSON string, where a model object was expected");
}

// Both streams hold a model without an Id. The empty extension is taken from "b.vdm", and the ids
// are "VDMModel" plus a counter that rises by one per load.
TEST(VdmLoader, DocumentsWithoutIdGetConsecutiveGeneratedIds) {
    const std::string file = HeaderBytes(1, 0) + R"({"Type":"Velodra.DefTypes.TModelDef"})";
    std::istringstream first(file);
    std::istringstream second(file);
    // Upper-case extension: the same loader as ".vdm".
    const auto a = TVelodraLoader::LoadUndefinedModelDefFromStream(first, nullptr, ".VDM", "a.VDM");
    const auto b = TVelodraLoader::LoadUndefinedModelDefFromStream(second, nullptr, "", "b.vdm");
    ASSERT_EQ(a->Id.rfind("VDMModel", 0), 0u);
    // The prefix "VDMModel" is 8 characters, so the number starts at offset 8.
    const int number = std::stoi(a->Id.substr(8));
    EXPECT_GE(number, 1);
    EXPECT_EQ(b->Id, "VDMModel" + std::to_string(number + 1));
    // The null owner passed in is kept.
    EXPECT_EQ(a->Owner(), nullptr);
}

TEST(VdmLoader, MagicIsNotCheckedButFailuresReturnNothing) {
    std::string file = HeaderBytes(1, 0) + R"({"Id":"Robot"})";
    // Overwrites the first 10 header bytes; the load still succeeds, so those bytes are never
    // checked.
    file.replace(0, 10, "NotVelodra");
    std::istringstream stream(file);
    TVelodraLoaderVDM loader;
    EXPECT_EQ(loader.LoadModelDefFromStream(stream, TVelodraLoadOptions::FromFile("robot.vdm"))->Id, "Robot");

    std::istringstream broken(HeaderBytes(1, 0) + "{\"Id\":");
    // Offset 6 is the end of the 6-character input, where a value was expected.
    EXPECT_EQ(MessageOf([&] { loader.LoadModelDefFromStream(broken, TVelodraLoadOptions::FromFile("x.vdm")); }),
              "failed to read json data: invalid JSON at offset 6: Invalid value.");
    // A failed load still removes the loader record it set for this thread.
    EXPECT_EQ(TVelodraLoader::GetCurrentLoaderThreadInfo().Loader, nullptr) << "the record is removed on failure";
}

// Each scope records a loader and its options for the current thread only, and restores the outer
// record when it ends.
TEST(VdmLoader, CurrentLoaderIsPerThreadAndNests) {
    TVelodraLoader outer;
    outer.MaxTextureSize = 64;
    TVelodraLoader inner;
    inner.MaxTextureSize = 64;
    TVelodraLoadOptions innerOptions = TVelodraLoadOptions::FromFile("inner.vdm");
    innerOptions.MaxTextureSize = 8;
    {
        TCurrentLoaderScope outerScope(&outer, TVelodraLoadOptions::FromFile("outer.vdm"));
        // Options from FromFile name no texture limit, so the loader's 64 applies.
        EXPECT_EQ(CurrentThreadLoadOptions().MaxTextureSize, 64) << "the loader's limit travels with its options";
        {
            TCurrentLoaderScope innerScope(&inner, innerOptions);
            EXPECT_EQ(TVelodraLoader::CurrentLoader(), &inner);
            EXPECT_EQ(CurrentThreadLoadOptions().MaxTextureSize, 8) << "options that name a limit win";
            TVelodraLoader* seenByOtherThread = &inner;
            int limitOnOtherThread = -1;
            // A new thread has no record, so it sees no loader and a limit of 0.
            std::thread([&] {
                seenByOtherThread = TVelodraLoader::CurrentLoader();
                limitOnOtherThread = CurrentThreadLoadOptions().MaxTextureSize;
            }).join();
            EXPECT_EQ(seenByOtherThread, nullptr);
            EXPECT_EQ(limitOnOtherThread, 0);
        }
        EXPECT_EQ(TVelodraLoader::CurrentLoader(), &outer);
        EXPECT_EQ(TVelodraLoader::GetCurrentLoaderThreadInfo().Options.FileInfo.PathOrUID, "outer.vdm");
        EXPECT_EQ(CurrentThreadLoadOptions().FileInfo.PathOrUID, "outer.vdm");
        EXPECT_EQ(CurrentThreadLoadOptions().MaxTextureSize, 64);
    }
    EXPECT_EQ(TVelodraLoader::CurrentLoader(), nullptr);
    EXPECT_EQ(CurrentThreadLoadOptions().MaxTextureSize, 0);
}

// A new exporter starts with format 1 and options 0x04, beautified and not zipped, stamped with
// the time it was made. The file is a 32-byte header followed by JSON with two-space indentation.
TEST(VdmExporter, NewExporterWritesIndentedJsonBehindItsHeader) {
    TTempFolder folder;
    const double before = Now();
    TVelodraVDMExporter exporter;
    EXPECT_EQ(exporter.Format(), 1u);
    EXPECT_EQ(exporter.Options(), 0x04);
    EXPECT_TRUE(exporter.Beautified());
    EXPECT_FALSE(exporter.Zipped());
    EXPECT_GE(exporter.Header().Timestamp, before);
    EXPECT_LE(exporter.Header().Timestamp, Now());

    TModelDef model;
    model.Id = "Robot";
    exporter.SaveToFile(model, folder.File("robot.vdm"));
    const std::string bytes = ReadFile(folder.File("robot.vdm"));
    ASSERT_GT(bytes.size(), 32u);
    // The header starts with its magic text, holds the format at byte 24 and the options at byte
    // 28, and the JSON begins at byte 32.
    EXPECT_EQ(bytes.substr(0, 10), "Velodra3D ");
    EXPECT_EQ(bytes[24], 1);
    EXPECT_EQ(bytes[28], 0x04);
    EXPECT_EQ(bytes.substr(32, 4), "{\n  ");

    exporter.SetFormat(2);
    exporter.SaveToFile(model, folder.File("empty.vdm"));
    // Format 2 is unknown to the exporter, so only the 32-byte header is written.
    EXPECT_EQ(ReadFile(folder.File("empty.vdm")).size(), 32u) << "an unknown format writes the header alone";
}

// The Id holds byte 0xFF, which cannot be written as JSON. The save fails but leaves the old file
// untouched and no temporary file behind, and a missing folder raises EFCreateError.
TEST(VdmExporter, FailedSaveLeavesTheExistingFile) {
    TTempFolder folder;
    const std::string path = folder.File("robot.vdm");
    std::ofstream(path) << "previous contents";
    TModelDef model;
    model.Id = "bad \xFF id"; // cannot be written as JSON
    EXPECT_THROW(TVelodraVDMExporter::SaveModelDefToFile(model, path, 0x04, TVDMFormat::JSON), Exception);
    EXPECT_EQ(ReadFile(path), "previous contents");
    int files = 0;
    // Counts every entry in the temporary folder, which should now hold only the original file.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
    EXPECT_THROW(TVelodraVDMExporter::SaveModelDefToFile(model, folder.File("no/such/dir.vdm"), 0x04, TVDMFormat::JSON),
                 EFCreateError);
}

} // namespace
} // namespace velodra
