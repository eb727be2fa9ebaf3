#include "defs/Crc32.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace velodra {

namespace {

using TCrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr TCrcTables MakeTables() {
    TCrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t s = 1; s < 8; ++s) {
        for (std::size_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
    }
    return t;
}

constexpr TCrcTables Tables = MakeTables();

} // namespace

std::uint32_t Crc32(const void* AData, std::size_t ASize) {
    const auto* p = static_cast<const std::uint8_t*>(AData);
    std::uint32_t c = ~0u;
    while (std::endian::native == std::endian::little && ASize >= 8) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4); // little-endian words, as the tables expect
        std::memcpy(&hi, p + 4, 4);
        lo ^= c;
        c = Tables[7][lo & 0xFFu] ^ Tables[6][(lo >> 8) & 0xFFu] ^ Tables[5][(lo >> 16) & 0xFFu] ^ Tables[4][lo >> 24] ^
            Tables[3][hi & 0xFFu] ^ Tables[2][(hi >> 8) & 0xFFu] ^ Tables[1][(hi >> 16) & 0xFFu] ^ Tables[0][hi >> 24];
        p += 8;
        ASize -= 8;
    }
    while (ASize--) c = Tables[0][(c ^ *p++) & 0xFFu] ^ (c >> 8);
    return ~c;
}

} // namespace velodra
