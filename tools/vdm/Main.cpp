/*
 * Entry point of velodra-vdm. Main removes --verbose and --log wherever they appear, sets up the
 * log, and passes the rest to Run with standard output routed through a TWriteErrorRecorder. Run
 * picks the command by its first argument, checks the argument count, parses the output options
 * and calls the matching Run function. Wrong usage raises EUsage, which prints the reason and the
 * usage text and returns UsageError; any other exception is reported with the file concerned and
 * returns Failure. A failed write to standard output turns a success into Failure.
 */
#include "VdmTool.hpp"

#include "defs/AssetsManager.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Text.hpp"

#include <cerrno>
#include <ostream>
#include <streambuf>

namespace velodra::vdmtool {

// The text lists the commands Run accepts and the options ParseOutputOptions takes, so it changes
// with them.
void PrintUsage(std::ostream& AOut) {
    AOut << "usage: velodra-vdm COMMAND ...\n"
            "\n"
            "Inspect and convert Velodra model package files (.vdm), and import glTF 2.0 models.\n"
            "\n"
            "commands:\n"
            "  info FILE                 header fields, format, compression and the counts of meshes,\n"
            "                            vertices, materials, joints and animations (of a .gltf or\n"
            "                            .glb: its format and the counts of the imported model)\n"
            "  dump FILE                 the model document as indented JSON on standard output\n"
            "                            (of a .gltf or .glb: the imported model's document)\n"
            "  convert IN OUT [OPTIONS]  write the document of IN as OUT in another variant\n"
            "  import IN OUT [OPTIONS]   save the glTF model IN (.gltf or .glb) as the package OUT;\n"
            "                            its images are written beside OUT\n"
            "  demo-model OUT [OPTIONS]  save the demonstration's model definition\n"
            "\n"
            "options of convert, import and demo-model:\n"
            "  --json | --bson           payload format (convert keeps the input's, import and\n"
            "                            demo-model write JSON)\n"
            "  --zip[=fastest|best]      compress the payload with zlib (default level without a value)\n"
            "  --compact                 JSON without indentation\n"
            "  --assets DIR              demo-model only: the folder holding brick-c.jpg\n"
            "\n"
            "  --verbose                 (any command; also --log) the engine's debug log on standard\n"
            "                            error; without it only warnings and errors (or the level\n"
            "                            VELODRA_LOG names: debug, warning, error, off)\n"
            "\n"
            "exit status: 0 success, 1 a file could not be read or written (standard output too),\n"
            "2 wrong usage\n";
}

namespace {

// Marks wrong usage. Run catches it before its general handler, so it returns UsageError with the
// usage text instead of Failure.
class EUsage : public Exception {
public:
    explicit EUsage(const std::string& message) : Exception(message) {}
};

// Reads options from AFirst to the end. A later --zip form replaces an earlier one, a repeated
// --json or --bson is accepted, and --json with --bson raises. --assets is recognised only when
// AAllowAssets is set, and is otherwise an unknown option.
TOutputChoice ParseOutputOptions(const std::vector<std::string>& AArgs, std::size_t AFirst, bool AAllowAssets) {
    TOutputChoice choice;
    for (std::size_t i = AFirst; i < AArgs.size(); ++i) {
        const std::string& arg = AArgs[i];
        if (arg == "--json" || arg == "--bson") {
            const TVDMFormat format = arg == "--json" ? TVDMFormat::JSON : TVDMFormat::BSON;
            if (choice.Format && *choice.Format != format) throw EUsage("--json and --bson exclude each other");
            choice.Format = format;
        } else if (arg == "--zip") {
            choice.Compression = VDMOption::Zipped;
        } else if (arg == "--zip=fastest") {
            choice.Compression = VDMOption::Zipped | VDMOption::FastestCompression;
        } else if (arg == "--zip=best") {
            choice.Compression = VDMOption::Zipped | VDMOption::BestCompression;
        } else if (arg == "--compact") {
            choice.Compact = true;
        } else if (arg == "--assets" && AAllowAssets) {
            // The folder is the next argument, which the loop then skips.
            if (i + 1 >= AArgs.size()) throw EUsage("--assets needs a folder");
            choice.AssetsFolder = AArgs[++i];
        } else {
            throw EUsage("unknown option \"" + arg + "\"");
        }
    }
    return choice;
}

// Passes text on to another buffer and keeps the system's reason for the first write that failed:
// errno tells it only right after the failing call.
class TWriteErrorRecorder : public std::streambuf {
public:
    // It has no buffer of its own, so every character reaches overflow or xsputn and each write is
    // checked as it is made.
    explicit TWriteErrorRecorder(std::streambuf& ATarget) : FTarget(ATarget) {}
    int Error() const { return FError; }

protected:
    int_type overflow(int_type ACharacter) override {
        // An eof argument only asks for a flush of a buffer this class does not have, so it
        // succeeds.
        if (traits_type::eq_int_type(ACharacter, traits_type::eof())) return traits_type::not_eof(ACharacter);
        const char character = traits_type::to_char_type(ACharacter);
        return xsputn(&character, 1) == 1 ? ACharacter : traits_type::eof();
    }
    std::streamsize xsputn(const char* AText, std::streamsize ACount) override {
        // errno is cleared first so that a value left by an earlier call is not taken as this
        // write's reason.
        errno = 0;
        const std::streamsize written = FTarget.sputn(AText, ACount);
        if (written != ACount) Record();
        return written;
    }
    // pubsync flushes the target; a failure there, such as a full disk, is recorded like a short
    // write.
    int sync() override {
        errno = 0;
        const int result = FTarget.pubsync();
        if (result != 0) Record();
        return result;
    }

private:
    void Record() {
        // Only the first failure is kept; EIO stands in when the failing call set no errno.
        if (FError == 0) FError = errno ? errno : EIO;
    }

    std::streambuf& FTarget;
    int FError = 0;
};

// The files import reads, which convert does not.
bool IsGltf(const std::string& AFile) {
    const std::string extension = AsciiLowerCase(ExtractFileExt(AFile));
    return extension == ".gltf" || extension == ".glb";
}

void ExpectArguments(const std::vector<std::string>& AArgs, std::size_t ACount, const char* ACommand) {
    // AArgs[0] is the command. The ACount arguments after it must exist and must not start with
    // "--", so "convert --zip a b" raises rather than reading --zip as the input.
    if (AArgs.size() < ACount + 1 || (ACount >= 1 && AArgs[1].rfind("--", 0) == 0) ||
        (ACount >= 2 && AArgs[2].rfind("--", 0) == 0)) {
        throw EUsage(std::string(ACommand) + " needs " + (ACount == 1 ? "a file" : "an input and an output file"));
    }
}

} // namespace

int Run(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr);

int Main(const std::vector<std::string>& AArguments, std::ostream& AOut, std::ostream& AErr) {
    // The arguments without the log switches, in their order.
    std::vector<std::string> AArgs;
    bool verbose = false;
    for (const std::string& argument : AArguments) {
        if (argument == "--verbose" || argument == "--log") {
            verbose = true;
        } else {
            AArgs.push_back(argument);
        }
    }
    ConfigureProgramLog(verbose);
    // The recorder wraps the stream's own buffer, so text written through out goes on to AOut.
    TWriteErrorRecorder recorder(*AOut.rdbuf());
    std::ostream out(&recorder);
    const int code = Run(AArgs, out, AErr);
    // A full disk shows at a write or only at the last flush: a dump that did not arrive is a
    // failure, not a success that printed nothing.
    out.flush();
    if (!out) {
        AErr << "velodra-vdm: cannot write to standard output"
             << (recorder.Error() ? ": " + ErrnoText(recorder.Error()) : "") << '\n';
        return code == Success ? Failure : code;
    }
    return code;
}

int Run(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr) {
    // Giving no arguments is wrong usage, so the text goes to standard error; asking for help
    // sends it to standard output and succeeds.
    if (AArgs.empty() || AArgs[0] == "--help" || AArgs[0] == "-h" || AArgs[0] == "help") {
        PrintUsage(AArgs.empty() ? AErr : AOut);
        return AArgs.empty() ? UsageError : Success;
    }
    const std::string& command = AArgs[0];
    // Names the file in error messages; it stays empty when a command fails before it is set.
    std::string subject;
    try {
        if (command == "info" || command == "dump") {
            ExpectArguments(AArgs, 1, command.c_str());
            // Extra arguments after the one file are wrong usage rather than ignored.
            if (AArgs.size() > 2) throw EUsage(command + " takes one file");
            subject = AArgs[1];
            return command == "info" ? RunInfo(subject, AOut) : RunDump(subject, AOut);
        }
        if (command == "convert") {
            ExpectArguments(AArgs, 2, "convert");
            const TOutputChoice choice = ParseOutputOptions(AArgs, 3, false);
            // Options are parsed before this check, so a bad option is reported first.
            if (IsGltf(AArgs[1])) {
                throw EUsage("convert reads model packages (.vdm), and \"" + AArgs[1] +
                             "\" is a glTF model: import reads it (velodra-vdm import " + AArgs[1] + " OUT.vdm)");
            }
            subject = AArgs[1];
            return RunConvert(AArgs[1], AArgs[2], choice);
        }
        if (command == "import") {
            ExpectArguments(AArgs, 2, "import");
            // import takes the same options as convert, without --assets.
            const TOutputChoice choice = ParseOutputOptions(AArgs, 3, false);
            subject = AArgs[1];
            return RunImport(AArgs[1], AArgs[2], choice);
        }
        if (command == "demo-model") {
            ExpectArguments(AArgs, 1, "demo-model");
            // demo-model has only an output argument, so its options start one place earlier and
            // may include --assets.
            const TOutputChoice choice = ParseOutputOptions(AArgs, 2, true);
            subject = AArgs[1];
            return RunDemoModel(AArgs[1], choice);
        }
        throw EUsage("unknown command \"" + command + "\"");
    } catch (const EUsage& error) {
        AErr << "velodra-vdm: " << error.Message() << "\n\n";
        PrintUsage(AErr);
        return UsageError;
    } catch (const std::exception& error) {
        // Any other failure names the file being worked on and returns Failure.
        AErr << "velodra-vdm: " << subject << ": " << error.what() << '\n';
        return Failure;
    }
}

} // namespace velodra::vdmtool
