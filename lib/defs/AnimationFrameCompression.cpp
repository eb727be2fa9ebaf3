/*
 * Compresses cached animation frames with LZ4 into a stream made of an 8-byte little-endian raw
 * size followed by one block. Compress writes the header and then the block, and trims the buffer
 * to what was written. Decompress reads the header and checks the claimed size against the block's
 * length before allocating anything. It then requires the decoder to produce exactly that many
 * bytes.
 */
#include "defs/AnimationFrameCompression.hpp"

#include "platform/core/Exceptions.hpp"

#include <lz4.h>

#include <cstring>

namespace velodra {

namespace {

constexpr std::size_t HeaderSize = 8;
// LZ4 never expands a block by more than this factor when decoding.
constexpr std::uint64_t MaxDecodeRatio = 255;

[[noreturn]] void CompressionFailed() { throw Exception("failed to compress to LZ4 data"); }
[[noreturn]] void DecompressionFailed() { throw Exception("failed to decompress LZ4 data"); }

} // namespace

std::vector<std::uint8_t> TAnimationFrameCompression::Compress(const void* AData, std::size_t ASize) {
    // More bytes than LZ4_MAX_INPUT_SIZE, or a null pointer with a nonzero size, raises. An empty
    // input is allowed.
    if (ASize > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE) || (ASize > 0 && !AData)) CompressionFailed();
    const int rawSize = static_cast<int>(ASize);
    const int bound = LZ4_compressBound(rawSize);
    if (bound <= 0) CompressionFailed();
    std::vector<std::uint8_t> stream(HeaderSize + static_cast<std::size_t>(bound));
    // Byte i holds bits 8i to 8i+7 of the size. For example, 300 bytes is written as 2C 01
    // followed by six zero bytes.
    for (std::size_t i = 0; i < HeaderSize; ++i)
        stream[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(ASize) >> (8 * i));
    const int written = LZ4_compress_default(static_cast<const char*>(AData),
                                             reinterpret_cast<char*>(stream.data() + HeaderSize), rawSize, bound);
    if (written <= 0) CompressionFailed();
    // The buffer is sized for the worst case and then cut down to the header plus the block LZ4
    // actually wrote.
    stream.resize(HeaderSize + static_cast<std::size_t>(written));
    return stream;
}

std::vector<std::uint8_t> TAnimationFrameCompression::Decompress(const std::vector<std::uint8_t>& AStream) {
    // A stream that is only a header, or shorter, has no block to decode.
    if (AStream.size() <= HeaderSize) DecompressionFailed();
    std::uint64_t rawSize = 0;
    for (std::size_t i = 0; i < HeaderSize; ++i) rawSize |= static_cast<std::uint64_t>(AStream[i]) << (8 * i);
    const std::uint64_t blockSize = AStream.size() - HeaderSize;
    // A size LZ4 could never have produced from this block is a corrupt header; it must not decide
    // how much memory is taken.
    if (rawSize == 0 || rawSize > static_cast<std::uint64_t>(LZ4_MAX_INPUT_SIZE) ||
        rawSize > blockSize * MaxDecodeRatio + 16 ||
        blockSize > static_cast<std::uint64_t>(LZ4_compressBound(static_cast<int>(rawSize)))) {
        DecompressionFailed();
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(rawSize));
    const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(AStream.data() + HeaderSize),
                                            reinterpret_cast<char*>(raw.data()), static_cast<int>(blockSize),
                                            static_cast<int>(rawSize));
    // A decode that is shorter than the header's size, or that fails, raises.
    if (decoded <= 0 || static_cast<std::uint64_t>(decoded) != rawSize) DecompressionFailed();
    return raw;
}

} // namespace velodra
