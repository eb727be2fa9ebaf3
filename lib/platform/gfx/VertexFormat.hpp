#pragma once
// Vertex elements and their packing. The elements of a vertex are packed without gaps in a fixed
// order that is not the order of their enumeration values:
//   Vertex, Normal, Color0..3, TexCoord0..3, BiNormal, Tangent, ColorF0..3.
#include <array>
#include <cstddef>
#include <cstdint>

namespace velodra {

enum class TVertexFormat : std::uint8_t {
    Vertex = 0,
    Normal = 1,
    Color0 = 2, Color1 = 3, Color2 = 4, Color3 = 5,
    ColorF0 = 6, ColorF1 = 7, ColorF2 = 8, ColorF3 = 9,
    TexCoord0 = 10, TexCoord1 = 11, TexCoord2 = 12, TexCoord3 = 13,
    BiNormal = 14,
    Tangent = 15,
};

constexpr int VertexFormatCount = 16;

// A set of vertex elements in 16 bits (bit n = element with enumeration value n).
class TVertexFormats {
public:
    constexpr TVertexFormats() = default;
    constexpr TVertexFormats(std::initializer_list<TVertexFormat> AElements) {
        for (TVertexFormat e : AElements) FBits = static_cast<std::uint16_t>(FBits | Bit(e));
    }
    static constexpr TVertexFormats FromBits(std::uint16_t ABits) {
        TVertexFormats f;
        f.FBits = ABits;
        return f;
    }

    constexpr bool Contains(TVertexFormat E) const { return (FBits & Bit(E)) != 0; }
    constexpr TVertexFormats& Include(TVertexFormat E) { FBits = static_cast<std::uint16_t>(FBits | Bit(E)); return *this; }
    constexpr TVertexFormats& Exclude(TVertexFormat E) { FBits = static_cast<std::uint16_t>(FBits & ~Bit(E)); return *this; }
    constexpr std::uint16_t Bits() const { return FBits; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool operator==(const TVertexFormats&) const = default;

private:
    static constexpr std::uint16_t Bit(TVertexFormat E) {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(E));
    }
    std::uint16_t FBits = 0;
};

// The packing order of the elements.
constexpr std::array<TVertexFormat, VertexFormatCount> VertexPackingOrder = {
    TVertexFormat::Vertex,    TVertexFormat::Normal,    TVertexFormat::Color0,    TVertexFormat::Color1,
    TVertexFormat::Color2,    TVertexFormat::Color3,    TVertexFormat::TexCoord0, TVertexFormat::TexCoord1,
    TVertexFormat::TexCoord2, TVertexFormat::TexCoord3, TVertexFormat::BiNormal,  TVertexFormat::Tangent,
    TVertexFormat::ColorF0,   TVertexFormat::ColorF1,   TVertexFormat::ColorF2,   TVertexFormat::ColorF3};

// Bytes one element takes.
constexpr std::size_t VertexElementSize(TVertexFormat E) {
    switch (E) {
    case TVertexFormat::Vertex:
    case TVertexFormat::Normal:
    case TVertexFormat::BiNormal:
    case TVertexFormat::Tangent: return 12;
    case TVertexFormat::Color0:
    case TVertexFormat::Color1:
    case TVertexFormat::Color2:
    case TVertexFormat::Color3: return 4;
    case TVertexFormat::TexCoord0:
    case TVertexFormat::TexCoord1:
    case TVertexFormat::TexCoord2:
    case TVertexFormat::TexCoord3: return 8;
    case TVertexFormat::ColorF0:
    case TVertexFormat::ColorF1:
    case TVertexFormat::ColorF2:
    case TVertexFormat::ColorF3: return 16;
    }
    return 0;
}

// Sum of the sizes of the present elements.
constexpr std::size_t VertexSize(TVertexFormats AFormat) {
    std::size_t size = 0;
    for (TVertexFormat e : VertexPackingOrder)
        if (AFormat.Contains(e)) size += VertexElementSize(e);
    return size;
}

// Offset of AElement inside a vertex: the sizes of the present elements before it in packing order.
// Meaningful only when AElement is present.
constexpr std::size_t VertexElementOffset(TVertexFormats AFormat, TVertexFormat AElement) {
    std::size_t offset = 0;
    for (TVertexFormat e : VertexPackingOrder) {
        if (e == AElement) break;
        if (AFormat.Contains(e)) offset += VertexElementSize(e);
    }
    return offset;
}

constexpr TVertexFormat ColorElement(int ASlot) { return static_cast<TVertexFormat>(2 + ASlot); }
constexpr TVertexFormat ColorFElement(int ASlot) { return static_cast<TVertexFormat>(6 + ASlot); }
constexpr TVertexFormat TexCoordElement(int ASlot) { return static_cast<TVertexFormat>(10 + ASlot); }

// One element of a vertex declaration: which element, at which byte offset.
struct TVertexElementDeclaration {
    TVertexFormat Element;
    std::size_t Offset;
    constexpr bool operator==(const TVertexElementDeclaration&) const = default;
};

} // namespace velodra
