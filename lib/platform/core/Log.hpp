#pragma once
// The debug log: one line per call, thread-safe. Lines go to stderr unless a sink is installed
// (tests install one to read what was logged).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velodra {

using TLogSink = std::function<void(const std::string& ALine)>;

// Writes one line (a trailing line break is not needed). Never throws: a line the sink rejects (by
// throwing) or logs from inside the sink goes to stderr.
void DebugLog(std::string_view ALine);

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
