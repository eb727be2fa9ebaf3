/*
 * Keeps one TVelodraLoadOptions per thread in a thread_local, so loads on different threads never
 * see each other's options; FromFile sets only PathOrUID and leaves every other field at its
 * default.
 */
#include "defs/LoadOptions.hpp"

namespace velodra {

namespace {

thread_local TVelodraLoadOptions CurrentOptions;

} // namespace

TVelodraLoadOptions TVelodraLoadOptions::FromFile(const std::string& AFilename) {
    TVelodraLoadOptions options;
    options.FileInfo.PathOrUID = AFilename;
    return options;
}

const TVelodraLoadOptions& CurrentThreadLoadOptions() { return CurrentOptions; }

void SetCurrentThreadLoadOptions(const TVelodraLoadOptions& AOptions) { CurrentOptions = AOptions; }

void ResetCurrentThreadLoadOptions() { CurrentOptions = TVelodraLoadOptions(); }

} // namespace velodra
