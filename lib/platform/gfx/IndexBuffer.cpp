/*
 * Stores indices as raw bytes, two or four per index by format, with Length kept apart from the
 * byte count. Resize sets both, and Index and SetIndex range-check against Length before copying
 * bytes in or out.
 */
#include "platform/gfx/IndexBuffer.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Memory.hpp"

#include <cstring>

namespace velodra {

TIndexBuffer::TIndexBuffer(std::int64_t ALength, TIndexFormat AFormat) : FFormat(AFormat) { SetLength(ALength); }

void TIndexBuffer::SetLength(std::int64_t ALength) { Resize(ALength, true); }

void TIndexBuffer::SetLengthForOverwrite(std::int64_t ALength) { Resize(ALength, false); }

void TIndexBuffer::Resize(std::int64_t ALength, bool AZeroNew) {
    if (ALength < 0) {
        throw EArgumentOutOfRangeException(velodra::Format("index buffer length %d is negative", ALength));
    }
    // A byte count that does not fit would wrap and leave a short buffer behind a long length.
    if (static_cast<std::uint64_t>(ALength) > FData.max_size() / IndexSize()) {
        throw EArgumentOutOfRangeException(velodra::Format("index buffer length %d is too large", ALength));
    }
    // Only the bytes past the old size are zeroed. Shrinking zeroes nothing, and growing from 3 to
    // 5 32-bit indices clears bytes 12 to 19.
    const std::size_t kept = FData.size();
    ResizeLarge(FData, static_cast<std::size_t>(ALength) * IndexSize());
    if (AZeroNew && FData.size() > kept) std::memset(FData.data() + kept, 0, FData.size() - kept);
    // Length is set last, so when ResizeLarge raises, the old length still stands.
    FLength = ALength;
}

void TIndexBuffer::CheckIndex(std::int64_t AIndex) const {
    if (AIndex < 0 || AIndex >= FLength) {
        throw EArgumentOutOfRangeException(
            velodra::Format("index %d outside the index buffer of %d indices", AIndex, FLength));
    }
}

std::uint32_t TIndexBuffer::Index(std::int64_t AIndex) const {
    CheckIndex(AIndex);
    // CheckIndex has kept AIndex below Length, so with 16-bit indices index 4 starts at byte 8.
    const auto* src = FData.data() + static_cast<std::size_t>(AIndex) * IndexSize();
    if (FFormat == TIndexFormat::UInt16) {
        std::uint16_t v;
        // memcpy reads the bytes without assuming the storage is aligned for the integer type.
        std::memcpy(&v, src, 2);
        return v;
    }
    std::uint32_t v;
    std::memcpy(&v, src, 4);
    return v;
}

void TIndexBuffer::SetIndex(std::int64_t AIndex, std::uint32_t AValue) {
    CheckIndex(AIndex);
    auto* dst = FData.data() + static_cast<std::size_t>(AIndex) * IndexSize();
    if (FFormat == TIndexFormat::UInt16) {
        if (AValue > 0xFFFFu) {
            // Keeping the low bits would silently point the triangle at another vertex.
            throw EArgumentOutOfRangeException(
                velodra::Format("index value %d does not fit a 16-bit index buffer", AValue));
        }
        const auto v = static_cast<std::uint16_t>(AValue);
        std::memcpy(dst, &v, 2);
    } else {
        std::memcpy(dst, &AValue, 4);
    }
}

// The format is copied too, so the target's index size follows the source's and Length stays
// consistent with the bytes.
void TIndexBuffer::Assign(const TIndexBuffer& ASource) {
    FFormat = ASource.FFormat;
    FLength = ASource.FLength;
    FData = ASource.FData;
}

} // namespace velodra
