#pragma once
// The GPU copies of a mesh: one buffer per vertex component, the interleaved vertices ("All") and
// the indices, created on first use through the buffer-object class slot. A static mesh's buffer
// points to itself as its static buffer. Every operation takes the object's lock, because static
// meshes are filled from queued main-thread procedures while renderers may read them.
#include "platform/gfx/BufferObject.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velodra {

class TVertexBuffer;
class TIndexBuffer;

enum class TVelodraPrimitivesKind : std::uint8_t {
    Points, Lines, Triangles, LineLoop, LineStrip, TriangleStrip, TriangleFan
};

// The first sixteen values equal the vertex formats; then the interleaved vertices and the indices.
enum class TMeshBufferComponent : std::uint8_t {
    Vertex = 0, Normal, Color0, Color1, Color2, Color3, ColorF0, ColorF1, ColorF2, ColorF3,
    TexCoord0, TexCoord1, TexCoord2, TexCoord3, BiNormal, Tangent, All = 16, Indices = 17
};
constexpr int MeshBufferComponentCount = 18;

class TMeshBufferObject {
public:
    // AStaticBuffer: the mesh buffer holding the static data (may be this object later, or nullptr).
    explicit TMeshBufferObject(TMeshBufferObject* AStaticBuffer = nullptr);
    virtual ~TMeshBufferObject();
    TMeshBufferObject(const TMeshBufferObject&) = delete;
    TMeshBufferObject& operator=(const TMeshBufferObject&) = delete;

    TVelodraPrimitivesKind Kind() const;
    void SetKind(TVelodraPrimitivesKind AKind);
    float LineWidth() const;
    void SetLineWidth(float AWidth);

    // Creates the component on first access (StaticDraw; ElementArray for Indices, array otherwise).
    TBufferObject* GetComponent(TMeshBufferComponent AIndex);
    bool ComponentAvailable(TMeshBufferComponent AIndex) const;

    // Binds the component, uploads, unbinds (also on error).
    void PushData(TMeshBufferComponent AIndex, const void* AData, std::size_t ASize);
    // Vertex and All upload the raw interleaved bytes; Normal ... Tangent upload that element of
    // every vertex, packed; Indices is refused.
    void PushData(TMeshBufferComponent AIndex, const TVertexBuffer& AVertices);
    void PushIndices(const TIndexBuffer& AIndices);

    // LZ4-compressed copies of components (frames of cached animations hold them).
    virtual bool GetIsCompressed(TMeshBufferComponent) const { return false; }
    // The decoded bytes of a compressed component; "failed to decompress LZ4 data" when there are none.
    virtual std::vector<std::uint8_t> Decompress(TMeshBufferComponent AIndex) const;

    // The static buffer's interleaved vertices / indices: Bind returns the bytes they hold (-1 when
    // the static buffer has no such component); all four raise when no static buffer is assigned.
    std::int64_t BindStaticVertices();
    void UnbindStaticVertices();
    std::int64_t BindStaticIndices();
    void UnbindStaticIndices();

    TMeshBufferObject* StaticBuffer() const;
    void SetStaticBuffer(TMeshBufferObject* ABuffer);
    bool IsStaticBufferAvailable() const;

    // Shares the other object's components and static buffer (not duplicated; see Owned()).
    void AssignBufferObject(TMeshBufferObject& AOther);
    // Forgets shared references without freeing them.
    void ClearAssignedBufferObject();
    // Frees the components this object owns.
    void ClearAll();
    bool SharesComponents() const;

    // The object's lock (re-entrant): a draw holds it, and its static buffer's, for the whole
    // batch, so that the many reads of one batch are not each a lock of their own.
    std::recursive_mutex& DrawLock() const { return FLock; }

private:
    mutable std::recursive_mutex FLock;
    TVelodraPrimitivesKind FKind = TVelodraPrimitivesKind::Triangles;
    float FLineWidth = 1.0f;
    std::array<std::shared_ptr<TBufferObject>, MeshBufferComponentCount> FComponents;
    TMeshBufferObject* FStaticBuffer;
    bool FShared = false;
};

} // namespace velodra
