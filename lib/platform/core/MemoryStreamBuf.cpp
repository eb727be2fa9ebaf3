/*
 * Presents caller-owned bytes as the get area of a streambuf and seeks by moving the read pointer
 * within them.
 */
#include "platform/core/MemoryStreamBuf.hpp"

namespace velodra {

TMemoryStreamBuf::TMemoryStreamBuf(std::string_view ABytes) {
    // The get area never writes through these pointers.
    char* begin = const_cast<char*>(ABytes.data());
    setg(begin, begin, begin + ABytes.size());
}

TMemoryStreamBuf::pos_type TMemoryStreamBuf::seekoff(off_type AOffset, std::ios_base::seekdir ADirection,
                                                     std::ios_base::openmode AWhich) {
    // Only a read position exists; a request for the output side alone fails with -1.
    if (!(AWhich & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = 0;
    if (ADirection == std::ios_base::cur) base = gptr() - eback();
    else if (ADirection == std::ios_base::end) base = egptr() - eback();
    const off_type target = base + AOffset;
    // Targets outside 0..size fail and leave the position as it was; the end itself is allowed.
    // Example: size 10, current 4, offset 7 gives 11, which is rejected.
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

TMemoryStreamBuf::pos_type TMemoryStreamBuf::seekpos(pos_type APosition, std::ios_base::openmode AWhich) {
    return seekoff(off_type(APosition), std::ios_base::beg, AWhich);
}

} // namespace velodra
