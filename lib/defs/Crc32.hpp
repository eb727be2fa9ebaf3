#pragma once
// CRC-32 of the vertex keys: the same polynomial, initial value and result as zlib's crc32(0, ...),
// computed eight bytes at a step. The keys are short (104 bytes) and hashed once per polygon corner,
// where zlib's general routine spends most of its time on set-up.
#include <cstddef>
#include <cstdint>

namespace velodra {

std::uint32_t Crc32(const void* AData, std::size_t ASize);

} // namespace velodra
