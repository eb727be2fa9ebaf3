#pragma once
// LZ4 compression of cached animation frames, and the packing of single vertex components that
// frames and per-component GPU streams hold.
//
// A compressed stream is the byte count of the raw data (8 bytes, little endian) followed by one
// LZ4 block, so that decoding knows how much room it needs and can check what it got.
#include "platform/gfx/VertexBuffer.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velodra {

class TAnimationFrameCompression {
public:
    // "failed to compress to LZ4 data" when LZ4 refuses the input (more than its block limit).
    static std::vector<std::uint8_t> Compress(const void* AData, std::size_t ASize);
    static std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& AData) {
        return Compress(AData.data(), AData.size());
    }
    // "failed to decompress LZ4 data" for a stream that is truncated, corrupt, or decodes to nothing.
    static std::vector<std::uint8_t> Decompress(const std::vector<std::uint8_t>& AStream);

    // The values of one element of every vertex, packed (see TVertexBuffer::ExtractElement).
    static std::vector<std::uint8_t> ExtractComponent(const TVertexBuffer& AVertices, TVertexFormat AElement) {
        return AVertices.ExtractElement(AElement);
    }
    // The positions, 12 bytes per vertex.
    static std::vector<std::uint8_t> ExtractPositions(const TVertexBuffer& AVertices) {
        return AVertices.ExtractElement(TVertexFormat::Vertex);
    }
};

} // namespace velodra
