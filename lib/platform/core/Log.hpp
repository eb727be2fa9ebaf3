#pragma once
// The debug log: one line per call, thread-safe, each at a level. An installed sink receives every
// line (tests install one to read what was logged); without one, lines at or above the stderr level
// go to stderr. That level is Warning unless the environment variable VELODRA_LOG says otherwise
// ("debug", "warning", "error", "off"), so that a program prints only what its user should act on.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velodra {

using TLogSink = std::function<void(const std::string& ALine)>;

enum class TLogLevel : std::uint8_t { Debug, Warning, Error, Off };

// Writes one line (a trailing line break is not needed). Never throws: a line the sink rejects (by
// throwing) or logs from inside the sink goes to stderr (if its level reaches the stderr level).
void DebugLog(std::string_view ALine);
void DebugLog(TLogLevel ALevel, std::string_view ALine);

// The least level written to stderr when no sink is installed; Off writes nothing.
TLogLevel StderrLogLevel();
void SetStderrLogLevel(TLogLevel ALevel);
// "debug", "warning", "error" or "off" (any case); nothing for another text.
std::optional<TLogLevel> ParseLogLevel(std::string_view AText);
// What a program does at start: Debug when AVerbose, else the level VELODRA_LOG names, else Warning.
// An unknown VELODRA_LOG is reported on stderr once and ignored.
void ConfigureProgramLog(bool AVerbose);

// Installs ASink in place of the current one and returns the previous sink; an empty sink
// restores stderr.
TLogSink SetDebugLogSink(TLogSink ASink);

// Collects every line logged while it lives, then restores the previous sink.
class TLogCapture {
public:
    TLogCapture();
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(std::string_view AText) const;

private:
    struct State;
    State* FState;
    TLogSink FPrevious;
};

} // namespace velodra
