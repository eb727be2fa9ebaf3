/*
 * Converts the header to and from its fixed 32-byte layout: the magic at offset 0, the version at
 * 12, the timestamp double at 16, the format at 24 and the options byte at 28, with the rest left
 * zero. Multi-byte fields are copied in native byte order, which the static assertion pins to
 * little endian. Write and Read move those bytes through streams and raise on a failed write or a
 * short read. CompressionLevel maps the option bits to a zlib level.
 */
#include "formats/vdm/VdmHeader.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <bit>
#include <cstring>
#include <zlib.h>

namespace velodra {

namespace {

// Fields are copied as they lie in memory, so a big-endian build would produce a different byte
// layout; this stops such a build from compiling.
static_assert(std::endian::native == std::endian::little, "the header is written in the machine's byte order");

template <typename T>
void Put(std::array<std::uint8_t, TVDMHeader::Size>& ABytes, std::size_t AOffset, T AValue) {
    // memcpy places a value at any offset without alignment or aliasing concerns.
    std::memcpy(ABytes.data() + AOffset, &AValue, sizeof(T));
}

template <typename T>
T Get(const std::array<std::uint8_t, TVDMHeader::Size>& ABytes, std::size_t AOffset) {
    T value;
    std::memcpy(&value, ABytes.data() + AOffset, sizeof(T));
    return value;
}

} // namespace

int TVDMHeader::CompressionLevel() const {
    // Checked first, so when both bits are set (Options 0x18) the result is Z_BEST_SPEED.
    if (Options & VDMOption::FastestCompression) return Z_BEST_SPEED;
    if (Options & VDMOption::BestCompression) return Z_BEST_COMPRESSION;
    return Z_DEFAULT_COMPRESSION;
}

std::array<std::uint8_t, TVDMHeader::Size> TVDMHeader::ToBytes() const {
    // Nothing writes bytes 10–11 or 29–31, so they stay zero.
    std::array<std::uint8_t, Size> bytes{}; // reserved bytes stay zero
    std::memcpy(bytes.data(), FileMagic.data(), FileMagic.size());
    Put(bytes, 12, Version);
    Put(bytes, 16, Timestamp);
    Put(bytes, 24, Format);
    bytes[28] = Options;
    return bytes;
}

TVDMHeader TVDMHeader::FromBytes(const std::array<std::uint8_t, Size>& ABytes) {
    TVDMHeader header;
    // The magic is taken as read and not compared; a file with other bytes here still gives a
    // header.
    std::memcpy(header.FileMagic.data(), ABytes.data(), header.FileMagic.size());
    header.Version = Get<std::uint32_t>(ABytes, 12);
    header.Timestamp = Get<double>(ABytes, 16);
    header.Format = Get<std::uint32_t>(ABytes, 24);
    header.Options = ABytes[28];
    return header;
}

void TVDMHeader::Write(std::ostream& AStream) const {
    const auto bytes = ToBytes();
    AStream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!AStream) throw Exception("failed to write the model file header");
}

TVDMHeader TVDMHeader::Read(std::istream& AStream) {
    std::array<std::uint8_t, Size> bytes{};
    AStream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // gcount reports how many bytes arrived. For example, a 20-byte stream raises "model file too
    // short: 20 bytes where the header needs 32".
    if (static_cast<std::size_t>(AStream.gcount()) != Size) {
        throw Exception(velodra::Format("model file too short: %d bytes where the header needs %d",
                               static_cast<std::int64_t>(AStream.gcount()), static_cast<std::int64_t>(Size)));
    }
    return FromBytes(bytes);
}

} // namespace velodra
