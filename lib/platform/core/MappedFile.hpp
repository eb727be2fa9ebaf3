#pragma once
// A file mapped read-only into memory for as long as the object lives, so that a large file is
// decoded where it lies instead of being copied into a buffer first.
#include <string>
#include <string_view>

namespace velodra {

class TMappedFile {
public:
    // Raises EFOpenError ("Cannot open file ...") when the file cannot be opened; a file that can be
    // opened but not mapped (a pipe, a device) leaves the object not Mapped().
    explicit TMappedFile(const std::string& APath);
    ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    bool Mapped() const { return FMapped; }
    // The file's bytes (empty for an empty file or one that is not mapped).
    std::string_view Bytes() const { return {static_cast<const char*>(FData), FSize}; }

private:
    void* FData = nullptr;
    std::size_t FSize = 0;
    bool FMapped = false;
};

} // namespace velodra
