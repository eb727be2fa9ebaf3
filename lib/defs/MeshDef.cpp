// TMeshDef: sub-meshes and the geometry operations on mesh definitions.
#include "defs/MeshDef.hpp"

#include "platform/gfx/MeshBufferObject.hpp"
#include "defs/MaterialDefs.hpp"
#include "platform/core/Format.hpp"

#include <cmath>

namespace velodra {

namespace {

// Uses a per-component tolerance of 1e-7. ApplyToMeshData applies it to the first vertex to decide
// whether normals and tangents were ever filled in.
bool IsZeroVector(const TPoint3D& P) {
    return std::fabs(P.X) <= 1e-7f && std::fabs(P.Y) <= 1e-7f && std::fabs(P.Z) <= 1e-7f;
}

// Inverse-transpose of the upper 3x3 part: how normals follow a (possibly non-uniform) transform.
TMatrix3D NormalMatrix(const TMatrix3D& M) {
    // Zeroing row 3 and column 3 drops the translation and any projective part, so only the linear
    // 3x3 is inverted. Example: with a scale of 2 along X, normal (1, 1, 0) becomes (0.5, 1, 0)
    // before normalising, which stays perpendicular to the stretched tangent (2, -1, 0); M itself
    // would give (2, 1, 0).
    TMatrix3D linear = M;
    linear(3, 0) = linear(3, 1) = linear(3, 2) = 0.0f;
    linear(0, 3) = linear(1, 3) = linear(2, 3) = 0.0f;
    linear(3, 3) = 1.0f;
    return linear.Inverse().Transpose();
}

} // namespace

TMeshDef::TMeshDef(TCustomDef* AOwner) : TCustomMeshDef(AOwner) { BoundingBoxUpdateNeeded = true; }

TMeshDef::~TMeshDef() { ReleaseBVH(); }

// Each child mesh's own override recurses again, so the flag reaches every mesh in the subtree,
// not only the direct children.
void TMeshDef::SetIsStatic(bool AValue) {
    TCustomMeshDef::SetIsStatic(AValue);
    ForEachChildMesh([&](TMeshDef& child) { child.SetIsStatic(AValue); });
}

// Only direct children are inspected. AddMesh and RemoveMesh recompute the flag after every change
// to the list.
void TMeshDef::UpdateRenderByVertexGroups() {
    FRenderByVertexGroups = false;
    if (const auto* children = Children()) {
        for (TTransformDef* child : *children) {
            if (dynamic_cast<TVertexGroupDef*>(child)) {
                FRenderByVertexGroups = true;
                break;
            }
        }
    }
}

std::int32_t TMeshDef::AddMesh(TMeshDef* AMesh) {
    const std::int32_t index = AddChild(AMesh);
    UpdateRenderByVertexGroups();
    return index;
}

void TMeshDef::RemoveMesh(TMeshDef* AMesh) {
    RemoveChild(AMesh);
    UpdateRenderByVertexGroups();
}

// There are three outcomes. No match returns nullptr whenever FindChildById returns it. A child
// that is not a mesh returns nullptr, or throws when AThrowException is set. Otherwise the mesh is
// returned.
TMeshDef* TMeshDef::FindMeshById(const std::string& AName, bool AThrowException) {
    TTransformDef* node = FindChildById(AName, AThrowException);
    if (!node) return nullptr;
    auto* mesh = dynamic_cast<TMeshDef*>(node);
    if (!mesh && AThrowException) {
        throw Exception(Format("transform with id \"%s\" found, but not a mesh node", AName));
    }
    return mesh;
}

void TMeshDef::ApplyToMeshData(TMeshData* AData) {
    const TVertexBuffer* vertices = GetVertexSource();
    // Nothing is copied when the data is null or the vertex array is missing or empty, so AData
    // keeps its old buffers.
    if (!AData || !vertices || vertices->Length() == 0) return;
    try {
        auto vertexCopy = std::make_unique<TVertexBuffer>(vertices->Format());
        vertexCopy->Assign(*vertices);
        // With no index source, the data receives an empty index buffer in this mesh's index
        // format, replacing whatever it held.
        auto indexCopy = std::make_unique<TIndexBuffer>(0, IndexFormat);
        if (const TIndexBuffer* indices = GetIndexSource()) indexCopy->Assign(*indices);
        AData->SwapVertexBuffer(std::move(vertexCopy));
        AData->SwapIndexBuffer(std::move(indexCopy));
    } catch (const std::exception& e) {
        throw Exception(std::string("failed to copy vertex data to buffer: ") + e.what());
    }
    try {
        // Only vertex 0 is sampled: a zero normal or tangent there is taken to mean the whole
        // array lacks them. Failures of either step are rethrown as Exception with the cause
        // appended.
        if (IsZeroVector(AData->VertexBuffer().Normal(0))) AData->CalcFaceNormals(true);
        if (IsZeroVector(AData->VertexBuffer().Tangent(0))) CalcTangentBinormals(AData);
    } catch (const std::exception& e) {
        throw Exception(std::string("DirtyHackApplyMeshDataBuffers() : ") + e.what());
    }
}

void TMeshDef::ApplyFromMeshData(const TMeshData* AData) {
    if (!AData) return;
    // SetVertices and SetIndices store copies, so AData may be freed afterwards.
    SetVertices(&AData->VertexBuffer());
    SetIndices(&AData->IndexBuffer());
    BoundingBoxChanged();
}

void TMeshDef::ApplyToMeshDef(TMeshDef* ADef, TMeshExchangeOptions AOptions) {
    if (!ADef || ADef == this) return;
    // The target's tree is released first because its geometry is about to be replaced.
    ADef->ReleaseBVH();
    if (VertexIndexMap.Count() > 0) ADef->VertexIndexMap.Clear();
    ADef->SetVertices(GetVertexSource());
    ADef->SetIndices(GetIndexSource());
    // The exchange applies to the copy the target receives; this mesh keeps its geometry.
    if (TVertexBuffer* target = ADef->GetVertexSource()) {
        // Bit n of AOptions enables option n, and the swaps run in the order YZ, YX, XZ on each
        // vertex. Example: AOptions 5 (YZ and XZ) maps (1, 2, 3) to (1, 3, 2) and then to (2, 3,
        // 1).
        auto has = [&](TMeshExchangeOption o) { return (AOptions >> static_cast<unsigned>(o)) & 1u; };
        for (std::int64_t i = 0; i < target->Length(); ++i) {
            TPoint3D p = target->Vertex(i);
            if (has(TMeshExchangeOption::ExchangeYZ)) std::swap(p.Y, p.Z);
            if (has(TMeshExchangeOption::ExchangeYX)) std::swap(p.Y, p.X);
            if (has(TMeshExchangeOption::ExchangeXZ)) std::swap(p.X, p.Z);
            target->SetVertex(i, p);
        }
    }
    // Marks the target's box stale and asks for its GPU buffer to be rebuilt from the changed
    // positions.
    ADef->BoundingBoxUpdateNeeded = true;
    ADef->UpdateMeshBuffer();
}

void TMeshDef::CalcTextureCoordinates() {
    const TVertexBuffer* vertices = GetVertexSource();
    if (!vertices) return;
    // An empty array gives the range 0 to -1, which the overload below rejects.
    CalcTextureCoordinates(0, vertices->Length() - 1);
}

void TMeshDef::CalcTextureCoordinates(std::int64_t AStart, std::int64_t AStop) {
    if (!GetVertexSource() || AStop < AStart) return;
    // A mesh built without texture coordinates gets its own slot for them.
    if (GetVertexSource() == OwnVertexSource() && !EnsureVertexElement(TVertexFormat::TexCoord0)) return;
    // Only the mesh's own array is widened. A vertex group shares its owner's array, which is
    // passed on unchanged and skipped below if it has no TexCoord0.
    CalcTextureCoordinates(GetVertexSource(), GetBoundingBox(), AStart, AStop);
}

void TMeshDef::CalcTextureCoordinates(TVertexBuffer* AVertices, const TBoundingBox& ABox, std::int64_t AStart,
                                      std::int64_t AStop) {
    if (!AVertices || AStop < AStart) return;
    if (!AVertices->HasElement(TVertexFormat::TexCoord0)) return;
    ComputeSphericalTexCoords(*AVertices, ABox, AStart, AStop);
}

void TMeshDef::CalcFaceNormals(bool APropagateFaceNormalsToVertices, bool ASubMeshes) {
    if (ASubMeshes) {
        // Child meshes are processed first, each with its whole subtree, and then this mesh's
        // FaceNormals is replaced. A mesh without either array keeps its old face normals.
        ForEachChildMesh([&](TMeshDef& c) { c.CalcFaceNormals(APropagateFaceNormalsToVertices, true); });
    }
    TVertexBuffer* vertices = GetVertexSource();
    const TIndexBuffer* indices = GetIndexSource();
    if (!vertices || !indices) return;
    FaceNormals = ComputeFaceNormals(*vertices, *indices, APropagateFaceNormalsToVertices);
}

void TMeshDef::CalcSmoothNormals(TCalculateNormalMethod AMethod, bool ASubMeshes, float AWeldEpsilon) {
    if (ASubMeshes) {
        ForEachChildMesh([&](TMeshDef& c) { c.CalcSmoothNormals(AMethod, true, AWeldEpsilon); });
    }
    TVertexBuffer* vertices = GetVertexSource();
    const TIndexBuffer* indices = GetIndexSource();
    if (!vertices || !indices) return;
    // Face normals are recomputed for this mesh and its subtree without writing them into the
    // vertices. The smoothing step then reads them from FaceNormals.
    CalcFaceNormals(false, true);
    ComputeSmoothNormals(*vertices, *indices, FaceNormals, AMethod, AWeldEpsilon);
}

void TMeshDef::CalcTangentBinormals(TVertexBuffer* AVertices, const TIndexBuffer* AIndices) {
    if (!AVertices || !AIndices) return;
    ComputeTangentBinormals(*AVertices, *AIndices);
}

void TMeshDef::CalcTangentBinormals(bool ASubMeshes) {
    // Children are handled first, then this mesh; the static overload returns without change for a
    // mesh missing either array.
    if (ASubMeshes) ForEachChildMesh([](TMeshDef& c) { c.CalcTangentBinormals(true); });
    CalcTangentBinormals(GetVertexSource(), GetIndexSource());
}

void TMeshDef::CalcTangentBinormals(TMeshData* AData) {
    if (AData) CalcTangentBinormals(&AData->VertexBuffer(), &AData->IndexBuffer());
}

TBoundingBox TMeshDef::GetCombinedBoundingBox() {
    TBoundingBox box = GetBoundingBox();
    // Works recursively: each child contributes its own combined box, and an empty running box is
    // replaced by the child's box instead of being unioned with it.
    ForEachChildMesh([&](TMeshDef& child) {
        const TBoundingBox childBox = child.GetCombinedBoundingBox();
        box = box.IsEmpty() ? childBox : box.Union(childBox);
    });
    return box;
}

void TMeshDef::AcquireBVH() {
    // An existing tree is reused as it is, even if the arrays changed since it was built.
    // UpdateBVH rebuilds it, and ApplyTransformationMatrixToVertices and ApplyToMeshDef release
    // it. The tree copies positions, so it never points into the arrays.
    if (FBVH) return;
    const TVertexBuffer* vertices = GetVertexSource();
    const TIndexBuffer* indices = GetIndexSource();
    if (!vertices || !indices) return;
    FBVH = std::make_unique<TMeshBVH>(*vertices, *indices);
}

void TMeshDef::UpdateBVH() {
    ReleaseBVH();
    AcquireBVH();
}

void TMeshDef::ReleaseBVH() { FBVH.reset(); }

bool TMeshDef::RayCastIntersect(const TPoint3D& ARayPos, const TPoint3D& ARayDir, const TMatrix3D& AMeshMatrix,
                                const TMatrix3D& /*AAbsoluteMatrix*/, TPoint3D& AIntersection, TPoint3D& ANormal) {
    AcquireBVH();
    if (!FBVH) return false;
    // Into the space of the definition's vertices, cast, and back.
    const TMatrix3D toMesh = AMeshMatrix.Inverse();
    const TPoint3D origin = ARayPos * toMesh;
    const TPoint3D direction = TransformDirection(ARayDir, toMesh);
    // The direction is not normalised, which RayCast accepts. With no limit given, the nearest hit
    // in front of the origin is taken, and only its point and normal come back, mapped by
    // AMeshMatrix and by its normal matrix.
    const auto hit = FBVH->RayCast(origin, direction);
    if (!hit) return false;
    AIntersection = hit->Point * AMeshMatrix;
    ANormal = TransformDirection(hit->Normal, NormalMatrix(AMeshMatrix)).Normalize();
    return true;
}

void TMeshDef::AddPolygon(const std::vector<TPointF>& APoly) { AddPolygon(APoly, {}, {}); }

void TMeshDef::AddPolygon(const std::vector<TPoint3D>& APoly) { AddPolygon(APoly, {}, {}); }

void TMeshDef::AddPolygon(const std::vector<TPointF>& APoly, const std::vector<TPointF>& ATexCoords,
                          const std::vector<TPoint3D>& ANormals) {
    std::vector<TPoint3D> points;
    points.reserve(APoly.size());
    // 2D points lie in the plane z = 0.
    for (const TPointF& p : APoly) points.emplace_back(p.X, p.Y, 0.0f);
    AddPolygon(points, ATexCoords, ANormals);
}

void TMeshDef::AddPolygon(const std::vector<TPoint3D>& APoly, const std::vector<TPointF>& ATexCoords,
                          const std::vector<TPoint3D>& ANormals) {
    const std::size_t n = APoly.size();
    // All three checks run before any array is touched, so a rejected polygon leaves the mesh
    // unchanged.
    if (n < 3) throw Exception("invalid polygon length - at least 3 vertices needed");
    if (!ATexCoords.empty() && ATexCoords.size() != n) {
        throw Exception("invalid polygon texture coordinates length - number of texture coordinates not equal to "
                        "number of vertices");
    }
    if (!ANormals.empty() && ANormals.size() != n) {
        throw Exception("invalid polygon normals length - number of normals not equal to number of vertices");
    }
    DetachBorrowedArrays(); // the arrays grow: borrowed ones are copied first
    if (!GetVertexSource()) CreateVertexSource(VertexFormat);
    if (!GetIndexSource()) CreateIndexSource(IndexFormat);
    // For a vertex group, GetVertexSource reads its owner's array, so it can still be null here.
    if (!GetVertexSource()) throw Exception("AddPolygon: the vertex group's owner mesh has no vertex array");
    TVertexBuffer& vertices = *GetVertexSource();
    TIndexBuffer& indices = *GetIndexSource();
    // Fan over corner 0: n corners become n - 2 triangles with 3 (n - 2) fresh vertices, none of
    // them shared. A pentagon adds 9 vertices forming the triangles (0, 1, 2), (0, 2, 3) and (0,
    // 3, 4).
    const std::int64_t added = 3 * static_cast<std::int64_t>(n - 2);
    const std::int64_t firstVertex = vertices.Length();
    const std::int64_t firstIndex = indices.Length();
    // Every new vertex number must fit the index format before anything changes.
    if (indices.Format() == TIndexFormat::UInt16 && firstVertex + added - 1 > 0xFFFF) {
        // Example: with 65530 vertices, a quad adds 6, ending at 65535, which fits; a pentagon
        // adds 9, reaching 65538, and throws.
        throw EArgumentOutOfRangeException("AddPolygon: the mesh's 16-bit index format cannot address the new vertices");
    }
    vertices.SetLength(firstVertex + added);
    indices.SetLength(firstIndex + added);
    std::int64_t v = firstVertex;
    for (std::size_t j = 1; j + 1 < n; ++j) {
        const std::size_t corners[3] = {0, j, j + 1};
        // Each fan triangle gets its own face normal from its three corners, used only when no
        // per-corner normals are given.
        const TPoint3D faceNormal = GetNormalVectorFromPoints(APoly[0], APoly[j], APoly[j + 1]);
        for (std::size_t c : corners) {
            vertices.SetVertex(v, APoly[c]);
            vertices.SetNormal(v, ANormals.empty() ? faceNormal : ANormals[c]);
            if (!ATexCoords.empty()) vertices.SetTexCoord(0, v, ATexCoords[c]);
            // New indices run in step with the new vertices: index slot firstIndex + k holds
            // vertex firstVertex + k.
            indices.SetIndex(firstIndex + (v - firstVertex), static_cast<std::uint32_t>(v));
            ++v;
        }
    }
    BoundingBoxUpdateNeeded = true;
    // Generated coordinates cover only the new vertices, leaving earlier ones as they were.
    if (ATexCoords.empty()) CalcTextureCoordinates(firstVertex, v - 1);
}

void TMeshDef::ApplyTransformationMatrixToVertices(const TMatrix3D& ATransform, bool AModifyVertices) {
    // A zero Transform is treated as the identity, so the product below is not zero.
    if (Transform.IsZero()) Transform = TMatrix3D::Identity();
    const TMatrix3D M = Transform * ATransform;
    if (!AModifyVertices) {
        Transform = M;
        BoundingBoxUpdateNeeded = true;
        return;
    }
    // Sub-meshes receive ATransform itself and combine it with their own Transform.
    ForEachChildMesh([&](TMeshDef& child) { child.ApplyTransformationMatrixToVertices(ATransform, true); });
    // Only the mesh's own array is moved, so a vertex group never moves the vertices it shares
    // with its owner.
    if (TVertexBuffer* vertices = OwnVertexSource()) {
        // Directions follow the inverse-transpose without translation, then become unit length again.
        const TMatrix3D normalMatrix = NormalMatrix(M);
        for (std::int64_t i = 0; i < vertices->Length(); ++i) {
            vertices->SetVertex(i, vertices->Vertex(i) * M);
            if (vertices->HasElement(TVertexFormat::Normal))
                vertices->SetNormal(i, TransformDirection(vertices->Normal(i), normalMatrix).Normalize());
            // Tangents and binormals lie in the surface, so they follow M directly, unlike
            // normals.
            if (vertices->HasElement(TVertexFormat::Tangent))
                vertices->SetTangent(i, TransformDirection(vertices->Tangent(i), M).Normalize());
            if (vertices->HasElement(TVertexFormat::BiNormal))
                vertices->SetBiNormal(i, TransformDirection(vertices->BiNormal(i), M).Normalize());
        }
    }
    // M is now baked into the vertices, so Transform resets to the identity and the BVH, which
    // holds copied positions, is discarded.
    Transform = TMatrix3D::Identity();
    BoundingBoxUpdateNeeded = true;
    ReleaseBVH();
}

void TMeshDef::MoveVerticesToPivot() {
    // Example: a combined box from (2, 0, 0) to (4, 2, 2) has centre (3, 1, 1), so every vertex
    // moves by (-3, -1, -1) and the box then spans (-1, -1, -1) to (1, 1, 1).
    const TBoundingBox box = GetCombinedBoundingBox();
    ApplyTransformationMatrixToVertices(TMatrix3D::CreateTranslation(-box.CenterPoint()), true);
}

std::int64_t TMeshDef::GetSize() const {
    std::int64_t size = TCustomMeshDef::GetSize();
    // Adds 40 bytes per BVH node and 40 per triangle while a tree exists.
    if (FBVH) size += static_cast<std::int64_t>(FBVH->NodeCount() * 40 + FBVH->TriangleCount() * 40);
    return size;
}

TVertexGroupDef::TVertexGroupDef(TCustomDef* AOwner) : TMeshDef(AOwner) {
    const auto* ownerMesh = dynamic_cast<const TCustomMeshDef*>(AOwner);
    // The group keeps its own index array in its owner's index format, or in 32-bit when the owner
    // is not a mesh.
    CreateIndexSource(ownerMesh ? ownerMesh->IndexFormat : TIndexFormat::UInt32);
}

TVertexBuffer* TVertexGroupDef::GetVertexSource() const {
    const auto* ownerMesh = dynamic_cast<const TCustomMeshDef*>(Owner());
    // Returns null when the owner is not a mesh.
    return ownerMesh ? ownerMesh->GetVertexSource() : nullptr;
}

} // namespace velodra
