// Lines and wire boxes drawn with the context's own colour material: joints, bone lines, camera
// markers, the outlines of a designer.
#include "platform/context/ColorMaterial.hpp"
#include "platform/context/Context3D.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"

#include <cstdint>
#include <initializer_list>

namespace velodra {

namespace {

// Uploads APoints as a vertex buffer and AEdges as 16-bit indices into it, then draws them as
// lines with AMaterial in AColor. Each pair of indices is one segment, as DrawCube's list shows,
// so every index must be below the point count.
void DrawWires(TContext3D& AContext, TColorMaterial& AMaterial, std::initializer_list<TPoint3D> APoints,
               std::initializer_list<std::uint16_t> AEdges, float AOpacity, TAlphaColor AColor) {
    TVertexBuffer vertices(TVertexFormats{TVertexFormat::Vertex}, static_cast<std::int64_t>(APoints.size()));
    std::int64_t i = 0;
    for (const TPoint3D& point : APoints) vertices.SetVertex(i++, point);
    TIndexBuffer indices(static_cast<std::int64_t>(AEdges.size()), TIndexFormat::UInt16);
    i = 0;
    for (const std::uint16_t index : AEdges) indices.SetIndex(i++, index);
    // The colour is set on the shared material at each call, so the material keeps the last colour
    // drawn until the next call sets it again.
    AMaterial.SetColor(AColor);
    AContext.DrawLines(vertices, indices, &AMaterial, AOpacity);
}

} // namespace

// There is one colour material per context. It is made on the first wire drawing and reused by
// every later line and cube.
TColorMaterial& TContext3D::WireMaterial() {
    if (!FWireMaterial) FWireMaterial = std::make_unique<TColorMaterial>();
    return *FWireMaterial;
}

void TContext3D::DrawLine(const TPoint3D& AStart, const TPoint3D& AEnd, float AOpacity, TAlphaColor AColor) {
    // Two points joined by one segment, index 0 to index 1.
    DrawWires(*this, WireMaterial(), {AStart, AEnd}, {0, 1}, AOpacity, AColor);
}

// Example: centre (0, 0, 0) and size (2, 4, 6) give h = (1, 2, 3), so the corners lie at x = ±1, y
// = ±2, z = ±3. Twelve edges: four around the near face, four around the far face, and four
// joining corner k to k + 4.
void TContext3D::DrawCube(const TPoint3D& ACenter, const TPoint3D& ASize, float AOpacity, TAlphaColor AColor) {
    const TPoint3D h = ASize * 0.5f, c = ACenter;
    // Corners 0-3 on the near face (z - h), 4-7 on the far face, both counter-clockwise.
    DrawWires(*this, WireMaterial(),
              {{c.X - h.X, c.Y - h.Y, c.Z - h.Z}, {c.X + h.X, c.Y - h.Y, c.Z - h.Z}, {c.X + h.X, c.Y + h.Y, c.Z - h.Z},
               {c.X - h.X, c.Y + h.Y, c.Z - h.Z}, {c.X - h.X, c.Y - h.Y, c.Z + h.Z}, {c.X + h.X, c.Y - h.Y, c.Z + h.Z},
               {c.X + h.X, c.Y + h.Y, c.Z + h.Z}, {c.X - h.X, c.Y + h.Y, c.Z + h.Z}},
              {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7}, AOpacity, AColor);
}

} // namespace velodra
