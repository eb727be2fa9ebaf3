/*
 * Implements the vertex buffer's storage and typed access. Every accessor goes through ElementPtr,
 * which first checks the vertex number against FLength and then gives null when the format lacks
 * the element, so getters fall back to a default value and setters write nothing. Vertex n's
 * element sits at n * FVertexSize plus the element's offset in packing order. FVertexSize comes
 * from the format at construction and from Assign, and Resize sizes FData to FLength * FVertexSize
 * bytes through ResizeLarge.
 */
#include "platform/gfx/VertexBuffer.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Memory.hpp"

#include <cstring>

namespace velodra {

namespace {

// Sets and slots map onto four consecutive enumeration values (ColorElement, ColorFElement and
// TexCoordElement add 2, 6 or 10), so a slot outside 0..3 would name another element: texture set
// 4 would give 14, which is BiNormal.
void CheckSlot(int ASlot, const char* AWhat) {
    if (ASlot < 0 || ASlot > 3) {
        throw EArgumentOutOfRangeException(velodra::Format("%s slot %d outside 0..3", AWhat, ASlot));
    }
}

} // namespace

// FVertexSize must be set before SetLength runs, because Resize multiplies by it; the class
// declares FFormat and FVertexSize in the same order as this initialiser list.
TVertexBuffer::TVertexBuffer(TVertexFormats AFormat, std::int64_t ALength)
    : FFormat(AFormat), FVertexSize(velodra::VertexSize(AFormat)) {
    SetLength(ALength);
}

void TVertexBuffer::SetLength(std::int64_t ALength) { Resize(ALength, true); }

void TVertexBuffer::SetLengthForOverwrite(std::int64_t ALength) { Resize(ALength, false); }

void TVertexBuffer::Resize(std::int64_t ALength, bool AZeroNew) {
    if (ALength < 0) {
        throw EArgumentOutOfRangeException(velodra::Format("vertex buffer length %d is negative", ALength));
    }
    // A byte count that does not fit would wrap and leave a short buffer behind a long length.
    if (FVertexSize > 0 && static_cast<std::uint64_t>(ALength) > FData.max_size() / FVertexSize) {
        throw EArgumentOutOfRangeException(velodra::Format("vertex buffer length %d is too large", ALength));
    }
    // Only the bytes past the old size are zeroed: 10 vertices of 24 bytes grown to 12 zero bytes
    // 240..287 and leave 0..239 as they were. With an empty format FVertexSize is 0, so the buffer
    // stays empty whatever the length.
    const std::size_t kept = FData.size();
    ResizeLarge(FData, static_cast<std::size_t>(ALength) * FVertexSize);
    if (AZeroNew && FData.size() > kept) std::memset(FData.data() + kept, 0, FData.size() - kept);
    FLength = ALength;
}

// Offsets build up as in VertexElementOffset, following packing order rather than enumeration
// order: Vertex, TexCoord0 and ColorF0 give offsets 0, 12 and 20.
std::vector<TVertexElementDeclaration> TVertexBuffer::GetVertexDeclarations() const {
    std::vector<TVertexElementDeclaration> result;
    std::size_t offset = 0;
    for (TVertexFormat e : VertexPackingOrder) {
        if (!FFormat.Contains(e)) continue;
        result.push_back({e, offset});
        offset += VertexElementSize(e);
    }
    return result;
}

void TVertexBuffer::CheckIndex(std::int64_t AIndex) const {
    if (AIndex < 0 || AIndex >= FLength) {
        throw EArgumentOutOfRangeException(
            velodra::Format("vertex %d outside the vertex buffer of %d vertices", AIndex, FLength));
    }
}

// The index check comes before the format check, so an out-of-range vertex raises even for an
// element the format lacks.
std::uint8_t* TVertexBuffer::ElementPtr(TVertexFormat AElement, std::int64_t AIndex) {
    CheckIndex(AIndex);
    if (!FFormat.Contains(AElement)) return nullptr;
    return FData.data() + static_cast<std::size_t>(AIndex) * FVertexSize + ElementOffset(AElement);
}

const std::uint8_t* TVertexBuffer::ElementPtr(TVertexFormat AElement, std::int64_t AIndex) const {
    // The const overload reuses the non-const one, which only computes an address and writes
    // nothing.
    return const_cast<TVertexBuffer*>(this)->ElementPtr(AElement, AIndex);
}

TPoint3D TVertexBuffer::GetPoint(TVertexFormat AElement, std::int64_t AIndex) const {
    TPoint3D p;
    if (const auto* src = ElementPtr(AElement, AIndex)) {
        // Each float is copied separately because the element may sit at any byte offset, so it
        // may not be aligned for a float read.
        std::memcpy(&p.X, src, 4);
        std::memcpy(&p.Y, src + 4, 4);
        std::memcpy(&p.Z, src + 8, 4);
    }
    return p;
}

void TVertexBuffer::SetPoint(TVertexFormat AElement, std::int64_t AIndex, const TPoint3D& AValue) {
    if (auto* dst = ElementPtr(AElement, AIndex)) {
        std::memcpy(dst, &AValue.X, 4);
        std::memcpy(dst + 4, &AValue.Y, 4);
        std::memcpy(dst + 8, &AValue.Z, 4);
    }
}

TPointF TVertexBuffer::TexCoord(int ASet, std::int64_t AIndex) const {
    CheckSlot(ASet, "texture coordinate");
    TPointF p;
    if (const auto* src = ElementPtr(TexCoordElement(ASet), AIndex)) {
        std::memcpy(&p.X, src, 4);
        std::memcpy(&p.Y, src + 4, 4);
    }
    return p;
}

void TVertexBuffer::SetTexCoord(int ASet, std::int64_t AIndex, const TPointF& AValue) {
    CheckSlot(ASet, "texture coordinate");
    if (auto* dst = ElementPtr(TexCoordElement(ASet), AIndex)) {
        std::memcpy(dst, &AValue.X, 4);
        std::memcpy(dst + 4, &AValue.Y, 4);
    }
}

// The float slot is preferred; otherwise the packed slot is read and converted, and with neither a
// default colour comes back.
TAlphaColorF TVertexBuffer::ColorF(int ASlot, std::int64_t AIndex) const {
    CheckSlot(ASlot, "colour");
    if (const auto* src = ElementPtr(ColorFElement(ASlot), AIndex)) {
        TAlphaColorF c;
        std::memcpy(&c.R, src, 4);
        std::memcpy(&c.G, src + 4, 4);
        std::memcpy(&c.B, src + 8, 4);
        std::memcpy(&c.A, src + 12, 4);
        return c;
    }
    if (const auto* src = ElementPtr(ColorElement(ASlot), AIndex)) {
        TAlphaColor packed;
        std::memcpy(&packed, src, 4);
        return TAlphaColorF::FromAlphaColor(packed);
    }
    return {};
}

void TVertexBuffer::SetColorF(int ASlot, std::int64_t AIndex, const TAlphaColorF& AValue) {
    CheckSlot(ASlot, "colour");
    // When the format has both slots only the float one is written, and the packed bytes keep
    // their old value.
    if (auto* dst = ElementPtr(ColorFElement(ASlot), AIndex)) {
        std::memcpy(dst, &AValue.R, 4);
        std::memcpy(dst + 4, &AValue.G, 4);
        std::memcpy(dst + 8, &AValue.B, 4);
        std::memcpy(dst + 12, &AValue.A, 4);
    } else if (auto* packedDst = ElementPtr(ColorElement(ASlot), AIndex)) {
        const TAlphaColor packed = AValue.ToAlphaColor();
        std::memcpy(packedDst, &packed, 4);
    }
}

TAlphaColor TVertexBuffer::Color(int ASlot, std::int64_t AIndex) const {
    CheckSlot(ASlot, "colour");
    // The packed bytes are returned only when there is no float slot, because SetColorF updates
    // only the float slot when both exist. Every other case goes through ColorF.
    if (const auto* src = ElementPtr(ColorElement(ASlot), AIndex); src && !FFormat.Contains(ColorFElement(ASlot))) {
        TAlphaColor packed;
        std::memcpy(&packed, src, 4);
        return packed;
    }
    return ColorF(ASlot, AIndex).ToAlphaColor();
}

void TVertexBuffer::SetColor(int ASlot, std::int64_t AIndex, TAlphaColor AValue) {
    // Routing through floats makes SetColor pick the same slot as SetColorF.
    SetColorF(ASlot, AIndex, TAlphaColorF::FromAlphaColor(AValue));
}

void TVertexBuffer::Assign(const TVertexBuffer& ASource) {
    // All four fields are copied together, so FVertexSize and FData keep matching the new format.
    FFormat = ASource.FFormat;
    FVertexSize = ASource.FVertexSize;
    FLength = ASource.FLength;
    FData = ASource.FData;
}

// For TexCoord0 in a 20-byte Vertex+TexCoord0 vertex: element size 8, offset 12, and vertex v's
// bytes at v*20+12 go to v*8 in the result.
std::vector<std::uint8_t> TVertexBuffer::ExtractElement(TVertexFormat AElement) const {
    if (!HasElement(AElement)) return {};
    const std::size_t elementSize = VertexElementSize(AElement);
    const std::size_t offset = ElementOffset(AElement);
    const auto count = static_cast<std::size_t>(FLength);
    std::vector<std::uint8_t> packed(count * elementSize);
    const std::uint8_t* source = FData.data();
    for (std::size_t v = 0; v < count; ++v) {
        std::memcpy(packed.data() + v * elementSize, source + v * FVertexSize + offset, elementSize);
    }
    return packed;
}

} // namespace velodra
