#pragma once
// CRC-32 of the vertex keys: the same polynomial, initial value and result as zlib's crc32(0, ...).
// The keys are short (104 bytes) and hashed once per polygon corner, where zlib's general routine
// spends most of its time on set-up: x86-64 processors with a carry-less multiply fold 16 bytes a
// step, others use tables eight bytes a step.
#include <cstddef>
#include <cstdint>

namespace velodra {

std::uint32_t Crc32(const void* AData, std::size_t ASize);
// The table form alone, whatever the processor offers (the folded form is checked against it).
std::uint32_t Crc32Tables(const void* AData, std::size_t ASize);

} // namespace velodra
