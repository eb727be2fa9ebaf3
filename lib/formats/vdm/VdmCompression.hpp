#pragma once
// zlib compression of model package payloads.
#include <cstddef>
#include <string>
#include <string_view>

namespace velodra {

// A zlib stream (deflate, window bits 15, memory level 8, default strategy) at the given level.
std::string DeflatePayload(std::string_view AData, int ALevel);

// Inflates a zlib- or gzip-framed stream (recognised by its first bytes). Raises a clear error for
// corrupt data, for a stream that ends before its end mark, and for output beyond AMaxBytes; bytes
// after the end mark are ignored.
std::string InflatePayload(std::string_view AData, std::size_t AMaxBytes);

} // namespace velodra
