#include "platform/core/Files.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <cerrno>
#include <system_error>

namespace velodra {

std::string ErrnoText(int AError) { return std::error_code(AError, std::generic_category()).message(); }

std::ifstream OpenFileForReading(const std::string& APath) {
    errno = 0;
    std::ifstream file(APath, std::ios::binary);
    if (!file) throw EFOpenError(Format("Cannot open file \"%s\". %s", APath, ErrnoText(errno ? errno : ENOENT)));
    return file;
}

} // namespace velodra
