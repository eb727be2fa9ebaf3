/*
 * Compresses a byte string into a zlib stream, and inflates zlib or gzip streams back up to a size
 * cap. Both functions feed zlib in slices of at most SliceBytes, because z_stream counts input and
 * output in 32-bit fields. Both grow the output string by doubling as it fills and trim it to the
 * bytes written at the end. Inflation ends the zlib stream on every exit, including exceptions.
 */
#include "formats/vdm/VdmCompression.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Memory.hpp"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace velodra {

namespace {

constexpr int WindowBits = 15;
constexpr int AutoDetectHeader = 32; // added to the window bits: accept zlib and gzip framing
constexpr int MemoryLevel = 8;
// zlib counts in 32-bit units; feed larger inputs in slices of this size.
constexpr std::size_t SliceBytes = std::size_t{1} << 30;

std::string ZlibMessage(const z_stream& AStream, int ACode) {
    // zlib sets msg only for some failures; zError gives a generic text for the code otherwise.
    return AStream.msg ? std::string(AStream.msg) : std::string(zError(ACode));
}

} // namespace

std::string DeflatePayload(std::string_view AData, int ALevel) {
    z_stream stream{};
    int code = deflateInit2(&stream, ALevel, Z_DEFLATED, WindowBits, MemoryLevel, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) throw Exception(Format("failed to start zlib compression: %s", ZlibMessage(stream, code)));

    std::string out;
    // The output starts at a quarter of the input and never below 64 bytes, so it is seldom
    // regrown.
    ResizeLarge(out, std::max<std::size_t>(64, AData.size() / 4));
    std::size_t written = 0;
    std::size_t consumed = 0;
    do {
        // A 3 GiB input is fed as three 1 GiB slices, and only the third is marked last. An empty
        // input still runs once, with last true, so Z_FINISH writes a complete empty stream.
        const std::size_t slice = std::min(SliceBytes, AData.size() - consumed);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data() + consumed));
        stream.avail_in = static_cast<uInt>(slice);
        const bool last = consumed + slice == AData.size();
        do {
            if (written == out.size()) ResizeLarge(out, out.size() * 2);
            const std::size_t room = std::min(SliceBytes, out.size() - written);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
            stream.avail_out = static_cast<uInt>(room);
            code = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            written += room - stream.avail_out;
        } while (stream.avail_out == 0 || (last && code != Z_STREAM_END));
        consumed += slice;
    } while (consumed < AData.size());
    deflateEnd(&stream);
    out.resize(written);
    return out;
}

std::string InflatePayload(std::string_view AData, std::size_t AMaxBytes) {
    z_stream stream{};
    int code = inflateInit2(&stream, WindowBits + AutoDetectHeader);
    if (code != Z_OK) throw Exception(Format("failed to start zlib decompression: %s", ZlibMessage(stream, code)));

    std::string out;
    // The output starts at four times the input, never below 4096 bytes and never above AMaxBytes.
    ResizeLarge(out, std::min(AMaxBytes, std::max<std::size_t>(4096, AData.size() * 4)));
    std::size_t written = 0;
    std::size_t consumed = 0;
    try {
        for (;;) {
            if (stream.avail_in == 0 && consumed < AData.size()) {
                const std::size_t slice = std::min(SliceBytes, AData.size() - consumed);
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data() + consumed));
                stream.avail_in = static_cast<uInt>(slice);
                consumed += slice;
            }
            if (written == out.size()) {
                // Filling the output up to AMaxBytes without reaching the stream's end raises the
                // error. With an AMaxBytes of 0, the first pass raises it at once.
                if (out.size() >= AMaxBytes) {
                    throw Exception(Format("compressed model data inflates beyond the limit of %d bytes",
                                           static_cast<std::int64_t>(AMaxBytes)));
                }
                ResizeLarge(out, std::min(AMaxBytes, out.size() * 2));
            }
            const std::size_t room = std::min(SliceBytes, out.size() - written);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
            stream.avail_out = static_cast<uInt>(room);
            code = inflate(&stream, Z_NO_FLUSH);
            written += room - stream.avail_out;
            if (code == Z_STREAM_END) break;
            // Z_BUF_ERROR with every input byte consumed means the stream cannot progress, because
            // it has no end mark. When input remains, Z_BUF_ERROR only means the output window was
            // full, so the loop continues.
            if (code == Z_BUF_ERROR && stream.avail_in == 0 && consumed == AData.size()) {
                throw Exception("compressed model data is truncated: the zlib stream ends before its end mark");
            }
            if (code != Z_OK && code != Z_BUF_ERROR) {
                throw Exception(Format("compressed model data is corrupt: %s", ZlibMessage(stream, code)));
            }
        }
    } catch (...) {
        // The zlib state is freed before rethrowing, so a failed inflate does not leak it.
        inflateEnd(&stream);
        throw;
    }
    inflateEnd(&stream);
    out.resize(written);
    return out;
}

} // namespace velodra
