#pragma once
// A read-only stream buffer over bytes that already lie in memory (a mapped file, a buffer the
// caller keeps). Readers that can decode in place ask it for the bytes still to be read instead of
// copying them out through the stream.
#include <streambuf>
#include <string_view>

namespace velodra {

class TMemoryStreamBuf : public std::streambuf {
public:
    // ABytes must outlive the buffer.
    explicit TMemoryStreamBuf(std::string_view ABytes);

    // The bytes from the read position to the end.
    std::string_view Remaining() const { return {gptr(), static_cast<std::size_t>(egptr() - gptr())}; }

protected:
    pos_type seekoff(off_type AOffset, std::ios_base::seekdir ADirection, std::ios_base::openmode AWhich) override;
    pos_type seekpos(pos_type APosition, std::ios_base::openmode AWhich) override;
};

} // namespace velodra
