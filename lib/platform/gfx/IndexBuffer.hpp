#pragma once
// Triangle index storage: Length indices of 16 or 32 bits; every three form one triangle.
#include "platform/core/Memory.hpp"

#include <cstdint>
#include <vector>

namespace velodra {

enum class TIndexFormat : std::uint8_t { UInt16 = 0, UInt32 = 1 };

class TIndexBuffer {
public:
    explicit TIndexBuffer(std::int64_t ALength = 0, TIndexFormat AFormat = TIndexFormat::UInt32);

    TIndexFormat Format() const { return FFormat; }
    std::size_t IndexSize() const { return FFormat == TIndexFormat::UInt16 ? 2 : 4; }
    std::int64_t Length() const { return FLength; }
    // Resizes; new indices are zero.
    void SetLength(std::int64_t ALength);
    // As SetLength, but new indices hold whatever the memory held: for a caller that writes every
    // one of them before anything reads them.
    void SetLengthForOverwrite(std::int64_t ALength);
    std::size_t Size() const { return FData.size(); }
    std::uint8_t* Buffer() { return FData.data(); }
    const std::uint8_t* Buffer() const { return FData.data(); }

    // Range-checked access; a value above 65535 written to a 16-bit buffer raises
    // EArgumentOutOfRangeException and leaves the buffer unchanged.
    std::uint32_t Index(std::int64_t AIndex) const;
    void SetIndex(std::int64_t AIndex, std::uint32_t AValue);

    // Same format and the same bytes as ASource.
    void Assign(const TIndexBuffer& ASource);

private:
    void CheckIndex(std::int64_t AIndex) const;
    void Resize(std::int64_t ALength, bool AZeroNew);

    TIndexFormat FFormat;
    std::int64_t FLength = 0;
    TByteStorage FData;
};

} // namespace velodra
