#include "platform/core/Files.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include "platform/core/Guid.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace velodra {

std::string ErrnoText(int AError) { return std::error_code(AError, std::generic_category()).message(); }

std::ifstream OpenFileForReading(const std::string& APath) {
    // A folder opens like a file on Linux and only fails at the first read, with a message that
    // names neither the folder nor the mistake.
    std::error_code ignored;
    if (std::filesystem::is_directory(APath, ignored))
        throw EFOpenError(Format("Cannot open file \"%s\". %s", APath, ErrnoText(EISDIR)));
    errno = 0;
    std::ifstream file(APath, std::ios::binary);
    if (!file) throw EFOpenError(Format("Cannot open file \"%s\". %s", APath, ErrnoText(errno ? errno : ENOENT)));
    return file;
}

void WriteFileReplacing(const std::string& APath, const std::function<void(std::ostream&)>& AWrite) {
    const std::string temporary = APath + "." + TGUID::NewGuid().ToHexString() + ".tmp";
    try {
        {
            errno = 0;
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            if (!file) throw EFCreateError(Format("Cannot create file \"%s\". %s", APath, ErrnoText(errno ? errno : EACCES)));
            errno = 0; // what the writes or the close fail with, for the message
            AWrite(file);
            file.close();
            if (!file) {
                const int error = errno;
                throw EFCreateError(Format("Cannot write file \"%s\"%s", APath, error ? ". " + ErrnoText(error) : ""));
            }
        }
        if (std::rename(temporary.c_str(), APath.c_str()) != 0) {
            throw EFCreateError(Format("Cannot create file \"%s\". %s", APath, ErrnoText(errno)));
        }
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
}

} // namespace velodra
