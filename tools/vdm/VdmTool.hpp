#pragma once
// The commands of velodra-vdm, the model package file inspector and converter.
#include "formats/vdm/VdmHeader.hpp"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace velodra::vdmtool {

// Exit codes.
constexpr int Success = 0;
constexpr int Failure = 1; // a file could not be read, decoded or written, or standard output failed
constexpr int UsageError = 2;

// How convert and demo-model write their output; unset fields keep the defaults of each command.
struct TOutputChoice {
    std::optional<TVDMFormat> Format;
    // 0: not compressed; otherwise the option bits of the chosen compression.
    std::uint8_t Compression = 0;
    bool Compact = false;
    std::string AssetsFolder;

    // The header's options byte for that payload format (only JSON text is indented).
    std::uint8_t OptionsByte(TVDMFormat AFormat) const;
};

void PrintUsage(std::ostream& AOut);

int RunInfo(const std::string& AFile, std::ostream& AOut);
int RunDump(const std::string& AFile, std::ostream& AOut);
int RunConvert(const std::string& AInput, const std::string& AOutput, const TOutputChoice& AChoice);
int RunDemoModel(const std::string& AOutput, const TOutputChoice& AChoice);
// A glTF model (".gltf", ".glb") saved as a package; its images are written beside the package.
int RunImport(const std::string& AInput, const std::string& AOutput, const TOutputChoice& AChoice);

// Parses the command line and runs the command; errors go to AErr. "--verbose" (or "--log")
// anywhere lets the engine's debug log through to stderr; without it only warnings and errors go
// there. Text that cannot be written to AOut (standard output) is a failure with a message.
int Main(const std::vector<std::string>& AArguments, std::ostream& AOut, std::ostream& AErr);

} // namespace velodra::vdmtool
