#pragma once
// Copies a vertex array into another vertex format.
#include "platform/gfx/VertexBuffer.hpp"

#include <memory>

namespace velodra {

// A new array of AFormat and ALength vertices; every element both formats have is copied for the
// first min(ALength, source length) vertices, everything else is zero.
std::unique_ptr<TVertexBuffer> RepackVertices(const TVertexBuffer& ASource, TVertexFormats AFormat,
                                              std::int64_t ALength);

} // namespace velodra
