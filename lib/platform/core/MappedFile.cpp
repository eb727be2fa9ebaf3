/*
 * Maps a regular, non-empty file read-only and private, then closes the descriptor, which the
 * mapping does not need. Only a failed open throws. A failed stat, a non-regular file or a failed
 * mmap leaves the object empty and not Mapped().
 */
#include "platform/core/MappedFile.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velodra {

TMappedFile::TMappedFile(const std::string& APath) {
    const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError(Format("Cannot open file \"%s\". %s", APath, ErrnoText(errno)));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        FSize = static_cast<std::size_t>(info.st_size);
        // An empty file counts as mapped with no bytes; FData stays null, so the destructor skips
        // munmap.
        if (FSize == 0) {
            FMapped = true;
        } else if (void* data = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE, fd, 0); data != MAP_FAILED) {
            // Read front to back once: ask the kernel to read ahead.
            ::madvise(data, FSize, MADV_SEQUENTIAL);
            FData = data;
            FMapped = true;
        } else {
            // Reset so that Bytes() stays empty for a file that could not be mapped.
            FSize = 0;
        }
    }
    ::close(fd);
}

TMappedFile::~TMappedFile() {
    if (FData) ::munmap(FData, FSize);
}

} // namespace velodra
