#pragma once
// Mesh data of a drawable 3D control: a vertex buffer and an index buffer it owns (either can be
// replaced), with the normal, tangent and bounding-box computations the engine runs on them.
#include "platform/gfx/MeshGeometry.hpp"

#include <memory>

namespace velodra {

class TMeshData {
public:
    TMeshData();

    TVertexBuffer& VertexBuffer() { return FSharedVertexBuffer ? *FSharedVertexBuffer : *FVertexBuffer; }
    const TVertexBuffer& VertexBuffer() const { return FSharedVertexBuffer ? *FSharedVertexBuffer : *FVertexBuffer; }
    TIndexBuffer& IndexBuffer() { return *FIndexBuffer; }
    const TIndexBuffer& IndexBuffer() const { return *FIndexBuffer; }
    // Installs a new buffer and returns the previous one (the caller may keep or drop it).
    std::unique_ptr<TVertexBuffer> SwapVertexBuffer(std::unique_ptr<TVertexBuffer> ABuffer);
    std::unique_ptr<TIndexBuffer> SwapIndexBuffer(std::unique_ptr<TIndexBuffer> ABuffer);
    // Draws and computes on another mesh data's vertex buffer (not owned; it must outlive the
    // sharing) instead of its own, which is kept; nullptr returns to the own buffer.
    void ShareVertexBuffer(TVertexBuffer* AShared) { FSharedVertexBuffer = AShared; }
    bool SharesVertexBuffer() const { return FSharedVertexBuffer != nullptr; }

    // Flat: every vertex takes the normal of the last triangle that uses it. Not flat: the average
    // of the normals of the triangles that use it.
    void CalcFaceNormals(bool AFlat = true);
    void CalcSmoothNormals(TCalculateNormalMethod AMethod = TCalculateNormalMethod::cnmSlowest,
                           float ATolerance = 0.001f);
    void CalcTangentBinormals();
    // Box around the vertex positions (zero without vertices).
    TBoundingBox BoundingBox() const;

private:
    std::unique_ptr<TVertexBuffer> FVertexBuffer;
    TVertexBuffer* FSharedVertexBuffer = nullptr;
    std::unique_ptr<TIndexBuffer> FIndexBuffer;
};

} // namespace velodra
