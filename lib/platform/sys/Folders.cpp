/*
 * Keeps a mutex-guarded, process-wide folder override. CommonAppDataFolder returns it, or /var/tmp
 * while it is empty.
 */
#include "platform/sys/Folders.hpp"

#include <mutex>

namespace velodra {

namespace {
// Function-local statics exist on first use, even when called during other static initialisation.
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::string& Override() {
    static std::string folder;
    return folder;
}
} // namespace

std::string CommonAppDataFolder() {
    std::lock_guard lock(Lock());
    // A copy is returned under the lock, so a concurrent Set cannot change it while it is being
    // read.
    return Override().empty() ? std::string("/var/tmp") : Override();
}

void SetCommonAppDataFolder(const std::string& AFolder) {
    std::lock_guard lock(Lock());
    Override() = AFolder;
}

} // namespace velodra
