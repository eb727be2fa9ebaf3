// velodra-vdm as its users run it: commands, exit codes, messages.
#include "VdmTool.hpp"

#include "defs/AssetsManager.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/ModelDef.hpp"
#include "formats/gltf/GltfWriter.hpp"
#include "formats/vdm/Loader.hpp"
#include "formats/vdm/VdmFile.hpp"
#include "platform/TestSupport.hpp"
#include "platform/json/JsonText.hpp"
#include "tools/ToolProcess.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velodra::vdmtool {
namespace {

// The result of one in-process run of the tool: the code Main returned and what it wrote to each
// stream.
struct TRun {
    int Code;
    std::string Out;
    std::string Err;
};

// Calls Main directly with string streams instead of starting a process, so a test sees the exact
// exit code and both outputs without touching the real standard streams.
TRun RunTool(std::vector<std::string> AArgs) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = Main(AArgs, out, err);
    return {code, out.str(), err.str()};
}

// Writes a package with a header the test chooses, so a test can also produce a header the tool
// must refuse; for example, format 2 is used below to get "invalid VDM format set". The path of
// the written file is returned.
std::string WriteModelFile(const test::TTempFolder& AFolder, const std::string& AName, std::uint32_t AFormat,
                           std::uint8_t AOptions, const std::string& AJson) {
    TVDMHeader header;
    header.Format = AFormat;
    header.Options = AOptions;
    std::string payload;
    // The payload is encoded from the parsed JSON according to the header's format and options, so
    // the header and payload agree.
    AppendVDMPayload(header, TJSONDocument::Parse(AJson).Root(), payload);
    const std::string path = AFolder.File(AName);
    std::ofstream file(path, std::ios::binary);
    // The header comes first and the payload follows it directly, which is the layout the tool
    // reads back.
    header.Write(file);
    file << payload;
    return path;
}

TEST(VdmTool, WrongUsageExitsWithTwoAndShowsTheUsage) {
    // Each case is malformed in one way: no command, an unknown command, too few or too many
    // operands, a --zip level that does not exist, --json together with --bson, or an option the
    // command refuses.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"info"},
        {"dump", "a.vdm", "b.vdm"},
        {"convert", "in.vdm"},
        {"convert", "in.vdm", "out.vdm", "--zip=medium"},
        {"convert", "in.vdm", "out.vdm", "--json", "--bson"},
        {"demo-model", "--json"},
        {"import", "model.glb"},
        {"import", "model.glb", "out.vdm", "--assets", "x"},
    };
    for (const auto& args : cases) {
        const TRun run = RunTool(args);
        // The first argument labels the failing case; the empty case has none, so an empty label
        // is used there.
        EXPECT_EQ(run.Code, UsageError) << (args.empty() ? "" : args[0]);
        EXPECT_NE(run.Err.find("usage: velodra-vdm COMMAND"), std::string::npos);
        // A usage error writes only to stderr, never to stdout.
        EXPECT_TRUE(run.Out.empty());
    }
    // Asking for help is not an error: the usage goes to stdout and the exit code is Success.
    const TRun help = RunTool({"--help"});
    EXPECT_EQ(help.Code, Success);
    EXPECT_NE(help.Out.find("convert IN OUT"), std::string::npos);
}

TEST(VdmTool, ConvertGoesBetweenEveryVariantAndDumpShowsTheDocument) {
    test::TTempFolder folder;
    const std::string json = R"({"Type":"Velodra.DefTypes.TModelDef","Id":"Robot","Values":[1,2.5]})";
    // The chain starts from a JSON package with options 0x04, which the final info check expects
    // to see again after the last step.
    std::string current = WriteModelFile(folder, "start.vdm", 1, 0x04, json);
    const std::vector<std::vector<std::string>> steps = {
        {"--bson"}, {"--bson", "--zip=best"}, {"--json", "--zip", "--compact"}, {"--zip=fastest"}, {"--json"}};
    int n = 0;
    for (const auto& options : steps) {
        // Each step writes a new file and then becomes the input of the next step, so a defect in
        // any variant breaks every later check.
        const std::string next = folder.File("step" + std::to_string(n++) + ".vdm");
        std::vector<std::string> args = {"convert", current, next};
        args.insert(args.end(), options.begin(), options.end());
        const TRun run = RunTool(args);
        ASSERT_EQ(run.Code, Success) << run.Err;
        current = next;
        const TRun dump = RunTool({"dump", current});
        ASSERT_EQ(dump.Code, Success) << dump.Err;
        // The dumped document is re-serialised compactly and compared with the original text. This
        // proves the content survived every conversion so far; options[0] names the step that
        // failed.
        EXPECT_EQ(ToJSONText(TJSONDocument::Parse(dump.Out).Root()), json) << options[0];
    }
    const TRun info = RunTool({"info", current});
    EXPECT_EQ(info.Code, Success) << info.Err;
    EXPECT_NE(info.Out.find("format:      1 (JSON)"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("options:     0x4 (Beautified)"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("model:       Robot"), std::string::npos) << info.Out;
}

TEST(VdmTool, UnreadableFilesExitWithOneNamingFileAndCause) {
    test::TTempFolder folder;
    const std::string bad = WriteModelFile(folder, "bad.vdm", 2, 0x04, "{}");
    const TRun wrongFormat = RunTool({"info", bad});
    EXPECT_EQ(wrongFormat.Code, Failure);
    // A failure names the program, then the file, then the cause, on a single line.
    EXPECT_EQ(wrongFormat.Err, "velodra-vdm: " + bad + ": invalid VDM format set\n");

    const TRun missing = RunTool({"dump", folder.File("missing.vdm")});
    EXPECT_EQ(missing.Code, Failure);
    EXPECT_NE(missing.Err.find("Cannot open file"), std::string::npos);

    const std::string good = WriteModelFile(folder, "good.vdm", 1, 0x04, R"({"Id":"x"})");
    // The output lies in folders that do not exist, so creating the file fails and the run ends
    // with Failure.
    const TRun unwritable = RunTool({"convert", good, folder.File("no/such/folder/out.vdm")});
    EXPECT_EQ(unwritable.Code, Failure);
    EXPECT_NE(unwritable.Err.find("Cannot create file"), std::string::npos);
}

TEST(VdmTool, DemoModelIsSavedAndCounted) {
    test::TTempFolder folder;
    const std::string path = folder.File("demo.vdm");
    // The demo model is saved as zlib-compressed BSON at the best level, which is why info reports
    // options 0x12 with both flags.
    const TRun save = RunTool({"demo-model", path, "--bson", "--zip=best"});
    ASSERT_EQ(save.Code, Success) << save.Err;
    const TRun info = RunTool({"info", path});
    ASSERT_EQ(info.Code, Success) << info.Err;
    for (const char* line : {"format:      0 (BSON)", "options:     0x12 (Zipped, Best)", "compression: zlib, best (level 9)",
                             "model:       CustomModel1", "meshes:      1", "vertices:    12", "materials:   1",
                             "joints:      3", "animations:  1"}) {
        EXPECT_NE(info.Out.find(line), std::string::npos) << line << "\n" << info.Out;
    }
    // An assets folder that does not exist makes demo-model fail instead of saving a model without
    // its assets.
    const TRun missingAssets = RunTool({"demo-model", folder.File("x.vdm"), "--assets", folder.File("nowhere")});
    EXPECT_EQ(missingAssets.Code, Failure);
}

TEST(VdmTool, ImportSavesAGltfModelAsAPackageWithItsImagesBesideIt) {
    test::TTempFolder folder;
    const std::string glb = test::SkinnedStrip().Glb();
    const std::string input = folder.Write("strip.glb", {glb.begin(), glb.end()});
    // info and dump also read a glTF model directly, so its counts can be checked before it is
    // imported.
    const TRun info = RunTool({"info", input});
    ASSERT_EQ(info.Code, Success) << info.Err;
    for (const char* line : {"format:      glTF 2.0, binary", "meshes:      2", "vertices:    6", "materials:   1",
                             "joints:      2", "animations:  1"})
        EXPECT_NE(info.Out.find(line), std::string::npos) << line << "\n" << info.Out;
    const TRun dump = RunTool({"dump", input});
    ASSERT_EQ(dump.Code, Success) << dump.Err;
    EXPECT_NE(dump.Out.find("\"StripSkin_Mesh\""), std::string::npos);

    std::filesystem::create_directories(folder.File("out"));
    // The package goes into a folder of its own, so the image the import writes beside it can be
    // found and checked there.
    const std::string output = folder.File("out/strip.vdm");
    const TRun run = RunTool({"import", input, output, "--bson", "--zip=best"});
    ASSERT_EQ(run.Code, Success) << run.Err;
    const TRun package = RunTool({"info", output});
    ASSERT_EQ(package.Code, Success) << package.Err;
    EXPECT_NE(package.Out.find("options:     0x12 (Zipped, Best)"), std::string::npos) << package.Out;
    EXPECT_NE(package.Out.find("joints:      2"), std::string::npos) << package.Out;
    // The package finds its image, written beside it.
    std::unique_ptr<TModelDef> model = TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, output);
    // Follows the material "Checker" to its diffuse texture's bitmap. A non-null bitmap with the
    // expected first pixel shows that the image written beside the package was found and loaded.
    TTextureBitmap* image = model->FindMaterialById("Checker")->GetTexture(TColorChannelDef::Diffuse)->AssetRef()->GetBitmap();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFFFF0000u);
    // Importing again finds the same image there; another image of that name is never replaced.
    EXPECT_EQ(RunTool({"import", input, output}).Code, Success);
    // Replaces checker.png with two bytes, so the next import would have to overwrite a file with
    // different content.
    folder.Write("out/checker.png", {'n', 'o'});
    const TRun clash = RunTool({"import", input, folder.File("out/again.vdm")});
    EXPECT_EQ(clash.Code, Failure);
    EXPECT_NE(clash.Err.find("would replace a different file"), std::string::npos) << clash.Err;
    // A refused import leaves no package behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out/again.vdm")));
}

// A model that names a file outside its folder is refused by info and import alike, naming the URI;
// import writes nothing, and the outside file is not copied next to the package.
TEST(VdmTool, AModelNamingFilesOutsideItsFolderIsRefused) {
    test::TTempFolder folder;
    const test::TGltfWriter strip = test::SkinnedStrip();
    // The decoys are valid files one level above the model's folder. A refusal therefore comes
    // from where the file lies, not from what it contains.
    folder.Write("decoy.bin", {strip.Bin.begin(), strip.Bin.end()});
    const std::string png = test::CheckerPng();
    folder.Write("decoy.png", {png.begin(), png.end()});
    std::filesystem::create_directories(folder.File("model/sub"));
    std::filesystem::create_directories(folder.File("out"));
    // The real buffer sits inside the model's folder, so the image cases fail only because of
    // their image URI.
    folder.Write("model/strip.bin", {strip.Bin.begin(), strip.Bin.end()});
    const struct {
        std::string Image, Buffer, Expected;
    } cases[] = {
        {"%2E%2E/decoy.png", "strip.bin", "image 0 \"%2E%2E/decoy.png\": outside the model's folder"},
        {"sub/../../decoy.png", "strip.bin", "image 0 \"sub/../../decoy.png\": outside the model's folder"},
        {"", "../decoy.bin", "external file \"../decoy.bin\": outside the model's folder"},
    };
    for (const auto& c : cases) {
        test::TGltfWriter hostile = strip;
        // Image 0 is replaced only when the case names an image. The buffer case keeps the strip's
        // own image and fails only on its buffer URI.
        if (!c.Image.empty()) hostile.Images[0] = "{\"uri\":\"" + c.Image + "\"}";
        const std::string json = hostile.Json(c.Buffer);
        const std::string input = folder.Write("model/hostile.gltf", {json.begin(), json.end()});
        // info and import must refuse the same URI with the same message. import also needs an
        // output path to get past usage checking.
        for (const std::string command : {"info", "import"}) {
            std::vector<std::string> args = {command, input};
            if (command == "import") args.push_back(folder.File("out/hostile.vdm"));
            const TRun run = RunTool(args);
            EXPECT_EQ(run.Code, Failure) << command << " " << c.Expected;
            EXPECT_NE(run.Err.find(c.Expected), std::string::npos) << command << ": " << run.Err;
        }
        // The output folder stays empty after every case: no package was written and no decoy was
        // copied into it.
        EXPECT_TRUE(std::filesystem::is_empty(folder.File("out"))) << c.Expected;
    }
}

// The program itself, for what only a process shows: its exit status when standard output is a full
// disk, and the messages of files that are no model packages.
TEST(VdmTool, ProgramNamesWhatIsWrongAndExitsWithTheMatchingStatus) {
    test::TTempFolder folder;
    const std::string good = WriteModelFile(folder, "good.vdm", 1, 0x04, R"({"Id":"x"})");
    const std::string array = WriteModelFile(folder, "array.vdm", 1, 0x04, "[]");
    const std::string text = folder.Write("hostname", {'h', 'o', 's', 't', '\n'});
    const std::string gltfText = test::SkinnedStrip().EmbeddedGltf();
    const std::string gltf = folder.Write("strip.gltf", {gltfText.begin(), gltfText.end()});
    // Folders are given model-file names, so opening them as files fails and the error names the
    // directory.
    for (const char* name : {"plain", "folder.vdm", "folder.gltf"}) std::filesystem::create_directory(folder.File(name));
    const std::string demo = folder.File("demo.vdm");
    ASSERT_EQ(RunTool({"demo-model", demo}).Code, Success);
    const std::string nowhere = folder.File("nowhere");
    const std::string isFolder = "\". Is a directory";
    const std::string fullDisk = "velodra-vdm: cannot write to standard output: No space left on device";
    // Runs the built program as a separate process in the temporary folder. Each message is
    // matched as a substring of stderr, and an empty message matches any stderr. With /dev/full as
    // stdout, a failed write to standard output ends the run with Failure. The one exception is an
    // unsupported file, which still reports its own error first.
    test::ExpectToolCases(VELODRA_VDM_TOOL, folder.File(""), {
        // Taken anywhere on the line, by every command.
        {{"info", demo, "--verbose"}, "", Success, ""},
        {{"--log", "info", demo}, "", Success, ""},
        {{"info", text}, "", Failure, "model format not supported: " + text + " - the known extensions are .glb, .gltf, .vdm"},
        {{"info", folder.File("plain")}, "", Failure, "Cannot open file \"" + folder.File("plain") + isFolder},
        {{"dump", folder.File("folder.vdm")}, "", Failure, "Cannot open file \"" + folder.File("folder.vdm") + isFolder},
        {{"info", folder.File("folder.gltf")}, "", Failure, "Cannot open file \"" + folder.File("folder.gltf") + isFolder},
        {{"convert", gltf, folder.File("out.vdm")}, "", UsageError,
         "convert reads model packages (.vdm), and \"" + gltf + "\" is a glTF model: import reads it"},
        {{"info", array}, "", Failure,
         "Invalid class typecast - the document of \"" + array + "\" is a JSON array, where a model object was expected"},
        {{"demo-model", folder.File("other.vdm"), "--assets", nowhere}, "", Failure,
         "Cannot open the assets folder \"" + nowhere + "\". No such file or directory"},
        {{"dump", good}, "/dev/full", Failure, fullDisk},
        {{"info", good}, "/dev/full", Failure, fullDisk},
        {{"info", text}, "/dev/full", Failure, "model format not supported"},
        {{"--help"}, "/dev/full", Failure, fullDisk},
    });
    // Failed convert and demo-model runs create no output file.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.vdm")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("other.vdm")));
    const test::TToolRun quiet = test::RunToolProcess(VELODRA_VDM_TOOL, {"info", demo}, folder.File(""));
    EXPECT_EQ(quiet.Status, Success);
    // A successful run without --verbose writes nothing to stderr.
    EXPECT_EQ(quiet.Err, "") << "without --verbose only warnings and errors";
}

TEST(VdmTool, ImportOfADamagedModelExitsWithOneNamingThePlace) {
    test::TTempFolder folder;
    std::string glb = test::SkinnedStrip().Glb();
    // Cutting the last eight bytes makes the binary glTF shorter than it claims to be, so the
    // import must report the truncation.
    glb.resize(glb.size() - 8);
    const std::string input = folder.Write("cut.glb", {glb.begin(), glb.end()});
    const TRun run = RunTool({"import", input, folder.File("cut.vdm")});
    EXPECT_EQ(run.Code, Failure);
    EXPECT_NE(run.Err.find("truncated binary glTF"), std::string::npos) << run.Err;
    // A failed import writes no package.
    EXPECT_FALSE(std::filesystem::exists(folder.File("cut.vdm")));
}

} // namespace
} // namespace velodra::vdmtool
