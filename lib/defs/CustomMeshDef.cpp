// Mesh data of TCustomMeshDef: arrays, index maps, material reference and the static GPU buffer.
#include "defs/MaterialDefs.hpp"
#include "defs/MeshDef.hpp"
#include "defs/VertexRepack.hpp"
#include "platform/core/Format.hpp"
#include "platform/gfx/MeshBufferObject.hpp"
#include "platform/sys/MainThread.hpp"

#include <algorithm>
#include <limits>
#include <mutex>

namespace velodra {

// Links the mesh with work queued for the main thread. Queued tasks hold only a weak_ptr to this
// token, and the destructor sets Mesh to null under Mutex. A task that still locks the token
// therefore finds null and leaves the freed mesh alone. Mutex also guards every hand-over of
// FBufferObject between threads.
struct TCustomMeshDef::TLifeToken {
    std::mutex Mutex;
    // Points back at the owning mesh while it lives and is null from the start of its destructor
    // on.
    TCustomMeshDef* Mesh = nullptr;
};

namespace {

// Validates [AIndex, AIndex + ACount) against a source of ASize elements.
void CheckRange(const char* AOperation, std::int64_t AIndex, std::int64_t ACount, std::size_t ASize) {
    // A zero-length range at the very end passes. With ASize 4: AIndex 4, ACount 0 is accepted,
    // while AIndex 2, ACount 3 ends at 5 > 4 and throws.
    if (AIndex < 0 || ACount < 0 || AIndex + ACount > static_cast<std::int64_t>(ASize)) {
        throw EArgumentOutOfRangeException(Format("%s: elements %d..%d outside the %d given", AOperation, AIndex,
                                                  AIndex + ACount - 1, static_cast<std::int64_t>(ASize)));
    }
}

std::uint32_t CheckIndexValue(std::int64_t AValue, TIndexFormat AFormat) {
    // A 16-bit format caps values at 0xFFFF, so 70000 throws there but passes in 32-bit. Negative
    // values also throw, such as a triangle vertex below its offset.
    const std::int64_t limit = AFormat == TIndexFormat::UInt16 ? 0xFFFF : 0xFFFFFFFFll;
    if (AValue < 0 || AValue > limit) {
        throw EArgumentOutOfRangeException(Format("vertex index %d does not fit the mesh's %d-bit index format",
                                                  AValue, AFormat == TIndexFormat::UInt16 ? 16 : 32));
    }
    return static_cast<std::uint32_t>(AValue);
}

// Position, normal, binormal and tangent are always included. The texture-coordinate and colour
// channels follow the first vertex of the batch only, capped at four each. A first vertex with 2
// tex coords and 1 colour adds TexCoord 0..1 and ColorF 0.
TVertexFormats FormatOfVertexData(const TVertexData& AFirst) {
    TVertexFormats format{TVertexFormat::Vertex, TVertexFormat::Normal, TVertexFormat::BiNormal,
                          TVertexFormat::Tangent};
    const int texCoords = static_cast<int>(std::min<std::size_t>(AFirst.TexCoords.size(), 4));
    const int colors = static_cast<int>(std::min<std::size_t>(AFirst.Colors.size(), 4));
    for (int t = 0; t < texCoords; ++t) format.Include(TexCoordElement(t));
    for (int c = 0; c < colors; ++c) format.Include(ColorFElement(c));
    return format;
}

} // namespace

TCustomMeshDef::TCustomMeshDef(TCustomDef* AOwner)
    : TTransformDef(AOwner), FLifeToken(std::make_shared<TLifeToken>()) {
    // The token is created in the initializer list and tied to this mesh at once, so a buffer
    // request made right after construction can already find it.
    FLifeToken->Mesh = this;
}

// The token is cleared first so that any queued task that runs from here on drops its result.
// UnlinkMeshBuffer runs before the deletes below: it nulls borrowed array pointers, so only arrays
// this mesh created itself reach delete.
TCustomMeshDef::~TCustomMeshDef() {
    {
        std::lock_guard lock(FLifeToken->Mutex);
        FLifeToken->Mesh = nullptr;
    }
    UnlinkMeshBuffer();
    ReleaseBufferObject();
    FMaterial.reset();
    Instances.Clear();
    delete FIndexSource;
    delete FVertexSource;
    VertexIndexMap.Clear();
}

// Reads through GetVertexSource rather than the field. A mesh with no vertex array counts 0
// vertices instead of failing.
std::int64_t TCustomMeshDef::VertexCount() const {
    const TVertexBuffer* vertices = GetVertexSource();
    return vertices ? vertices->Length() : 0;
}

std::int64_t TCustomMeshDef::IndexCount() const {
    const TIndexBuffer* indices = GetIndexSource();
    return indices ? indices->Length() : 0;
}

// Does nothing unless the arrays are borrowed. The copies are made before UnlinkMeshBuffer because
// unlinking nulls FVertexSource and FIndexSource. Installing the copies afterwards leaves the mesh
// owning arrays with the same format and content.
void TCustomMeshDef::DetachBorrowedArrays() {
    if (!FBuffersLinked) return;
    // The mesh's data is about to change shape: it takes copies of the borrowed arrays and stops
    // sharing the other owner's GPU buffer, which no longer matches.
    TVertexBuffer* vertices = FVertexSource ? new TVertexBuffer(FVertexSource->Format()) : nullptr;
    if (vertices) vertices->Assign(*FVertexSource);
    TIndexBuffer* indices = FIndexSource ? new TIndexBuffer(0, FIndexSource->Format()) : nullptr;
    if (indices) indices->Assign(*FIndexSource);
    UnlinkMeshBuffer();
    FVertexSource = vertices;
    FIndexSource = indices;
}

// Detaching first turns a borrowed array into an owned copy, so the delete below never frees
// another owner's data. Passing the current pointer again keeps it alive instead of deleting it.
// The mesh owns AVertices from here on, and nullptr leaves the mesh without vertices.
void TCustomMeshDef::ReplaceVertexSource(TVertexBuffer* AVertices) {
    DetachBorrowedArrays();
    if (FVertexSource != AVertices) delete FVertexSource;
    FVertexSource = AVertices;
}

// Same ownership rules as ReplaceVertexSource, applied to the index array.
void TCustomMeshDef::ReplaceIndexSource(TIndexBuffer* AIndices) {
    DetachBorrowedArrays();
    if (FIndexSource != AIndices) delete FIndexSource;
    FIndexSource = AIndices;
}

void TCustomMeshDef::SetMaterial(TMaterialRefDef* AMaterial) { FMaterial.reset(AMaterial); }

// A null material is ignored, which keeps any existing reference. Otherwise a reference record is
// created on demand and takes the material's Id and pointer.
void TCustomMeshDef::SetMaterialReference(TMaterialDef* AMaterial) {
    if (!AMaterial) return;
    if (!FMaterial) FMaterial = std::make_unique<TMaterialRefDef>();
    FMaterial->Id = AMaterial->Id;
    FMaterial->Reference = AMaterial;
}

// Marks the cached box stale and recomputes it at once rather than on the next read.
void TCustomMeshDef::BoundingBoxChanged() {
    BoundingBoxUpdateNeeded = true;
    GetBoundingBox();
}

// Recomputes only when flagged. It bounds the vertices after Transform and normalizes the result.
// A mesh without vertices, or with zero of them, gets a default-constructed box.
TBoundingBox TCustomMeshDef::GetBoundingBox() {
    if (BoundingBoxUpdateNeeded) {
        BoundingBoxUpdateNeeded = false;
        const TVertexBuffer* vertices = GetVertexSource();
        BoundingBox = (vertices && vertices->Length() > 0) ? ComputeVertexBounds(*vertices, Transform).Normalize()
                                                           : TBoundingBox();
    }
    return BoundingBox;
}

void TCustomMeshDef::CreateVertexSource(TVertexFormats AFormat) {
    // VertexFormat is recorded before the swap, so later calls that build buffers from it, such as
    // SetVertices(nullptr), use the same format.
    VertexFormat = AFormat;
    ReplaceVertexSource(new TVertexBuffer(AFormat));
}

void TCustomMeshDef::CreateIndexSource(TIndexFormat AFormat) {
    IndexFormat = AFormat;
    ReplaceIndexSource(new TIndexBuffer(0, AFormat));
}

void TCustomMeshDef::SetVertices(const TVertexBuffer* AVertices) {
    // Copies the given array, and the caller keeps ownership of AVertices. A null argument yields
    // an empty array in the current VertexFormat. VertexFormat is then taken from the copy so both
    // stay in step.
    auto* copy = new TVertexBuffer(AVertices ? AVertices->Format() : VertexFormat);
    if (AVertices) copy->Assign(*AVertices);
    VertexFormat = copy->Format();
    ReplaceVertexSource(copy);
}

void TCustomMeshDef::SetIndices(const TIndexBuffer* AIndices) {
    // Index counterpart of SetVertices: copies the array, and a null argument yields an empty
    // array in the current IndexFormat.
    auto* copy = new TIndexBuffer(0, AIndices ? AIndices->Format() : IndexFormat);
    if (AIndices) copy->Assign(*AIndices);
    IndexFormat = copy->Format();
    ReplaceIndexSource(copy);
}

// Requires FVertexSource to exist and AVertex to lie within its length. Tex coords and colours
// past the fourth are ignored, matching the cap in FormatOfVertexData.
void TCustomMeshDef::CopyVertexData(const TVertexData& AData, std::int64_t AVertex) {
    TVertexBuffer& vb = *FVertexSource;
    vb.SetVertex(AVertex, AData.Position);
    vb.SetNormal(AVertex, AData.Normal);
    vb.SetBiNormal(AVertex, AData.Binormal);
    vb.SetTangent(AVertex, AData.Tangent);
    const int texCoords = static_cast<int>(std::min<std::size_t>(AData.TexCoords.size(), 4));
    for (int t = 0; t < texCoords; ++t) vb.SetTexCoord(t, AVertex, AData.TexCoords[static_cast<std::size_t>(t)]);
    const int colors = static_cast<int>(std::min<std::size_t>(AData.Colors.size(), 4));
    for (int c = 0; c < colors; ++c) vb.SetColor(c, AVertex, AData.Colors[static_cast<std::size_t>(c)].ToAlphaColor());
}

void TCustomMeshDef::AddVertices(const std::vector<TVertexData>& AVertices, std::int32_t AIndex, std::int32_t ACount) {
    // The old vertices are dropped before anything else. An empty AVertices therefore leaves the
    // mesh with no vertex array.
    ReplaceVertexSource(nullptr);
    if (AVertices.empty()) return;
    CheckRange("AddVertices", AIndex, ACount, AVertices.size());
    VertexFormat = FormatOfVertexData(AVertices.front());
    ReplaceVertexSource(new TVertexBuffer(VertexFormat, ACount));
    // Source elements AIndex..AIndex+ACount-1 land at 0..ACount-1. For example, AIndex 1, ACount 2
    // copies elements 1 and 2 into slots 0 and 1.
    for (std::int32_t i = 0; i < ACount; ++i) CopyVertexData(AVertices[static_cast<std::size_t>(AIndex + i)], i);
}

void TCustomMeshDef::AppendVertices(const std::vector<TVertexData>& AVertices, std::int32_t AIndex,
                                    std::int32_t ACount) {
    // Unlike AddVertices, an empty batch leaves the existing vertices untouched.
    if (AVertices.empty()) return;
    CheckRange("AppendVertices", AIndex, ACount, AVertices.size());
    const TVertexFormats format = FormatOfVertexData(AVertices.front());
    // The new vertices are written after the old ones. With 10 existing vertices and ACount 5, the
    // repacked buffer holds 15 and the loop fills slots 10..14.
    const std::int64_t existing = FVertexSource ? FVertexSource->Length() : 0;
    // Existing vertices keep every element the new format shares with theirs.
    auto* merged = FVertexSource ? RepackVertices(*FVertexSource, format, existing + ACount).release()
                                 : new TVertexBuffer(format, ACount);
    VertexFormat = format;
    ReplaceVertexSource(merged);
    for (std::int32_t i = 0; i < ACount; ++i) {
        CopyVertexData(AVertices[static_cast<std::size_t>(AIndex + i)], existing + i);
    }
}

// Returns false only when there is no vertex array. If the element is already present, the mesh is
// unchanged. Otherwise all vertices are repacked into the widened format. Detaching first makes
// the repack read an owned copy.
bool TCustomMeshDef::EnsureVertexElement(TVertexFormat AElement) {
    if (!FVertexSource || FVertexSource->HasElement(AElement)) return FVertexSource != nullptr;
    DetachBorrowedArrays();
    TVertexFormats format = FVertexSource->Format();
    format.Include(AElement);
    ReplaceVertexSource(RepackVertices(*FVertexSource, format, FVertexSource->Length()).release());
    VertexFormat = format;
    return true;
}

namespace {

// The index values a request selects, checked against the index format before anything changes.
std::vector<std::uint32_t> SelectIndices(const char* AOperation, const std::vector<std::uint32_t>& AIndices,
                                         std::int32_t AIndex, std::int32_t ALength, TIndexFormat AFormat) {
    // The range is checked and every value is tested against the index format into a separate
    // vector. A throw therefore happens before SetIndexValues touches the mesh.
    CheckRange(AOperation, AIndex, ALength, AIndices.size());
    std::vector<std::uint32_t> values(static_cast<std::size_t>(ALength));
    for (std::int32_t i = 0; i < ALength; ++i) {
        values[static_cast<std::size_t>(i)] = CheckIndexValue(AIndices[static_cast<std::size_t>(AIndex + i)], AFormat);
    }
    return values;
}

// Each selected triangle contributes its vertex numbers minus AOffset. With AOffset 10, triangle
// (12, 13, 14) becomes 2, 3, 4, and a vertex 5 would become -5 and throw.
std::vector<std::uint32_t> SelectTriangles(const char* AOperation, const std::vector<TTriangleIndex>& ATriangles,
                                           std::int32_t AIndex, std::int32_t AOffset, std::int32_t ACount,
                                           TIndexFormat AFormat) {
    CheckRange(AOperation, AIndex, ACount, ATriangles.size());
    std::vector<std::uint32_t> values;
    values.reserve(static_cast<std::size_t>(ACount) * 3);
    for (std::int32_t t = 0; t < ACount; ++t) {
        for (std::uint32_t v : ATriangles[static_cast<std::size_t>(AIndex + t)]) {
            values.push_back(CheckIndexValue(static_cast<std::int64_t>(v) - AOffset, AFormat));
        }
    }
    return values;
}

} // namespace

// Without AAppend, or when there is no index array yet, a fresh empty array in IndexFormat
// replaces the old one. Values then go after the current length. Appending 3 values to 6 existing
// ones grows the array to 9 and writes slots 6..8.
void TCustomMeshDef::SetIndexValues(const std::vector<std::uint32_t>& AValues, bool AAppend) {
    DetachBorrowedArrays();
    if (!AAppend || !FIndexSource) ReplaceIndexSource(new TIndexBuffer(0, IndexFormat));
    const std::int64_t start = FIndexSource->Length();
    FIndexSource->SetLength(start + static_cast<std::int64_t>(AValues.size()));
    for (std::size_t i = 0; i < AValues.size(); ++i) {
        FIndexSource->SetIndex(start + static_cast<std::int64_t>(i), AValues[i]);
    }
}

void TCustomMeshDef::AddIndices(const std::vector<std::uint32_t>& AIndices, std::int32_t AIndex,
                                std::int32_t /*AOffset*/, std::int32_t ALength) {
    // Replaces all indices with the selected values.
    SetIndexValues(SelectIndices("AddIndices", AIndices, AIndex, ALength, IndexFormat), false);
}

void TCustomMeshDef::AddIndices(const std::vector<TTriangleIndex>& ATriangles, std::int32_t AIndex,
                                std::int32_t AOffset, std::int32_t ACount) {
    // Replaces all indices with the flattened, offset-adjusted triangle corners.
    SetIndexValues(SelectTriangles("AddIndices", ATriangles, AIndex, AOffset, ACount, IndexFormat), false);
}

void TCustomMeshDef::AppendIndices(const std::vector<std::uint32_t>& AIndices, std::int32_t AIndex,
                                   std::int32_t /*AOffset*/, std::int32_t ALength) {
    // Keeps the existing indices and adds the selected values after them.
    SetIndexValues(SelectIndices("AppendIndices", AIndices, AIndex, ALength, IndexFormat), true);
}

void TCustomMeshDef::AppendIndices(const std::vector<TTriangleIndex>& ATriangles, std::int32_t AIndex,
                                   std::int32_t AOffset, std::int32_t ACount) {
    // Keeps the existing indices and adds the flattened triangle corners after them.
    SetIndexValues(SelectTriangles("AppendIndices", ATriangles, AIndex, AOffset, ACount, IndexFormat), true);
}

std::vector<TPoint3D> TCustomMeshDef::GetVertexPositions() const {
    std::vector<TPoint3D> positions;
    const TVertexBuffer* vertices = GetVertexSource();
    // A mesh without a vertex array yields an empty vector. Positions are untransformed; Transform
    // is not applied.
    if (!vertices) return positions;
    positions.resize(static_cast<std::size_t>(vertices->Length()));
    for (std::int64_t i = 0; i < vertices->Length(); ++i) positions[static_cast<std::size_t>(i)] = vertices->Vertex(i);
    return positions;
}

void TCustomMeshDef::AddVertexIndexMap(const TVertexIndexMap& AMap, std::uint32_t AOffset) {
    // An offset of 0 replaces the whole map with AMap. Any other offset adds AMap's entries
    // shifted by AOffset onto the current map.
    if (AOffset == 0) {
        VertexIndexMap.Assign(AMap);
    } else {
        VertexIndexMap.AddWithOffset(AMap, AOffset);
    }
}

void TCustomMeshDef::AppendVertexIndexMap(const TVertexIndexMap& AMap, std::uint32_t AOffset) {
    // An empty map goes through AddVertexIndexMap, so offset 0 assigns. A non-empty map always
    // gets the shifted entries added.
    if (VertexIndexMap.Count() == 0) {
        AddVertexIndexMap(AMap, AOffset);
    } else {
        VertexIndexMap.AddWithOffset(AMap, AOffset);
    }
}

// Combines as Transform * AMatrix, so calls build up in order and the order matters for matrices
// that do not commute.
void TCustomMeshDef::ApplyTransformation(const TMatrix3D& AMatrix) { Transform = Transform * AMatrix; }

// --- static GPU buffer -------------------------------------------------------------------------

// The static buffer is requested from whatever thread builds the mesh (often a loader thread) and
// made on the main thread. The queued work uploads a copy of the geometry taken at the request, so
// the requesting thread may go on editing the mesh meanwhile; the buffer object itself changes hands
// only under the life token's lock.

namespace {

// Owns its copies, so a queued upload never reads arrays the mesh may have changed or freed
// meanwhile.
struct TGeometrySnapshot {
    TVertexBuffer Vertices;
    TIndexBuffer Indices;
};

std::shared_ptr<const TGeometrySnapshot> SnapshotOf(const TVertexBuffer* AVertices, const TIndexBuffer* AIndices) {
    // Null when either array is missing or empty. Callers take that as "nothing to upload" and
    // queue nothing.
    if (!AVertices || !AIndices || AVertices->Length() == 0 || AIndices->Length() == 0) return nullptr;
    return std::make_shared<const TGeometrySnapshot>(TGeometrySnapshot{*AVertices, *AIndices});
}

void PushGeometry(TMeshBufferObject& ABuffer, const TVertexBuffer& AVertices, const TIndexBuffer& AIndices) {
    // Uploads the vertices with all components, then the indices.
    ABuffer.PushData(TMeshBufferComponent::All, AVertices);
    ABuffer.PushIndices(AIndices);
}

} // namespace

TMeshBufferObject* TCustomMeshDef::BufferObject() const {
    // The lock covers only the read. The pointer can be released by another thread once it
    // returns.
    std::lock_guard lock(FLifeToken->Mutex);
    return FBufferObject.get();
}

std::uint8_t TCustomMeshDef::BufferObjectKind() const {
    std::lock_guard lock(FLifeToken->Mutex);
    // Falls back to triangles without a buffer. Rebuilds read this before releasing the old
    // buffer, so the new buffer keeps the kind of the one it replaces.
    return static_cast<std::uint8_t>(FBufferObject ? FBufferObject->Kind() : TVelodraPrimitivesKind::Triangles);
}

void TCustomMeshDef::ReleaseBufferObject() {
    std::unique_ptr<TMeshBufferObject> doomed;
    {
        std::lock_guard lock(FLifeToken->Mutex);
        // The buffer leaves the mesh under the lock but is destroyed outside it. Its destructor
        // therefore never runs while the token's mutex is held.
        doomed = std::move(FBufferObject);
    }
    // On the main thread the buffer is destroyed right here when doomed goes out of scope.
    if (!doomed || TMainThread::IsCurrent()) return;
    // GPU objects die on the main thread.
    std::shared_ptr<TMeshBufferObject> shared(doomed.release());
    TMainThread::Queue([shared]() mutable { shared.reset(); });
}

void TCustomMeshDef::RequestStaticBuffer(std::uint8_t AKind) {
    std::shared_ptr<const TGeometrySnapshot> geometry = SnapshotOf(GetVertexSource(), GetIndexSource());
    if (!geometry) return;
    // The task holds only a weak reference, so a pending request never keeps the mesh's token
    // alive. It is skipped once the mesh is gone.
    std::weak_ptr<TLifeToken> token = FLifeToken;
    TMainThread::Queue([token, AKind, geometry]() {
        const auto life = token.lock();
        if (!life) return;
        // The buffer is built and filled before the lock is taken, which keeps the critical
        // section to the hand-over alone.
        auto buffer = std::make_unique<TMeshBufferObject>();
        buffer->SetKind(static_cast<TVelodraPrimitivesKind>(AKind));
        PushGeometry(*buffer, geometry->Vertices, geometry->Indices);
        buffer->SetStaticBuffer(buffer.get());
        std::lock_guard lock(life->Mutex);
        TCustomMeshDef* mesh = life->Mesh;
        // A mesh that was freed or made dynamic meanwhile drops the buffer (we are on the main thread).
        if (!mesh || !mesh->FIsStatic) return;
        mesh->FBufferObject = std::move(buffer);
    });
}

void TCustomMeshDef::SetIsStatic(bool AValue) {
    // Turning static off releases the buffer and clears the flag right away. A request still in
    // flight then finds FIsStatic false and discards its buffer.
    if (!AValue) {
        ReleaseBufferObject();
        FIsStatic = false;
        return;
    }
    // Already static with a buffer: nothing to do.
    if (FIsStatic && BufferObject()) return;
    const std::uint8_t kind = BufferObjectKind();
    ReleaseBufferObject();
    // Static mode needs both vertices and indices. Without them no buffer is requested and
    // FIsStatic stays as it was.
    if (VertexCount() > 0 && IndexCount() > 0) {
        FIsStatic = true;
        RequestStaticBuffer(kind);
    }
}

void TCustomMeshDef::UpdateMeshBuffer() {
    // Rebuilds the static buffer from the current arrays, keeping the old buffer's primitive kind.
    // A mesh that is not static just loses its buffer.
    const std::uint8_t kind = BufferObjectKind();
    ReleaseBufferObject();
    if (FIsStatic && VertexCount() > 0 && IndexCount() > 0) RequestStaticBuffer(kind);
}

void TCustomMeshDef::RefreshMeshBuffer(bool ASync) {
    // Refreshes only an existing static buffer in place and never creates one.
    if (!FIsStatic || !BufferObject()) return;
    const TVertexBuffer* vertices = GetVertexSource();
    const TIndexBuffer* indices = GetIndexSource();
    if (!ASync) {
        // On the calling thread the arrays are uploaded as they are; only a queued upload needs a copy.
        if (!vertices || !indices || vertices->Length() == 0 || indices->Length() == 0) return;
        std::lock_guard lock(FLifeToken->Mutex);
        if (FBufferObject) PushGeometry(*FBufferObject, *vertices, *indices);
        return;
    }
    std::shared_ptr<const TGeometrySnapshot> geometry = SnapshotOf(vertices, indices);
    if (!geometry) return;
    std::weak_ptr<TLifeToken> token = FLifeToken;
    // The queued push writes into whatever buffer the mesh holds when it runs. The arrays are
    // those captured in this call's snapshot.
    TMainThread::Queue([token, geometry]() {
        const auto life = token.lock();
        if (!life) return;
        std::lock_guard lock(life->Mutex);
        if (life->Mesh && life->Mesh->FBufferObject)
            PushGeometry(*life->Mesh->FBufferObject, geometry->Vertices, geometry->Indices);
    });
}

void TCustomMeshDef::LinkMeshBuffer(TMeshBufferObject* ABufferObject, TVertexBuffer* AVertices,
                                    TIndexBuffer* AIndices) {
    // Any earlier link is undone first, which nulls the borrowed pointers. The deletes below then
    // free only arrays this mesh owned.
    UnlinkMeshBuffer();
    // Our own arrays give way to the borrowed ones.
    delete FVertexSource;
    delete FIndexSource;
    FVertexSource = nullptr;
    FIndexSource = nullptr;
    // The mesh's own buffer is released before the new wrapper is installed.
    ReleaseBufferObject();
    FBuffersLinked = true;
    // A new buffer object is assigned from the other owner's buffer. A null ABufferObject leaves
    // it with no assigned source.
    auto shared = std::make_unique<TMeshBufferObject>();
    if (ABufferObject) shared->AssignBufferObject(*ABufferObject);
    {
        std::lock_guard lock(FLifeToken->Mutex);
        FBufferObject = std::move(shared);
    }
    FVertexSource = AVertices;
    FIndexSource = AIndices;
    if (AVertices) VertexFormat = AVertices->Format();
    if (AIndices) IndexFormat = AIndices->Format();
    // FBuffersLinked makes DetachBorrowedArrays copy before any edit, and keeps GetSize from
    // counting the borrowed arrays.
    FIsStatic = true;
}

void TCustomMeshDef::UnlinkMeshBuffer() {
    if (!FBuffersLinked) return;
    {
        std::lock_guard lock(FLifeToken->Mutex);
        // The wrapper drops its assignment under the lock before it is released.
        if (FBufferObject) FBufferObject->ClearAssignedBufferObject();
    }
    ReleaseBufferObject();
    // The borrowed arrays are only forgotten, not deleted, because another owner holds them.
    FVertexSource = nullptr;
    FIndexSource = nullptr;
    FBuffersLinked = false;
}

std::int64_t TCustomMeshDef::GetSize() const {
    std::int64_t size = TTransformDef::GetSize();
    // Borrowed arrays are left out so shared data is counted once, by its owner.
    if (FVertexSource && !FBuffersLinked) size += static_cast<std::int64_t>(FVertexSource->Size());
    if (FIndexSource && !FBuffersLinked) size += static_cast<std::int64_t>(FIndexSource->Size());
    // FaceNormals counts by capacity, so reserved but unused slots add to the size too.
    size += static_cast<std::int64_t>(FaceNormals.capacity() * sizeof(TPoint3D));
    size += VertexIndexMap.GetSize();
    if (FMaterial) size += FMaterial->GetSize();
    for (const TMeshInstanceDef* instance : Instances) size += instance->GetSize();
    size += MorphTargets.GetSize();
    return size;
}

} // namespace velodra
