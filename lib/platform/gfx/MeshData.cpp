/*
 * Owns a vertex buffer and an index buffer for a mesh, or reads vertices through a shared buffer.
 * It runs the MeshGeometry routines on whichever buffer VertexBuffer() returns, so a shared buffer
 * is the one written.
 */
#include "platform/gfx/MeshData.hpp"

#include "platform/core/Exceptions.hpp"

namespace velodra {

// Vertices are laid out as position, normal and first texture coordinate; the index buffer starts
// empty with 32-bit indices.
TMeshData::TMeshData()
    : FVertexBuffer(std::make_unique<TVertexBuffer>(TVertexFormats{TVertexFormat::Vertex, TVertexFormat::Normal,
                                                                   TVertexFormat::TexCoord0})),
      FIndexBuffer(std::make_unique<TIndexBuffer>()) {}

std::unique_ptr<TVertexBuffer> TMeshData::SwapVertexBuffer(std::unique_ptr<TVertexBuffer> ABuffer) {
    // A null buffer is refused, so the accessors can always dereference the owned pointers.
    if (!ABuffer) throw Exception("TMeshData: a vertex buffer is required");
    FVertexBuffer.swap(ABuffer);
    return ABuffer;
}

std::unique_ptr<TIndexBuffer> TMeshData::SwapIndexBuffer(std::unique_ptr<TIndexBuffer> ABuffer) {
    if (!ABuffer) throw Exception("TMeshData: an index buffer is required");
    FIndexBuffer.swap(ABuffer);
    return ABuffer;
}

void TMeshData::CalcFaceNormals(bool AFlat) {
    const auto faceNormals = ComputeFaceNormals(VertexBuffer(), *FIndexBuffer, AFlat);
    // The flat pass has already written each triangle's normal to its corners. Otherwise the face
    // normals are summed per vertex with cnmFastest and normalised.
    if (!AFlat) {
        ComputeSmoothNormals(VertexBuffer(), *FIndexBuffer, faceNormals, TCalculateNormalMethod::cnmFastest, 0.0f);
    }
}

void TMeshData::CalcSmoothNormals(TCalculateNormalMethod AMethod, float ATolerance) {
    const auto faceNormals = ComputeFaceNormals(VertexBuffer(), *FIndexBuffer, false);
    ComputeSmoothNormals(VertexBuffer(), *FIndexBuffer, faceNormals, AMethod, ATolerance);
}

void TMeshData::CalcTangentBinormals() { ComputeTangentBinormals(VertexBuffer(), *FIndexBuffer); }

TBoundingBox TMeshData::BoundingBox() const { return ComputeVertexBounds(VertexBuffer(), TMatrix3D::Identity()); }

} // namespace velodra
