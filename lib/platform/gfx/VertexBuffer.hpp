#pragma once
// Interleaved vertex storage: Length vertices of VertexSize bytes each, laid out as the vertex format
// says. Typed accessors check the vertex number and raise EArgumentOutOfRangeException outside
// [0, Length). Reading an element the format lacks gives zero; writing it does nothing, so that no
// write ever lands in another element.
#include "platform/core/Memory.hpp"
#include "platform/gfx/VertexFormat.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Points.hpp"

#include <cstdint>
#include <vector>

namespace velodra {

class TVertexBuffer {
public:
    explicit TVertexBuffer(TVertexFormats AFormat, std::int64_t ALength = 0);

    TVertexFormats Format() const { return FFormat; }
    std::size_t VertexSize() const { return FVertexSize; }
    std::int64_t Length() const { return FLength; }
    // Resizes; new vertices are zero, existing ones keep their bytes.
    void SetLength(std::int64_t ALength);
    // As SetLength, but new vertices hold whatever the memory held: for a caller that writes every
    // byte of them before anything reads them (a loader filling a large buffer).
    void SetLengthForOverwrite(std::int64_t ALength);
    // Bytes in all.
    std::size_t Size() const { return FData.size(); }
    std::uint8_t* Buffer() { return FData.data(); }
    const std::uint8_t* Buffer() const { return FData.data(); }
    bool HasElement(TVertexFormat AElement) const { return FFormat.Contains(AElement); }
    std::size_t ElementOffset(TVertexFormat AElement) const { return VertexElementOffset(FFormat, AElement); }
    // The present elements with their offsets, in packing order.
    std::vector<TVertexElementDeclaration> GetVertexDeclarations() const;
    // The values of one element of every vertex, packed one after another (empty when the format
    // lacks the element): what per-component GPU streams and cached animation frames hold.
    std::vector<std::uint8_t> ExtractElement(TVertexFormat AElement) const;

    TPoint3D Vertex(std::int64_t AIndex) const { return GetPoint(TVertexFormat::Vertex, AIndex); }
    void SetVertex(std::int64_t AIndex, const TPoint3D& AValue) { SetPoint(TVertexFormat::Vertex, AIndex, AValue); }
    TPoint3D Normal(std::int64_t AIndex) const { return GetPoint(TVertexFormat::Normal, AIndex); }
    void SetNormal(std::int64_t AIndex, const TPoint3D& AValue) { SetPoint(TVertexFormat::Normal, AIndex, AValue); }
    TPoint3D BiNormal(std::int64_t AIndex) const { return GetPoint(TVertexFormat::BiNormal, AIndex); }
    void SetBiNormal(std::int64_t AIndex, const TPoint3D& AValue) { SetPoint(TVertexFormat::BiNormal, AIndex, AValue); }
    TPoint3D Tangent(std::int64_t AIndex) const { return GetPoint(TVertexFormat::Tangent, AIndex); }
    void SetTangent(std::int64_t AIndex, const TPoint3D& AValue) { SetPoint(TVertexFormat::Tangent, AIndex, AValue); }

    // Texture coordinate set ASet (0..3).
    TPointF TexCoord(int ASet, std::int64_t AIndex) const;
    void SetTexCoord(int ASet, std::int64_t AIndex, const TPointF& AValue);

    // Colour slot ASlot (0..3): kept as four floats in ColorF<slot> when the format has it, otherwise
    // packed in Color<slot>.
    TAlphaColor Color(int ASlot, std::int64_t AIndex) const;
    void SetColor(int ASlot, std::int64_t AIndex, TAlphaColor AValue);
    TAlphaColorF ColorF(int ASlot, std::int64_t AIndex) const;
    void SetColorF(int ASlot, std::int64_t AIndex, const TAlphaColorF& AValue);

    // Same format and the same bytes as ASource.
    void Assign(const TVertexBuffer& ASource);

private:
    std::uint8_t* ElementPtr(TVertexFormat AElement, std::int64_t AIndex);
    const std::uint8_t* ElementPtr(TVertexFormat AElement, std::int64_t AIndex) const;
    void CheckIndex(std::int64_t AIndex) const;
    TPoint3D GetPoint(TVertexFormat AElement, std::int64_t AIndex) const;
    void SetPoint(TVertexFormat AElement, std::int64_t AIndex, const TPoint3D& AValue);
    void Resize(std::int64_t ALength, bool AZeroNew);

    TVertexFormats FFormat;
    std::size_t FVertexSize;
    std::int64_t FLength = 0;
    TByteStorage FData;
};

} // namespace velodra
